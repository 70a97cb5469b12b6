#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class ImagePaletteContext;
class CustomBackground;

// Fills the rectangle with a linear gradient of evenly spaced colours from its top-leading to
// its bottom-trailing corner; one colour fills evenly, none draws nothing.
void paintGradientBackground(QPainter& painter, const QRectF& rect, const QList<QColor>& colors);

// Draws the palette's selected background over the whole canvas rectangle. Backgrounds this
// file does not know draw nothing.
void paintSelectedBackground(QPainter& painter, const QRectF& canvas,
                             const ImagePaletteContext* ctx);
