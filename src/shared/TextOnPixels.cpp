#include "shared/TextOnPixels.h"

#include "platform/PainterReach.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// A line's glyphs as the rows need them: what their ink covers, and the heights they are placed
// at (the baseline, and each height a mark's offset moves one to), in layout coordinates.
struct LineGlyphs {
    QRectF ink;
    QList<double> heights;
};

LineGlyphs lineGlyphs(const QTextLine& line) {
    LineGlyphs glyphs;
    glyphs.heights << line.y() + line.ascent();
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // The raw font measures a glyph as its engine renders it at the layout's size, hinted
        // for that size, which may set an edge up to a pixel of that size from where a device
        // drawing at another size puts it.
        constexpr double hinting = 1;
        for (qsizetype i = 0; i < std::min(indexes.size(), positions.size()); ++i) {
            glyphs.heights << positions[i].y();
            const QRectF glyph = font.boundingRect(indexes[i]);
            if (glyph.isEmpty()) continue;
            glyphs.ink |=
                glyph.translated(positions[i]).adjusted(-hinting, -hinting, hinting, hinting);
        }
    }
    std::sort(glyphs.heights.begin(), glyphs.heights.end());
    glyphs.heights.erase(std::unique(glyphs.heights.begin(), glyphs.heights.end()),
                         glyphs.heights.end());
    return glyphs;
}

} // namespace

QPointF textOriginOnPixelRows(const QPainter& painter, QPointF origin,
                              const QList<double>& heights) {
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || !(t.m22() > 0)) return origin;
    // The sliver that rounds differently, widened by far more than the rounding of the
    // transform's offsets a band moves by, so every device takes the same decision.
    constexpr double middle = 63.0 / 128, halfWidth = 1.0 / 128 + 1e-6;
    for (int step = 0; step < 256; ++step) {
        const double y = origin.y() + step / 64.0;
        // The painter fixes the line's origin to 1/64 of a point before adding a glyph's height.
        const double fixed = std::trunc(y * 64) / 64;
        const bool clear = std::all_of(heights.begin(), heights.end(), [&](double height) {
            const double device = t.m22() * (fixed + height) + t.dy();
            return std::abs(device - std::floor(device) - middle) > halfWidth;
        });
        if (clear) return {origin.x(), y};
    }
    return origin;
}

QRectF lineInk(const QTextLine& line) {
    return lineGlyphs(line).ink;
}

std::optional<QRectF> textReach(const QPainter& painter) {
    const std::optional<QRectF> area = reachableArea(painter);
    if (!area || area->isEmpty()) return area;
    // An antialiased edge covers the device pixels it passes through, one on either side of
    // its place at most; a second keeps the decision clear of the transform's rounding.
    const QTransform t = painter.deviceTransform();
    const double x = 2 / std::max(std::abs(t.m11()), 1e-6);
    const double y = 2 / std::max(std::abs(t.m22()), 1e-6);
    return area->adjusted(-x, -y, x, y);
}

void drawTextLayout(QPainter& painter, const QTextLayout& layout, QPointF origin) {
    const QPointF position = origin + layout.position();
    const std::optional<QRectF> reach = textReach(painter);
    if (reach && reach->isEmpty()) return;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const LineGlyphs glyphs = lineGlyphs(line);
        const QPointF at = textOriginOnPixelRows(painter, position, glyphs.heights);
        // The line's box too: a run's background fills it.
        if (reach && !reach->intersects((glyphs.ink | line.naturalTextRect()).translated(at)))
            continue;
        line.draw(&painter, at);
    }
}
