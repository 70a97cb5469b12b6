#include "palette/CanvasRenderer.h"

#include "annotation/core/ShapePainters.h"
#include "annotation/tools/ToolRegistry.h"
#include "backgrounds/BackgroundView.h"
#include "backgrounds/LookPainters.h"
#include "backgrounds/LookRegistry.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/DrawingInputs.h"
#include "platform/ImageCodecs.h"

#include <QList>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace CanvasRenderer {

namespace {

QList<PreviewPainter>& previewPainters()
{
    static QList<PreviewPainter> painters;
    return painters;
}

QList<PreviewShownHandler>& previewShownHandlers()
{
    static QList<PreviewShownHandler> handlers;
    return handlers;
}

void paintShape(QPainter& painter, const DrawableShape& shape, const ImagePaletteContext* ctx,
                bool marks)
{
    // A palette may be rendered (saved, copied) without ever being shown.
    ToolRegistry::ensureRegistered();
    ShapePainters::paintShape(painter, shape, ctx, marks);
}

void paintPreview(QPainter& painter, const ImagePaletteContext* ctx, const QRectF& canvas,
                  const Geometry& geometry, bool cropping)
{
    const Device* device = ctx->canvasManager()->device();
    if (!device)
        return;
    for (const PreviewPainter& preview : std::as_const(previewPainters())) {
        painter.save();
        const bool done = preview(painter, *device, ctx, canvas, geometry);
        painter.restore();
        if (done)
            return;
    }
    // A palette may be rendered (saved, copied) without ever being shown.
    LookRegistry::ensureRegistered();
    const FrameGeometry frame{geometry.inset,       geometry.insetRadius, geometry.topLeading,
                              geometry.topTrailing, geometry.btmTrailing, geometry.btmLeading,
                              geometry.shadowRadius};
    LookPainters::paintDevice(painter, *device, ctx, canvas.center(), frame, cropping);
}

} // namespace

void render(QPainter& painter, const ImagePaletteContext* ctx, const Options& options)
{
    const CanvasManager* canvasManager = ctx->canvasManager();
    const Device* device = canvasManager->device();
    const Geometry geometry = options.geometry.value_or(Geometry::of(ctx));
    const double canvasWidth = geometry.canvasWidth;
    const double canvasHeight = geometry.canvasHeight;
    const QRectF canvas(0, 0, canvasWidth, canvasHeight);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // A canvas exactly the size of the framed content has no room for a background.
    const bool bare = device && canvasWidth == device->width() + 2 * geometry.inset
                      && canvasHeight == device->height() + 2 * geometry.inset;
    if (options.layers != Options::Layers::above) {
        if (!bare)
            paintSelectedBackground(painter, canvas, ctx);
        paintPreview(painter, ctx, canvas, geometry, options.cropping);
    }
    if (options.layers == Options::Layers::beneath) {
        painter.restore();
        return;
    }

    // Annotations live in the model's canvas; while the layout eases they keep their place
    // relative to the centre, as the model put them.
    painter.translate((canvasWidth - canvasManager->canvasWidth()) / 2,
                      (canvasHeight - canvasManager->canvasHeight()) / 2);
    const ShapeManager* shapes = ctx->shapeManager();
    if (!options.cropping) {
        for (const ShapePtr& shape : shapes->shapesInDrawingOrder())
            paintShape(painter, *shape, ctx, options.overlays);
        if (const ShapePtr drawing = shapes->drawingShape()) {
            painter.save();
            painter.setOpacity(painter.opacity() * options.drawingShapeOpacity);
            paintShape(painter, *drawing, ctx, options.overlays);
            painter.restore();
        }
    }

    if (options.overlays) {
        ShapePainters::paintOverlays(painter, ctx);
    }
    painter.restore();
}

namespace {

QString tooLarge(double w, double h, const QString& detail = {})
{
    // The sizes are printed as they are: any number can reach here, even past 64-bit integers.
    return QStringLiteral("The canvas is too large to render%1 (%2 × %3 pixels).")
        .arg(detail, QString::number(std::round(w), 'f', 0),
             QString::number(std::round(h), 'f', 0));
}

QString notEnoughMemory() {
    return QStringLiteral("There is not enough memory to render the canvas.");
}

bool fitsAt(QSizeF canvas, double scale, ImageCodecs::Format format)
{
    return ImageCodecs::fitsFormat(format, canvas.width() * scale, canvas.height() * scale);
}

} // namespace

Rendering blankImage(const ImagePaletteContext* ctx, double scale)
{
    const CanvasManager* canvasManager = ctx->canvasManager();
    const double w = canvasManager->canvasWidth() * scale;
    const double h = canvasManager->canvasHeight() * scale;
    if (!(w >= 0.5 && h >= 0.5) || !std::isfinite(w) || !std::isfinite(h))
        return {{}, QStringLiteral("The canvas is empty.")};
    // QImage refuses anything above 2^31 bytes; say so instead of failing obscurely.
    if (!ImageCodecs::fitsImageLimit(w, h))
        return {{}, tooLarge(w, h)};
    QImage image(int(std::lround(w)), int(std::lround(h)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {{}, notEnoughMemory()};
    // Set while the image has one owner: changing it later would copy every pixel.
    image.setDotsPerMeterX(ImageCodecs::dotsPerMeter(scale));
    image.setDotsPerMeterY(ImageCodecs::dotsPerMeter(scale));
    return {image, {}, scale};
}

int bandRows(QSize size) {
    const int width = std::max(1, size.width());
    return std::clamp((bandPixels + width - 1) / width, 1, std::max(1, size.height()));
}

namespace {

// How far below its place a band is drawn: a hair, far less than any step the rasteriser
// tells apart, yet more than the rounding of the offsets the painters add to it.
constexpr double bandNudge = 0x1p-32;

// Draws the band whose first row is `top` of an image of `size` pixels onto `band`, a device
// of exactly the band's rows: the rasteriser then works on those rows alone, however tall the
// shapes drawn across them.
//
// What lies above the band is at negative places on its device, and the painter rounds a half
// away from zero: upwards on the whole picture's device, downwards on the band's, so an image
// or an edge exactly half a pixel (or half a 1/64) into a row would land a step higher in the
// band. Drawn a hair below its place, a band rounds those halves upwards too. (Glyphs are cut
// toward zero, not rounded: their lines are placed off that sliver where they are drawn.)
void drawBand(QImage& band, const ImagePaletteContext* ctx, QSize size, int top) {
    band.fill(Qt::transparent);
    const CanvasManager* canvasManager = ctx->canvasManager();
    QPainter painter(&band);
    // The first band is on the picture's own device transform: nothing to make agree.
    painter.translate(0, top > 0 ? bandNudge - top : 0);
    painter.scale(size.width() / canvasManager->canvasWidth(),
                  size.height() / canvasManager->canvasHeight());
    render(painter, ctx, Options{});
}

} // namespace

QString renderRows(QImage& image, const ImagePaletteContext* ctx, int top, int bottom,
                   DrawingInputs* inputs) {
    top = std::clamp(top, 0, image.height());
    bottom = std::clamp(bottom, top, image.height());
    const CanvasManager* canvasManager = ctx->canvasManager();
    if (top == bottom || !(canvasManager->canvasWidth() > 0) || !(canvasManager->canvasHeight() > 0))
        return {};
    // What the painters make of the whole canvas is made once for all the bands drawn here,
    // and once for all the strips of an export that keeps it.
    DrawingInputs own;
    DrawingInputs* drawing = inputs ? inputs : &own;
    const DrawingInputs::Scope scope(drawing);
    const int rows = bandRows(image.size());
    for (int band = top / rows * rows; band < bottom; band += rows) {
        const int end = std::min(band + rows, image.height());
        const int from = std::max(band, top), to = std::min(end, bottom);
        if (from == band && to == end) {
            // The band drawn in place: a device over its own rows of the image.
            QImage view(image.scanLine(band), image.width(), end - band, image.bytesPerLine(),
                        image.format());
            drawBand(view, ctx, image.size(), band);
        } else {
            // Part of a band: the whole band is drawn apart and the rows asked for copied, so
            // they are exactly the rows of the band drawn whole.
            QImage whole(image.width(), end - band, image.format());
            if (whole.isNull()) return notEnoughMemory();
            drawBand(whole, ctx, image.size(), band);
            for (int y = from; y < to; ++y)
                std::memcpy(image.scanLine(y), whole.constScanLine(y - band),
                            size_t(image.bytesPerLine()));
        }
        // A band drawn without a bitmap it needs would be delivered with a hole, or blank.
        if (drawing->hasFailed()) return notEnoughMemory();
    }
    return {};
}

namespace {

// The blank bitmap drawn whole, or why it could not be.
Rendering drawnWhole(Rendering blank, const ImagePaletteContext* ctx) {
    if (QString failure = renderRows(blank.image, ctx, 0, blank.image.height()); !failure.isEmpty())
        return {{}, std::move(failure)};
    return blank;
}

} // namespace

Rendering renderImage(const ImagePaletteContext* ctx, double scale)
{
    return drawnWhole(blankImage(ctx, scale), ctx);
}

std::optional<double> exportScale(QSizeF canvas, double sourceScale, ImageCodecs::Format format)
{
    const double source = std::isfinite(sourceScale) && sourceScale > 0 ? sourceScale : 1;
    const double w = canvas.width();
    const double h = canvas.height();
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h)
        || fitsAt(canvas, source, format))
        return source;
    for (const double whole : {2.0, 1.0}) {
        if (whole < source && fitsAt(canvas, whole, format))
            return whole;
    }
    // Each side and the bytes have a bound; the largest scale within all of them, then down
    // by the last bit or two that rounding may have left over a bound.
    const double side = ImageCodecs::maxSide(format);
    const double pixels = double(ImageCodecs::maxImageBytes) / 4;
    double fraction = std::min({1.0, source, side / w, side / h, std::sqrt(pixels / w / h)});
    for (int tries = 0; tries < 16 && !fitsAt(canvas, fraction, format); ++tries)
        fraction = std::nextafter(fraction, 0.0);
    if (fraction < minimumExportScale || !fitsAt(canvas, fraction, format))
        return std::nullopt;
    return fraction;
}

QString exportRefusal(QSizeF canvas, double sourceScale, ImageCodecs::Format format)
{
    QStringList holding;
    for (const ImageCodecs::Format other : ImageCodecs::formats)
        if (other != format && exportScale(canvas, sourceScale, other))
            holding << ImageCodecs::formatName(other);
    const double w = canvas.width() * minimumExportScale;
    const double h = canvas.height() * minimumExportScale;
    if (holding.isEmpty())
        return tooLarge(w, h, QStringLiteral(", even at the smallest scale"))
               + QStringLiteral(" No format holds it: Tessarin draws %1.")
                     .arg(ImageCodecs::imageLimitText());
    // Another format holds it, so this one's side is what it passes.
    return tooLarge(w, h,
                    QStringLiteral(" as %1, even at the smallest scale")
                        .arg(ImageCodecs::formatName(format)))
           + QStringLiteral(" %1. %2 can hold it (Save as... on the Image page of the settings).")
                 .arg(ImageCodecs::sideLimitText(format), holding.join(QStringLiteral(" or ")));
}

Rendering blankExport(const ImagePaletteContext* ctx, ImageCodecs::Format format)
{
    const CanvasManager* canvasManager = ctx->canvasManager();
    const QSizeF canvas(canvasManager->canvasWidth(), canvasManager->canvasHeight());
    const Source* source = ctx->source();
    const double sourceScale = source ? source->scaleFactor() : 1;
    const std::optional<double> scale = exportScale(canvas, sourceScale, format);
    if (!scale)
        return {{}, exportRefusal(canvas, sourceScale, format)};
    return blankImage(ctx, *scale);
}

Rendering renderExport(const ImagePaletteContext* ctx)
{
    return drawnWhole(blankExport(ctx), ctx);
}

Geometry Geometry::of(const ImagePaletteContext* ctx)
{
    const CanvasManager* canvas = ctx->canvasManager();
    const Device* device = canvas->device();
    Geometry g;
    g.canvasWidth = canvas->canvasWidth();
    g.canvasHeight = canvas->canvasHeight();
    g.expandWidth = canvas->expandWidth();
    g.expandHeight = canvas->expandHeight();
    if (device) {
        g.inset = device->inset();
        g.insetRadius = device->insetRadius();
        g.topLeading = device->topLeadingRadius();
        g.topTrailing = device->topTrailingRadius();
        g.btmTrailing = device->btmTrailingRadius();
        g.btmLeading = device->btmLeadingRadius();
        g.shadowRadius = device->shadowRadius();
    }
    return g;
}

Geometry Geometry::interpolate(const Geometry& a, const Geometry& b, double t)
{
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.canvasWidth, b.canvasWidth),   mix(a.canvasHeight, b.canvasHeight),
            mix(a.expandWidth, b.expandWidth),   mix(a.expandHeight, b.expandHeight),
            mix(a.inset, b.inset),               mix(a.insetRadius, b.insetRadius),
            mix(a.topLeading, b.topLeading),     mix(a.topTrailing, b.topTrailing),
            mix(a.btmTrailing, b.btmTrailing),   mix(a.btmLeading, b.btmLeading),
            // Springs overshoot; a shadow or radius never goes below nothing.
            std::max(0.0, mix(a.shadowRadius, b.shadowRadius))};
}

void registerPreviewPainter(PreviewPainter painter)
{
    previewPainters().append(std::move(painter));
}

void registerPreviewShown(PreviewShownHandler handler)
{
    previewShownHandlers().append(std::move(handler));
}

void previewShown(Device* device)
{
    if (!device)
        return;
    for (const PreviewShownHandler& handler : std::as_const(previewShownHandlers()))
        handler(*device);
}

} // namespace CanvasRenderer
