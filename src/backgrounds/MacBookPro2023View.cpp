/*
 * Draws a laptop frame around a screenshot from fixed geometry in points, measured from the device
 * area's top-left corner. The look is read from the palette once: the shot, its scale factor and
 * its blur areas, offset so they are measured from the screen's corner. paintMacBookPro2023 then
 * fills lid and bezel, draws the shot on the screen through BlurRegion and overlays notch, hinge
 * gradient and trackpad. The notch and trackpad are SVG resources rasterised at the device's pixel
 * density and cached by name and pixel size, so a new zoom renders them again. Content that is not
 * an image gets a centred message plate instead of the laptop.
 */
#include "backgrounds/MacBookPro2023View.h"

#include "backgrounds/BlurRegionPainter.h"
#include "backgrounds/NoDeviceView.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "platform/DrawingInputs.h"
#include "platform/ProcessMemory.h"
#include "shared/ColorHex.h"
#include "shared/TextOnPixels.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>
#include <cmath>

// The resource bundle is registered once, through a static set by a lambda, before any resource
// path is opened.
static void initLaptopResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(canvasctl);
        return true;
    }();
    (void)done;
}

namespace {
using D = MacBookPro2023;

// Extents of the device area and the drawing; the lid and bezel sizes below follow from
// MacBookPro2023's screen size, inner radius and border width.
constexpr double kDeviceWidth = 2173;
constexpr double kDeviceHeight = 1286;
constexpr double kDrawingWidth = 2128;
constexpr double kLidWidth = D::screenWidth + 2 * D::radiusInner + D::borderWidth; // 1773
constexpr double kLidHeight =
    D::screenHeight + 2 * D::radiusInner + D::btm + D::borderWidth;   // 1186
constexpr double kBezelWidth = D::screenWidth + 2 * D::radiusInner;   // 1768
constexpr double kBezelHeight = D::screenHeight + 2 * D::radiusInner; // 1157

// Left edge of the drawing inside the device area.
constexpr double kDrawingLeft = (kDeviceWidth - kDrawingWidth) / 2;

// Only the top corners are rounded; the bottom stays square where the lid meets the hinge strip.
QPainterPath topRounded(const QRectF& r, double radius) {
    return cornerRoundedRect(r, radius, radius, 0, 0);
}

QString resourcePath(const QString& name) {
    return QStringLiteral(":/canvasctl/") + name;
}
} // namespace

namespace MacBookPro2023Geometry {
QRectF lid() {
    return {kDrawingLeft + (kDrawingWidth - kLidWidth) / 2, 0, kLidWidth, kLidHeight};
}
QRectF bezel() {
    const QRectF l = lid();
    // The bezel sits half a border width inside the lid on the left and top, leaving the lid's rim
    // showing around it.
    return {l.left() + D::borderWidth / 2, l.top() + D::borderWidth / 2, kBezelWidth, kBezelHeight};
}
QRectF screen() {
    const QRectF b = bezel();
    return {b.left() + D::radiusInner, b.top() + D::radiusInner, D::screenWidth, D::screenHeight};
}
QRectF hingeStrip() {
    const QRectF b = bezel();
    // Starts one point above the bezel's bottom edge, overlapping it so no gap shows between them.
    return {b.left(), b.bottom() - 1, kBezelWidth, D::btm};
}
QRectF base() {
    // Starts 5 points above the lid's bottom, overlapping it, across the whole drawing width.
    return {kDrawingLeft, kLidHeight - 5, kDrawingWidth, 100};
}
QPointF screenOffset() {
    return MacBookPro2023::screen().topLeft();
}
QRectF notch() {
    const QSizeF size = laptopResourceSize(QStringLiteral("MacBook Pro 2023 Notch"));
    const QRectF s = screen();
    // Centred on the screen and raised 2 points above its top; empty when the resource is missing,
    // which the painter then skips.
    return {s.center().x() - size.width() / 2, s.top() - 2, size.width(), size.height()};
}
} // namespace MacBookPro2023Geometry

QSizeF laptopResourceSize(const QString& name) {
    initLaptopResources();
    // Sizes are kept per name, the empty size of an unloadable resource included, so each SVG is
    // parsed for its size at most once.
    static QHash<QString, QSizeF> sizes;
    const auto it = sizes.constFind(name);
    if (it != sizes.constEnd()) return *it;
    QSvgRenderer renderer(resourcePath(name));
    const QSizeF size = renderer.isValid() ? QSizeF(renderer.defaultSize()) : QSizeF();
    sizes.insert(name, size);
    return size;
}

QImage laptopResourceImage(const QString& name, QSize pixels) {
    initLaptopResources();
    if (pixels.isEmpty()) return {};
    static IdleImageCache<QString> cache(32 * 1024); // kilobytes
    // The key holds the pixel size, so the same resource at another zoom is a separate entry.
    const QString key =
        QStringLiteral("%1 %2x%3").arg(name).arg(pixels.width()).arg(pixels.height());
    if (QImage hit = cache.object(key); !hit.isNull()) return hit;
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) return {};
    // Premultiplied ARGB filled transparent, so everything outside the SVG's shapes stays
    // see-through over the lid.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        // A save or copy drawn without its frame's bitmap is not the picture: it fails instead.
        DrawingInputs::fail();
        return {};
    }
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Rendered stretched to the full pixel size, whatever the SVG's own proportions.
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    cache.insert(key, image);
    return image;
}

MacBookPro2023Look MacBookPro2023Look::of(const ImagePaletteContext* ctx) {
    MacBookPro2023Look look;
    const CanvasManager* canvas = ctx->canvasManager();
    const Device* device = canvas->device();
    const Source* source = device->source();
    look.isImage = qobject_cast<const ImageSource*>(source) != nullptr;
    if (look.isImage) {
        // A source without an image leaves the image null: the laptop is still drawn, with no shot
        // on its screen.
        if (auto image = source->image()) look.image = *image;
        look.scaleFactor = source->scaleFactor();
    }
    // The areas are measured from the content origin moved by the screen's offset, matching the
    // screen translation the painter applies when it draws them.
    look.blurAreas =
        BlurRegion::areas(ctx, canvas->contentOrigin() + MacBookPro2023Geometry::screenOffset());
    return look;
}

namespace {
double painterScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return std::max(std::hypot(t.m11(), t.m12()), 1e-6);
}

void drawResource(QPainter& painter, const QString& name, const QRectF& target) {
    const double scale = painterScale(painter);
    // Whole pixels at the device's resolution, capped so a deep zoom stays affordable.
    const double s = std::min(scale, 4096.0 / std::max(target.width(), target.height()));
    const QSize pixels(std::max(1, int(std::ceil(target.width() * s))),
                       std::max(1, int(std::ceil(target.height() * s))));
    const QImage image = laptopResourceImage(name, pixels);
    if (!image.isNull()) painter.drawImage(target, image);
}

void paintMessage(QPainter& painter, const QPointF& centre) {
    QFont font = painter.font();
    font.setPointSizeF(26);
    font.setWeight(QFont::Normal);
    const QString text = QString::fromLatin1(codeNotSupportedMessage);
    const QFontMetricsF metrics(font);
    const double padding = 16;
    // The plate pads the single line of text by 16 points on every side.
    const QSizeF box(metrics.horizontalAdvance(text) + 2 * padding, metrics.height() + 2 * padding);
    const QRectF plate(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(),
                       box.height());
    QPainterPath rounded;
    rounded.addRoundedRect(plate, 10, 10);
    painter.fillPath(rounded, QColor(236, 236, 236, 240));
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    painter.setPen(QColor(30, 30, 30));
    // Offset by half the line's natural size, so the text is centred on the plate.
    drawTextLayout(painter, layout,
                   plate.center() - QPointF(line.naturalTextWidth(), line.height()) / 2);
}
} // namespace

void paintMacBookPro2023(QPainter& painter, const QPointF& centre, const MacBookPro2023Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!look.isImage) {
        paintMessage(painter, centre);
        painter.restore();
        return;
    }
    // From here coordinates are the device area's, with its centre placed on centre.
    painter.translate(centre.x() - kDeviceWidth / 2, centre.y() - kDeviceHeight / 2);
    namespace G = MacBookPro2023Geometry;

    // Lid: the aluminium rim shows around the bezel and the hinge strip.
    painter.fillPath(topRounded(G::lid(), D::radiusOutside), colorFromHex(u"B5B5B7"));
    painter.fillPath(topRounded(G::bezel(), D::radiusOutside), Qt::black);

    const QRectF screen = G::screen();
    // With no shot the black bezel shows through the screen.
    if (!look.image.isNull()) {
        // The blurred copy is clipped as the shot is: a corner of an area over a corner of
        // the screen hides what the shot shows there, whatever radii the frame holds.
        BlurRegion::Content shot;
        shot.target = screen; // stretched to the screen, whatever its ratio
        shot.clip = topRounded(screen, D::radiusInner);
        shot.pixels = look.image;
        shot.pixelsPerPoint = look.scaleFactor;
        // The areas are in the screen's coordinates, so the screen's corner maps them onto the
        // painter; a shot with no sharp painter is drawn wholly from the redacted copy.
        BlurRegion::paint(painter, shot, look.blurAreas,
                          QTransform::fromTranslate(screen.x(), screen.y()));
    }

    const QRectF notch = G::notch();
    if (!notch.isEmpty()) {
        painter.save();
        // The notch may show only across the screen's width and down from 2 points above its top.
        painter.setClipRect(screen.adjusted(0, -2, 0, 0), Qt::IntersectClip);
        drawResource(painter, QStringLiteral("MacBook Pro 2023 Notch"), notch);
        painter.restore();
    }

    QLinearGradient hinge(G::hingeStrip().topLeft(), G::hingeStrip().bottomLeft());
    hinge.setColorAt(0, colorFromHex(u"323232"));
    hinge.setColorAt(1, colorFromHex(u"111111"));
    // Dark at the strip's top fading darker at its bottom.
    painter.fillRect(G::hingeStrip(), hinge);

    drawResource(painter, QStringLiteral("MacBook Pro 2023 Trackpad"), G::base());
    painter.restore();
}
