#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

class ImagePaletteContext;

// Which part of the content a palette's blur areas hide, and how strongly. Every view that
// draws a shot or a code card takes its areas and radii from here and draws them with
// BlurRegion::paint (backgrounds/BlurRegionPainter.h), so the plain frame, the laptop screen
// and the code card can never disagree about a pixel the user meant to hide.
namespace BlurRegion {

// The blur areas over the content, each moved by -origin (the point the view measures its
// content from): every blur area of the shape set and the one being dragged out. Crop mode
// hides the other annotations but not these: what an area covers never shows sharp.
QList<QRectF> areas(const ImagePaletteContext* ctx, QPointF origin);

// How strongly an area blurs, as a blur radius: 10 points for a small area, and half the
// area's shorter side for a larger one, so that text as tall as the area (a line the area was
// drawn over) is hidden whatever its size. `shorterSide` is in the same units as the result.
inline constexpr double minimumRadius = 10;
inline constexpr double radiusPerShorterSide = 0.5;
double radiusFor(double shorterSide, double minimum = minimumRadius);

} // namespace BlurRegion
