#include "backgrounds/BlurRegionPainter.h"

#include "backgrounds/NoDeviceView.h"
#include "platform/GaussianBlur.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace BlurRegion {

namespace {

double deviceScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return std::max(std::hypot(t.m11(), t.m12()), 1e-6);
}

// One area to draw blurred: where it lies on the painter and in the content's pixels, and
// the deviation of its blur in those pixels.
struct Patch {
    QRectF onPainter;
    QRectF inPixels;
    double sigma = 0;
};

} // namespace

void paint(QPainter& painter, const Content& content, const QList<QRectF>& areas,
           const QTransform& toPainter) {
    const QPainterPath hidden = content.clip.intersected(region(areas, toPainter));

    // The sharp content never reaches under an area: were it drawn first and the blurred copy
    // over it, any transparency in the copy (a shot with alpha, the faded rim of a blur) would
    // let it through.
    painter.save();
    painter.setClipPath(hidden.isEmpty() ? content.clip : content.clip.subtracted(hidden),
                        Qt::IntersectClip);
    if (content.paintSharp)
        content.paintSharp(painter);
    else if (!content.pixels.isNull())
        painter.drawImage(content.target, content.pixels);
    painter.restore();
    if (hidden.isEmpty() || content.pixels.isNull() || content.target.isEmpty()) return;

    const double ppx = content.pixels.width() / content.target.width();
    const double ppy = content.pixels.height() / content.target.height();
    const double pixelsPerPoint = std::max((ppx + ppy) / 2, content.pixelsPerPoint);
    QList<Patch> patches;
    for (const QRectF& area : areas) {
        if (area.isEmpty()) continue;
        Patch patch;
        patch.onPainter = toPainter.mapRect(area);
        patch.inPixels = QRectF((patch.onPainter.x() - content.target.x()) * ppx,
                                (patch.onPainter.y() - content.target.y()) * ppy,
                                patch.onPainter.width() * ppx, patch.onPainter.height() * ppy);
        const double shorter = std::min(patch.inPixels.width(), patch.inPixels.height());
        patch.sigma = sigmaForBlurRadius(radiusFor(shorter, minimumRadius * pixelsPerPoint));
        patches << patch;
    }
    // Where areas overlap the strongest blur is drawn last and shows.
    std::stable_sort(patches.begin(), patches.end(),
                     [](const Patch& a, const Patch& b) { return a.sigma < b.sigma; });

    // The blurred copy reaches one device pixel past the area, over the sharp content's
    // antialiased edge, so no seam of whatever lies behind shows along the border.
    // Where areas overlap only the last one draws: a blurred copy with transparency drawn
    // twice would darken the overlap.
    const double seam = 1 / deviceScale(painter);
    for (qsizetype i = 0; i < patches.size(); ++i) {
        const Patch& patch = patches.at(i);
        QPainterPath area;
        area.addRect(patch.onPainter.adjusted(-seam, -seam, seam, seam));
        QPainterPath shown = content.clip.intersected(area);
        QList<QRectF> later;
        for (qsizetype j = i + 1; j < patches.size(); ++j)
            later << patches.at(j).onPainter;
        if (!later.isEmpty()) shown = shown.subtracted(region(later, QTransform()));
        if (shown.isEmpty()) continue;
        const QRect wanted =
            patch.inPixels
                .adjusted(-seam * ppx - 1, -seam * ppy - 1, seam * ppx + 1, seam * ppy + 1)
                .toAlignedRect();
        const GaussianBlur::Part part =
            GaussianBlur::cachedBlurredPart(content.pixels, wanted, patch.sigma);
        if (part.image.isNull()) continue;
        const QRectF at(content.target.x() + part.source.x() / ppx,
                        content.target.y() + part.source.y() / ppy, part.source.width() / ppx,
                        part.source.height() / ppy);
        painter.save();
        painter.setClipPath(shown, Qt::IntersectClip);
        painter.drawImage(at, part.image);
        painter.restore();
    }
}

} // namespace BlurRegion
