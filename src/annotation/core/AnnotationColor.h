#pragma once

#include <QColor>
#include <QList>

class ImagePaletteContext;

// The colour the dock and the colour button show: the selected shape's colour while a shape
// is selected, else the palette's canvas colour (the colour new annotations take).
QColor currentAnnotationColor(const ImagePaletteContext* ctx);

// A colour picked in the dock: recolours the selected shape with undo (even to the colour it
// has) and becomes the canvas colour, without undo.
void applyAnnotationColor(ImagePaletteContext* ctx, const QColor& color);

// The thirteen swatches of the colour popover, in order: black, white, gray, red, pink,
// orange, yellow, green, mint, teal, blue, indigo, purple.
const QList<QColor>& annotationSwatches();
