#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class ImagePaletteContext;

// Fills the rectangle with a linear gradient of evenly spaced colours from its top-leading to
// its bottom-trailing corner; one colour fills evenly, none draws nothing.
void paintGradientBackground(QPainter& painter, const QRectF& rect, const QList<QColor>& colors);

// Draws the palette's selected background over the whole canvas rectangle, with the painter
// its kind registered (LookRegistry); a kind with none draws nothing.
void paintSelectedBackground(QPainter& painter, const QRectF& canvas,
                             const ImagePaletteContext* ctx);
