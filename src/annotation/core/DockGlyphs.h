#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The tool dock's pictures, drawn by us into a box.
namespace DockGlyphs {
// "CommonCursor": a pointer arrow, dark with a light rim.
void commonCursor(QPainter& painter, const QRectF& box);
// An I-beam text cursor.
void textCursor(QPainter& painter, const QRectF& box, const QColor& colour);
// Crop corners with a turning arrow.
void cropRotate(QPainter& painter, const QRectF& box, const QColor& colour);
// A diagonal line with an arrow head at its upper right end.
void diagonalArrow(QPainter& painter, const QRectF& box, const QColor& colour);
// The 3 x 3 grid of light and lighter cells that stands for a blurred area.
void blurGrid(QPainter& painter, const QRectF& box, bool dark);
// The colour button's rainbow: eight hues around the disc, red at angle 0.
void rainbowDisc(QPainter& painter, const QRectF& box);
} // namespace DockGlyphs
