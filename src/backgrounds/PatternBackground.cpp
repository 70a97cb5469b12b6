/*
 * Draws the soft background pattern: a white ground with a blurred teal blob and a blurred orange
 * circle, placed by PatternGeometry for either a full canvas or the picker's small tile.
 * renderPattern builds each shape into its own blurred layer through blurredLayer and composites
 * the layers on white at the requested pixel size. patternBackgroundImage sits in front of the
 * renderer with a small cache of recent results, and paintPatternBackground picks a pixel size
 * from the painter's device scale before asking that cache. paintPatternTile renders the tile
 * geometry once and reuses it for every later call.
 */
#include "backgrounds/PatternBackground.h"

#include "platform/GaussianBlur.h"
#include "shared/ColorHex.h"

#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

// Every coordinate is a fraction of the frame's width or height, so the outline stretches with the
// frame; on a 100 x 200 frame the path starts at (48.785, 66.112).
QPainterPath bakgroundView1ShapePath(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0.48785 * w, 0.33056 * h);
    path.cubicTo(0.26622 * w, 0.39254 * h, 0.26215 * w, 0.82722 * h, -0.04444 * w, 1.06222 * h);
    path.cubicTo(-0.35104 * w, 1.29722 * h, 0.98889 * w, 1.34536 * h, 0.83194 * w, 1.225 * h);
    path.cubicTo(0.675 * w, 1.10464 * h, 0.69444 * w, 0.27278 * h, 0.48785 * w, 0.33056 * h);
    path.closeSubpath();
    return path;
}

PatternGeometry PatternGeometry::of(double width, double height, double padding) {
    PatternGeometry g;
    // Both shapes get half of what the spacing leaves, clamped at zero for canvases narrower than
    // the spacing. For example, W 400, H 300 and P 50 give share 196, a blob blur of 20, a blob
    // offset of 40, and a 196-point circle centred at (302, 150), blurred by 32 and offset by
    // about (61.4, 3).
    const double share = std::max(0.0, (width - stackSpacing) / 2);
    g.blobFrame = QRectF(0, 0, share, height);
    g.blobBlurRadius = width / 100 * 5;
    g.blobOffset = QPointF(width / 20 * (padding / 50 + 1), 0);
    // The circle is as large as fits in its share, whichever of width or height is smaller.
    const double diameter = std::max(0.0, std::min(share, height));
    const QRectF circleShare(share + stackSpacing, 0, share, height);
    g.circleFrame = QRectF(0, 0, diameter, diameter);
    g.circleFrame.moveCenter(circleShare.center());
    g.circleBlurRadius = width / 100 * 8;
    g.circleOffset = QPointF(width * 0.125 * (padding / 220 + 1), height / 100);
    return g;
}

PatternGeometry PatternGeometry::tile() {
    constexpr double side = tileSide;
    constexpr double diameter = 10;
    // A blob as wide as the circle, the two stacked as on the canvas and centred in the tile.
    constexpr double left = (side - (diameter + stackSpacing + diameter)) / 2;
    // The blob path always starts at the origin, so blobOffset alone moves it sideways in the
    // tile. blobFrame's size sets the path and its centre is the pivot of the (here unit) scale.
    PatternGeometry g;
    g.blobFrame = QRectF(0, 0, diameter, side);
    g.blobBlurRadius = 3;
    g.blobOffset = QPointF(left + diameter / 2, 0);
    g.blobScale = QSizeF(1, 1);
    g.circleFrame = QRectF(left + diameter + stackSpacing - diameter / 2, (side - diameter) / 2,
                           diameter, diameter);
    g.circleScale = 1;
    g.circleBlurRadius = 4;
    return g;
}

namespace {

// A blur radius of the layout is about two standard deviations of the Gaussian.
double sigmaOf(double radius) {
    return radius / 2;
}

// Renders fill(painter) for the area `area` (points) into a transparent layer at `scale`
// pixels per point, blurred; returns the layer and the area it covers, margin included.
std::pair<QImage, QRectF> blurredLayer(const QRectF& area, double blurRadius, double scale,
                                       const std::function<void(QPainter&)>& fill) {
    // Three standard deviations hold almost all of a Gaussian's spread, so the layer grows by 1.5
    // x the blur radius on each side; radius 20 gives σ 10 and a 30-point margin, and the blur
    // does not clip at the layer's edge.
    const double margin = 3 * sigmaOf(blurRadius);
    const QRectF covered = area.adjusted(-margin, -margin, margin, margin);
    const QSize pixels(std::max(1, int(std::ceil(covered.width() * scale))),
                       std::max(1, int(std::ceil(covered.height() * scale))));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        // The scale maps the covered area exactly onto the rounded-up pixel grid, and the
        // translate puts the covered area's corner at pixel (0, 0), so fill can draw in plain
        // point coordinates.
        p.scale(double(pixels.width()) / covered.width(),
                double(pixels.height()) / covered.height());
        p.translate(-covered.topLeft());
        fill(p);
    }
    // σ is converted from points to pixels. With transparent edges, nothing from outside the layer
    // bleeds into the blur.
    layer =
        GaussianBlur::blur(layer, sigmaOf(blurRadius) * scale, GaussianBlur::Edges::transparent);
    return {layer, covered};
}

QImage renderPattern(const QSizeF& canvasSize, const PatternGeometry& g, const QSize& pixelSize) {
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const double width = canvasSize.width();
    const double height = canvasSize.height();
    // A canvas with no area leaves just the white ground, which also keeps the divisions below
    // away from zero.
    if (width <= 0 || height <= 0) return image;
    const double sx = pixelSize.width() / width;
    const double sy = pixelSize.height() / height;
    // The larger of the two densities is used for the layers, so neither axis gets a coarser blur
    // than the image itself shows.
    const double scale = std::max(sx, sy);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(sx, sy);

    // The blob is blurred around the path's own bounds, which reach beyond blobFrame, and then
    // scaled about the frame's centre, so the blur stretches with the shape.
    const QPainterPath blob = bakgroundView1ShapePath(g.blobFrame.size());
    if (!g.blobFrame.isEmpty()) {
        const auto [layer, covered] =
            blurredLayer(blob.boundingRect(), g.blobBlurRadius, scale,
                         [&](QPainter& lp) { lp.fillPath(blob, colorFromHex(u"00C5B9")); });
        const QPointF centre = g.blobFrame.center();
        p.save();
        p.translate(g.blobOffset);
        p.translate(centre);
        p.scale(g.blobScale.width(), g.blobScale.height());
        p.translate(-centre);
        p.drawImage(covered, layer);
        p.restore();
    }

    // The circle, unlike the blob, is scaled before blurring and only translated afterwards, so
    // its blur keeps the same width in every direction.
    if (!g.circleFrame.isEmpty()) {
        const QPointF centre = g.circleFrame.center();
        QRectF scaled(0, 0, g.circleFrame.width() * g.circleScale,
                      g.circleFrame.height() * g.circleScale);
        scaled.moveCenter(centre);
        const auto [layer, covered] =
            blurredLayer(scaled, g.circleBlurRadius, scale, [&](QPainter& lp) {
                // The gradient runs top to bottom over the scaled circle, so its two colours stay
                // at the circle's top and bottom edges whatever the scale.
                QLinearGradient gradient(scaled.topLeft(), scaled.bottomLeft());
                gradient.setColorAt(0, colorFromHex(u"F9E4CC"));
                gradient.setColorAt(1, colorFromHex(u"FF6100"));
                lp.setPen(Qt::NoPen);
                lp.setBrush(gradient);
                lp.drawEllipse(scaled);
            });
        p.drawImage(covered.translated(g.circleOffset), layer);
    }
    return image;
}

struct CachedPattern {
    QSizeF canvasSize;
    double padding;
    QSize pixelSize;
    QImage image;
};

} // namespace

QImage patternBackgroundImage(const QSizeF& canvasSize, double padding, const QSize& pixelSize) {
    // A request for an empty bitmap gets a null image and never reaches the renderer.
    if (pixelSize.isEmpty()) return {};
    // The cache holds the most recent results first and at most four entries. An entry matches
    // only when canvas size, padding and pixel size are all exactly equal.
    static QList<CachedPattern> cache;
    for (const CachedPattern& entry : cache)
        if (entry.canvasSize == canvasSize && entry.padding == padding &&
            entry.pixelSize == pixelSize)
            return entry.image;
    QImage image = renderPattern(
        canvasSize, PatternGeometry::of(canvasSize.width(), canvasSize.height(), padding),
        pixelSize);
    cache.prepend({canvasSize, padding, pixelSize, image});
    if (cache.size() > 4) cache.removeLast();
    return image;
}

void paintPatternBackground(QPainter& painter, const QRectF& rect, double padding) {
    if (rect.isEmpty()) return;
    const QTransform t = painter.deviceTransform();
    // The square root of the determinant gives the transform's linear scale: a painter scaled 2 x
    // in both directions has a determinant of 4 and yields 2.
    const double deviceScale = std::sqrt(std::abs(t.determinant()));
    // The pattern is all soft blur: past about 1200 pixels a side more detail shows nothing,
    // and the blur would only cost time on every repaint.
    const double longest = std::max(rect.width(), rect.height());
    // For example, a 3000 x 2000 point rect at device scale 2 gets min(2, 1200/3000) = 0.4, i.e.
    // 1200 x 800 pixels. A singular transform falls back to 1, and 1e-3 keeps the scale positive.
    const double scale =
        std::max(1e-3, std::min(deviceScale > 0 ? deviceScale : 1, 1200 / longest));
    const QSize pixels(std::max(1, int(std::ceil(rect.width() * scale))),
                       std::max(1, int(std::ceil(rect.height() * scale))));
    const QImage image = patternBackgroundImage(rect.size(), padding, pixels);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The bitmap, which is usually a different size than the rect on the device, is stretched
    // smoothly into the rect.
    painter.drawImage(rect, image);
    painter.restore();
}

void paintPatternTile(QPainter& painter, const QRectF& tile) {
    // Small enough to draw once, at three pixels a point, and reuse.
    static const QImage image = [] {
        constexpr double side = PatternGeometry::tileSide;
        // 21.5 x 3 is 64.5, truncated to 64 pixels a side, which renderPattern then maps back onto
        // the 21.5-point tile.
        const int pixels = int(side * 3);
        return renderPattern(QSizeF(side, side), PatternGeometry::tile(), QSize(pixels, pixels));
    }();
    painter.drawImage(tile, image);
}
