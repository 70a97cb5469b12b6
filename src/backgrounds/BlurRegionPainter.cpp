#include "backgrounds/BlurRegionPainter.h"

#include "backgrounds/NoDeviceView.h"
#include "platform/GaussianBlur.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace BlurRegion {

namespace {

double deviceScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return std::max(std::hypot(t.m11(), t.m12()), 1e-6);
}

// Content draws within its target only: a clip that holds the whole target changes no pixel.
void clipToContent(QPainter& painter, const Content& content) {
    if (!content.clip.contains(content.target))
        painter.setClipPath(content.clip, Qt::IntersectClip);
}

void paintSharp(QPainter& painter, const Content& content, const QImage& pixels) {
    painter.save();
    if (content.paintSharp) {
        content.paintSharp(painter);
    } else {
        clipToContent(painter, content);
        painter.drawImage(content.target, pixels);
    }
    painter.restore();
}

// Narrows the painter's clip to `region`, in pixels of the painter's device (its world
// transform's target, which the painters here never change).
void clipToDevicePixels(QPainter& painter, const QRegion& region) {
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    painter.setClipRegion(region, Qt::IntersectClip);
    painter.setWorldTransform(world);
}

// The pixels of the content the areas hide, each with the blur that hides it; `widen` (painter
// points) moves every area's edge outwards.
QList<GaussianBlur::Hidden> hiddenPixels(const Content& content, const QList<QRectF>& areas,
                                         const QTransform& toPainter, double widen) {
    QList<GaussianBlur::Hidden> hidden;
    if (content.pixels.isNull() || content.target.isEmpty()) return hidden;
    const double ppx = content.pixels.width() / content.target.width();
    const double ppy = content.pixels.height() / content.target.height();
    const double pixelsPerPoint =
        std::max((ppx + ppy) / 2 * content.unitsPerPoint, content.pixelsPerPoint);
    const auto toPixels = [&](const QRectF& onPainter) {
        return QRectF((onPainter.x() - content.target.x()) * ppx,
                      (onPainter.y() - content.target.y()) * ppy, onPainter.width() * ppx,
                      onPainter.height() * ppy);
    };
    for (const QRectF& area : areas) {
        if (area.isEmpty()) continue;
        const QRectF onPainter = toPainter.mapRect(area);
        const QRectF inPixels = toPixels(onPainter);
        const double shorter = std::min(inPixels.width(), inPixels.height());
        const double sigma = sigmaForBlurRadius(radiusFor(shorter, minimumRadius * pixelsPerPoint));
        // Every pixel the area touches is hidden. A shot drawn alone is hidden half a pixel
        // further: shown enlarged it is scaled smoothly, which blends each pixel into the next
        // over that distance, and a patch edged with sharp pixels would not hide an area.
        const double reach = content.paintSharp ? 0 : 0.5;
        const QRect pixels = toPixels(onPainter.adjusted(-widen, -widen, widen, widen))
                                 .adjusted(-reach, -reach, reach, reach)
                                 .toAlignedRect() &
                             content.pixels.rect();
        if (!pixels.isEmpty()) hidden << GaussianBlur::Hidden{pixels, sigma};
    }
    return hidden;
}

} // namespace

QImage shownPixels(const Content& content, const QList<QRectF>& areas,
                   const QTransform& toPainter) {
    Content bitmap = content;
    bitmap.paintSharp = nullptr;
    const QList<GaussianBlur::Hidden> hidden = hiddenPixels(bitmap, areas, toPainter, 0);
    return hidden.isEmpty() ? content.pixels : GaussianBlur::redacted(content.pixels, hidden);
}

void paint(QPainter& painter, const Content& content, const QList<QRectF>& areas,
           const QTransform& toPainter) {
    if (content.pixels.isNull() || content.target.isEmpty()) {
        if (content.paintSharp || !content.pixels.isNull())
            paintSharp(painter, content, content.pixels);
        return;
    }
    // Content drawn sharp beside its bitmap (vector text) keeps a device pixel off an area:
    // a glyph's antialiased edge, and its place snapped to the pixel grid, reach that far.
    const double widen = content.paintSharp ? 1 / deviceScale(painter) : 0;
    const QList<GaussianBlur::Hidden> hidden = hiddenPixels(content, areas, toPainter, widen);
    if (hidden.isEmpty()) {
        paintSharp(painter, content, content.pixels);
        return;
    }
    // Drawn from a copy in which nothing under an area is left, so no smooth scaling, no
    // antialiased edge and no transparency can carry a hidden pixel into the picture.
    const QImage redacted = GaussianBlur::redacted(content.pixels, hidden);
    if (!content.paintSharp) {
        paintSharp(painter, content, redacted);
        return;
    }
    // The patches on the device, each grown to whole pixels of it: a pixel is then the sharp
    // content's or a patch's, never partly each, which would leave it translucent inside an
    // opaque card (the two antialiased edges do not add up to a whole pixel). Clipped by
    // regions of whole pixels, neither part has a soft edge along the other.
    const double ppx = content.pixels.width() / content.target.width();
    const double ppy = content.pixels.height() / content.target.height();
    const QTransform toDevice = painter.worldTransform();
    QRegion patches;
    for (const GaussianBlur::Hidden& h : std::as_const(hidden))
        patches += toDevice
                       .mapRect(QRectF(content.target.x() + h.pixels.x() / ppx,
                                       content.target.y() + h.pixels.y() / ppy,
                                       h.pixels.width() / ppx, h.pixels.height() / ppy))
                       .toAlignedRect();
    const QRect reach = toDevice.mapRect(content.clip.boundingRect() | content.target)
                            .toAlignedRect()
                            .adjusted(-1, -1, 1, 1);
    painter.save();
    clipToDevicePixels(painter, QRegion(reach) - patches);
    paintSharp(painter, content, content.pixels);
    painter.restore();
    painter.save();
    clipToDevicePixels(painter, patches);
    clipToContent(painter, content);
    painter.drawImage(content.target, redacted);
    painter.restore();
}

} // namespace BlurRegion
