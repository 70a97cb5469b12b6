#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

class ImagePaletteContext;

// Which part of the content a palette's blur areas hide. Every view that draws a shot or a
// code card asks here, so the plain frame, the laptop screen and the code card can never
// disagree about a pixel the user meant to hide.
namespace BlurRegion {

// The blur areas over the content, each moved by -origin (the point the view measures its
// content from): every blur area of the shape set and the one being dragged out. While the
// screen shows crop mode the placed areas are hidden with the other annotations; the one being
// dragged out still shows.
QList<QRectF> areas(const ImagePaletteContext* ctx, QPointF origin, bool cropping);

// The union of the areas, overlaps included (a point under two areas is hidden as surely as a
// point under one), mapped through the transform of the content they lie on.
QPainterPath region(const QList<QRectF>& areas, const QTransform& toPainter);

} // namespace BlurRegion
