/*
 * Registers painters for four background classes and two device classes with LookPainters, guarded
 * by a static flag so a repeated call adds nothing. Gradient backgrounds take their colours from
 * the background manager's preview for the background's id. The pattern background takes the
 * canvas padding, and two picture backgrounds stretch a named image resource over the canvas. The
 * plain-frame device draws only when its source is an image, while the laptop painter draws from
 * the palette alone.
 */
#include "backgrounds/LookRegistry.h"

#include "backgrounds/BackgroundImages.h"
#include "backgrounds/BackgroundView.h"
#include "backgrounds/LookPainters.h"
#include "backgrounds/MacBookPro2023View.h"
#include "backgrounds/NoDeviceView.h"
#include "backgrounds/PatternBackground.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"

namespace LookRegistry {

namespace {

// A picture background by its resource name.
LookPainters::BackgroundPainter picture(const QString& name) {
    // The name is captured by value, so each returned painter keeps its own copy after the
    // argument is gone.
    return
        [name](QPainter& painter, const CustomBackground&, const ImagePaletteContext*,
               const QRectF& canvas) { BackgroundImages::paintStretched(painter, canvas, name); };
}

} // namespace

void ensureRegistered() {
    static bool registered = false;
    if (registered) return;
    // Set before the registrations run, so every later call returns at once.
    registered = true;

    LookPainters::registerBackgroundPainter(
        &BgView::staticMetaObject, [](QPainter& painter, const CustomBackground& background,
                                      const ImagePaletteContext* ctx, const QRectF& canvas) {
            // With no preview for this background's id the canvas is left unfilled.
            if (const auto preview =
                    ctx->canvasManager()->backgroundManager()->preview(background.id()))
                paintGradientBackground(painter, canvas, preview->colors);
        });
    LookPainters::registerBackgroundPainter(
        &BgView22::staticMetaObject, [](QPainter& painter, const CustomBackground&,
                                        const ImagePaletteContext* ctx, const QRectF& canvas) {
            paintPatternBackground(painter, canvas, ctx->canvasManager()->padding());
        });
    LookPainters::registerBackgroundPainter(&BgView23::staticMetaObject,
                                            picture(QStringLiteral("bg23")));
    LookPainters::registerBackgroundPainter(&BgView24::staticMetaObject,
                                            picture(QStringLiteral("bg24")));

    // The plain frame draws a shot; other content (the code card) brings its own painter.
    LookPainters::registerDevicePainter(
        &NoDevice::staticMetaObject,
        [](QPainter& painter, const Device& device, const ImagePaletteContext* ctx,
           const QPointF& centre, const FrameGeometry& frame, bool cropping) {
            // Any other source kind draws nothing here.
            if (qobject_cast<const ImageSource*>(device.source()))
                paintNoDevice(painter, centre, NoDeviceLook::of(ctx, cropping).withGeometry(frame));
        });
    // The frame geometry and cropping flag are ignored: the laptop keeps its own fixed geometry
    // and corners, read through MacBookPro2023Look::of.
    LookPainters::registerDevicePainter(
        &MacBookPro2023::staticMetaObject,
        [](QPainter& painter, const Device&, const ImagePaletteContext* ctx, const QPointF& centre,
           const FrameGeometry&,
           bool) { paintMacBookPro2023(painter, centre, MacBookPro2023Look::of(ctx)); });
}

} // namespace LookRegistry
