#include "backgrounds/NoDeviceView.h"

#include "backgrounds/BlurRegionPainter.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "platform/GaussianBlur.h"

#include <QPainter>
#include <QtMath>
#include <cmath>
#include <optional>

double NoDeviceLook::shadowOpacity() const {
    return std::max(std::min(shadowRadius / 20, 0.8), 0.2);
}

double NoDeviceLook::shadowOffset() const {
    return (shadowRadius / 10 + 1) * 5;
}

double NoDeviceLook::shadowBlurRadius() const {
    return (shadowRadius + 1) * 4;
}

namespace {

// The shot as the frame hands it to BlurRegion, in the shot's own points (its corner at the
// origin, where the blur areas are measured from). The card's colour and the drawing take the
// same content, so they hide the same pixels.
BlurRegion::Content shotContent(const NoDeviceLook& look) {
    BlurRegion::Content content;
    content.target = QRectF(QPointF(0, 0), look.content);
    content.pixels = look.image;
    content.pixelsPerPoint =
        look.content.width() > 0 ? look.image.width() / look.content.width() : 1;
    return content;
}

// The card takes the shot's theme colour, and while blur areas hide part of the shot, the
// theme colour of the shot as the frame shows it: a colour taken from the hidden pixels would
// tell what they are. Cheap enough for every frame: the redaction is the one the shot is drawn
// from right after (kept by GaussianBlur), and the colour is read from 40 x 40 samples of it.
QColor shownThemeColor(const std::optional<QColor>& themeColor, const NoDeviceLook& look) {
    if (!themeColor) return NamedColors::blue();
    if (look.blurAreas.isEmpty() || look.image.isNull()) return *themeColor;
    const QImage shown = BlurRegion::shownPixels(shotContent(look), look.blurAreas, QTransform());
    if (shown.cacheKey() == look.image.cacheKey()) return *themeColor;
    return dominantColor(shown).value_or(NamedColors::blue());
}

} // namespace

NoDeviceLook NoDeviceLook::of(const ImagePaletteContext* ctx, bool cropping) {
    NoDeviceLook look;
    const CanvasManager* canvas = ctx->canvasManager();
    const Device* device = canvas->device();
    const Source* source = device->source();
    look.content = {device->width(), device->height()};
    look.inset = device->inset();
    look.shadowRadius = device->shadowRadius();
    look.insetRadius = device->insetRadius();
    look.topLeading = device->topLeadingRadius();
    look.topTrailing = device->topTrailingRadius();
    look.btmTrailing = device->btmTrailingRadius();
    look.btmLeading = device->btmLeadingRadius();
    if (source) {
        if (auto image = source->image()) look.image = *image;
    }
    look.cropping = cropping;
    look.blurAreas = BlurRegion::areas(ctx, canvas->contentOrigin());
    if (source) look.cardColor = shownThemeColor(source->themeColor(), look);
    return look;
}

namespace {

struct Radii {
    double tl, tr, br, bl;
};

Radii limitedRadii(const QRectF& r, double tl, double tr, double br, double bl) {
    const double limit = std::min(r.width(), r.height()) / 2;
    auto clampRadius = [limit](double v) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
    return {clampRadius(tl), clampRadius(tr), clampRadius(br), clampRadius(bl)};
}

} // namespace

QPainterPath cornerRoundedRect(const QRectF& r, double tl, double tr, double br, double bl) {
    const Radii k = limitedRadii(r, tl, tr, br, bl);
    QPainterPath path;
    path.moveTo(r.left() + k.tl, r.top());
    path.lineTo(r.right() - k.tr, r.top());
    if (k.tr > 0) path.arcTo(QRectF(r.right() - 2 * k.tr, r.top(), 2 * k.tr, 2 * k.tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - k.br);
    if (k.br > 0)
        path.arcTo(QRectF(r.right() - 2 * k.br, r.bottom() - 2 * k.br, 2 * k.br, 2 * k.br), 0, -90);
    path.lineTo(r.left() + k.bl, r.bottom());
    if (k.bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * k.bl, 2 * k.bl, 2 * k.bl), 270, -90);
    path.lineTo(r.left(), r.top() + k.tl);
    if (k.tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * k.tl, 2 * k.tl), 180, -90);
    path.closeSubpath();
    return path;
}

double roundedCornerDepth(const QRectF& r, double tl, double tr, double br, double bl) {
    const Radii k = limitedRadii(r, tl, tr, br, bl);
    return std::max({k.tl, k.tr, k.br, k.bl}) * (1 - M_SQRT1_2);
}

namespace {

// The shadow of the framed card, in points from the framed card's top-left corner: the card's
// shape moved down, cut off where the card was laid out, blurred.
GaussianBlur::SoftShape frameShadow(const NoDeviceLook& look) {
    const QSizeF framed(look.content.width() + 2 * look.inset,
                        look.content.height() + 2 * look.inset);
    const QRectF unmoved(QPointF(0, 0), framed);
    const double tl = look.inset != 0 ? look.insetRadius : look.topLeading;
    const double tr = look.inset != 0 ? look.insetRadius : look.topTrailing;
    const double br = look.inset != 0 ? look.insetRadius : look.btmTrailing;
    const double bl = look.inset != 0 ? look.insetRadius : look.btmLeading;
    const QPainterPath clip = cornerRoundedRect(unmoved, tl, tr, br, bl);
    QPainterPath moved;
    moved.addRect(unmoved.translated(0, look.shadowOffset()));
    GaussianBlur::SoftShape shadow;
    shadow.size = framed;
    shadow.path = clip.intersected(moved);
    shadow.color = QColor::fromRgbF(0, 0, 0, look.shadowOpacity());
    shadow.sigma = sigmaForBlurRadius(look.shadowBlurRadius());
    // The corners bend, and so does the top where the moved shape begins below them.
    const double offset = std::max(0.0, look.shadowOffset());
    shadow.bends =
        QMarginsF(std::max(tl, bl), std::max({tl, tr, offset}), std::max(tr, br), std::max(br, bl));
    return shadow;
}

// A shot shown at its own density (a save at its own scale, the canvas at 100 %) is drawn
// pixel for pixel: its corner moved to the nearest device pixel, so each captured pixel lands
// whole in one device pixel. Otherwise a fractional scale factor (1.3 points to the pixel)
// leaves the corner between pixels and resamples every pixel of it. From here the painter draws
// in device pixels from that corner, not in the shot's points: points scaled back to pixels
// reach a hair short of the pixel edge now and then (984.6153 points of a 1280-pixel side),
// which the rasteriser turns into a last row or column not quite opaque, in some bands only.
// Returns the device pixels per point of the shot, which its clip and its blur areas (in
// points) are scaled by. Any other density (zoomed, a rotated painter) is left as it is.
std::optional<QSizeF> placeOnDevicePixels(QPainter& painter, QSizeF points, QSize pixels) {
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0 && toDevice.m22() > 0) ||
        points.isEmpty() || pixels.isEmpty())
        return std::nullopt;
    const double shownWidth = points.width() * toDevice.m11();
    const double shownHeight = points.height() * toDevice.m22();
    if (!(std::abs(shownWidth - pixels.width()) < 1 && std::abs(shownHeight - pixels.height()) < 1))
        return std::nullopt;
    // Halves round up both on the whole picture and on a band, whose rows are a hair below
    // their place (floor(x + 0.5), not a rounding away from zero, which goes down below zero).
    // A place that is a half exactly (a point at 1.5, two at 1.75) comes out of the
    // arithmetic a hair either side of it, one way on the whole picture and the other on a
    // band: whatever lies within a thousandth of a pixel below the half counts as the half.
    const auto nearest = [](double at) { return std::floor(at + 0.5 + 1.0 / 1024); };
    const QPointF corner(nearest(toDevice.dx()), nearest(toDevice.dy()));
    // What the device adds after the painter's own transform (a device pixel ratio) stays.
    const QTransform deviceOwn = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(QTransform::fromTranslate(corner.x(), corner.y()) *
                              deviceOwn.inverted());
    return QSizeF(pixels.width() / points.width(), pixels.height() / points.height());
}

} // namespace

void paintNoDevice(QPainter& painter, const QPointF& centre, const NoDeviceLook& look) {
    const double W = look.content.width();
    const double H = look.content.height();
    const double i = look.inset;
    const QRectF framed(centre.x() - W / 2 - i, centre.y() - H / 2 - i, W + 2 * i, H + 2 * i);
    const QRectF shot(centre.x() - W / 2, centre.y() - H / 2, W, H);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (look.shadowRadius != 0 && W > 0 && H > 0)
        GaussianBlur::paintSoftShape(painter, framed.topLeft(), frameShadow(look));

    if (i > 0) {
        painter.fillPath(cornerRoundedRect(framed, look.insetRadius, look.insetRadius,
                                           look.insetRadius, look.insetRadius),
                         look.cardColor);
    }

    if (!look.image.isNull()) {
        const double r = look.cropping ? 0 : look.topLeading;
        // Drawn in the shot's own points, as the card's colour was worked out, or in the
        // device's pixels over them.
        painter.translate(shot.topLeft());
        BlurRegion::Content content = shotContent(look);
        QTransform areasToPainter;
        double radius = r;
        if (const auto perPoint = placeOnDevicePixels(painter, look.content, look.image.size())) {
            content.target = QRectF(QPointF(0, 0), look.image.size());
            content.unitsPerPoint = (perPoint->width() + perPoint->height()) / 2;
            areasToPainter = QTransform::fromScale(perPoint->width(), perPoint->height());
            radius = r * content.unitsPerPoint;
        }
        content.clip = cornerRoundedRect(content.target, radius, radius, radius, radius);
        BlurRegion::paint(painter, content, look.blurAreas, areasToPainter);
    }
    painter.restore();
}
