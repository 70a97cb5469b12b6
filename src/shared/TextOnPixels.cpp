#include "shared/TextOnPixels.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

QPointF textOriginOnPixelRows(const QPainter& painter, QPointF origin, double baseline) {
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || !(t.m22() > 0)) return origin;
    // The sliver that rounds differently, widened by far more than the rounding of the
    // transform's offsets a band moves by, so every device takes the same decision.
    constexpr double middle = 63.0 / 128, halfWidth = 1.0 / 128 + 1e-6;
    for (int step = 0; step < 256; ++step) {
        const double y = origin.y() + step / 64.0;
        // The painter fixes the line's origin to 1/64 of a point before adding the baseline.
        const double fixed = std::trunc(y * 64) / 64 + baseline;
        const double device = t.m22() * fixed + t.dy();
        if (std::abs(device - std::floor(device) - middle) > halfWidth) return {origin.x(), y};
    }
    return origin;
}

void drawTextLayout(QPainter& painter, const QTextLayout& layout, QPointF origin,
                    const QRectF& clip) {
    const QPointF position = origin + layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (!clip.isEmpty() && (position.y() + line.y() > clip.bottom() ||
                                position.y() + line.y() + line.height() < clip.top()))
            continue;
        line.draw(&painter, textOriginOnPixelRows(painter, position, line.y() + line.ascent()));
    }
}
