#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <functional>

class ImagePaletteContext;
class QPainter;

// Which part of the content a palette's blur areas hide, and how it is drawn hidden. Every
// view that draws a shot or a code card goes through here, so the plain frame, the laptop
// screen and the code card can never disagree about a pixel the user meant to hide.
namespace BlurRegion {

// The blur areas over the content, each moved by -origin (the point the view measures its
// content from): every blur area of the shape set and the one being dragged out. Crop mode
// hides the other annotations but not these: what an area covers never shows sharp.
QList<QRectF> areas(const ImagePaletteContext* ctx, QPointF origin);

// The union of the areas, overlaps included (a point under two areas is hidden as surely as a
// point under one), mapped through the transform of the content they lie on.
QPainterPath region(const QList<QRectF>& areas, const QTransform& toPainter);

// How strongly an area blurs, as a blur radius: 10 points for a small area, and half the
// area's shorter side for a larger one, so that text as tall as the area (a line the area was
// drawn over) is hidden whatever its size. `shorterSide` is in the same units as the result.
inline constexpr double minimumRadius = 10;
inline constexpr double radiusPerShorterSide = 0.5;
double radiusFor(double shorterSide, double minimum = minimumRadius);

// Content as a view draws it: `paintSharp` draws it (null: `pixels` stretched into `target`),
// `pixels` are its pixels shown stretched into `target`, and `clip` is exactly where it shows,
// all in the painter's coordinates. The blur never spreads less than the minimum radius in
// points of the drawing, nor in points of the content itself (`pixelsPerPoint`, a shot's
// scaleFactory): a shot shown enlarged, as on the laptop's screen, stays as unreadable as on
// the plain frame.
struct Content {
    QRectF target;
    QPainterPath clip;
    QImage pixels;
    double pixelsPerPoint = 0;
    std::function<void(QPainter&)> paintSharp;
};

// Draws the content with the areas (mapped to the painter by `toPainter`) hidden: under an
// area only blurred pixels are drawn, never the sharp content, whatever its transparency;
// elsewhere the content as it is. The blurred pixels show exactly where the content does.
void paint(QPainter& painter, const Content& content, const QList<QRectF>& areas,
           const QTransform& toPainter);

} // namespace BlurRegion
