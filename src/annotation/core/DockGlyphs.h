#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The tool dock's pictures, drawn by us into a box, and the steps every glyph of the dock is
// framed with (its tools' glyphs too).
namespace DockGlyphs {
// The background of an active glyph.
QColor highlight();
// Scales what follows by `factor` about the box's centre.
void scaleAbout(QPainter& painter, const QRectF& box, qreal factor);
// Clips what follows to the box with rounded corners of `radius`.
void clipRounded(QPainter& painter, const QRectF& box, qreal radius);
// Draws what follows antialiased on a 24 × 24 grid laid over the largest square centred in
// the box: the grid the line glyphs are drawn on.
void onGrid24(QPainter& painter, const QRectF& box);

// "CommonCursor": a pointer arrow, dark with a light rim.
void commonCursor(QPainter& painter, const QRectF& box);
// Crop corners with a turning arrow.
void cropRotate(QPainter& painter, const QRectF& box, const QColor& colour);
// The colour button's rainbow: eight hues around the disc, red at angle 0.
void rainbowDisc(QPainter& painter, const QRectF& box);
} // namespace DockGlyphs
