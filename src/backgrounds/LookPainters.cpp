/*
 * Keeps two registries in function-local statics, one from background classes to background
 * painters and one from device classes to device painters, both keyed by Qt class metadata and
 * created on first use. Drawing looks up the object's own class first and then its base classes,
 * so the most derived registration is used; when nothing matches, nothing is drawn. Each call into
 * a painter is wrapped in save and restore on the QPainter.
 */
#include "backgrounds/LookPainters.h"

#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"

#include <QHash>
#include <QMetaObject>
#include <QPainter>

namespace LookPainters {

namespace {

QHash<const QMetaObject*, BackgroundPainter>& backgroundPainters() {
    static QHash<const QMetaObject*, BackgroundPainter> painters;
    return painters;
}

QHash<const QMetaObject*, DevicePainter>& devicePainters() {
    static QHash<const QMetaObject*, DevicePainter> painters;
    return painters;
}

// The painter registered for the object's class or its nearest base class.
template <class Painter>
const Painter* painterOf(const QHash<const QMetaObject*, Painter>& painters,
                         const QObject& object) {
    // Walks from the object's class up through superClass until the root gives null, returning the
    // first hit; a subclass with no painter of its own gets its base's.
    for (const QMetaObject* meta = object.metaObject(); meta; meta = meta->superClass()) {
        const auto it = painters.constFind(meta);
        if (it != painters.constEnd()) return &*it;
    }
    return nullptr;
}

} // namespace

void registerBackgroundPainter(const QMetaObject* backgroundClass, BackgroundPainter painter) {
    // insert replaces an earlier painter for the same class, so the last registration wins.
    backgroundPainters().insert(backgroundClass, std::move(painter));
}

void paintBackground(QPainter& painter, const QRectF& canvas, const ImagePaletteContext* ctx) {
    const CustomBackground* selected = ctx->canvasManager()->backgroundManager()->backgroundView();
    // No selected background draws nothing.
    if (!selected) return;
    if (const BackgroundPainter* paint = painterOf(backgroundPainters(), *selected)) {
        painter.save();
        (*paint)(painter, *selected, ctx, canvas);
        painter.restore();
    }
}

void registerDevicePainter(const QMetaObject* deviceClass, DevicePainter painter) {
    devicePainters().insert(deviceClass, std::move(painter));
}

void paintDevice(QPainter& painter, const Device& device, const ImagePaletteContext* ctx,
                 const QPointF& centre, const FrameGeometry& frame, bool cropping) {
    if (const DevicePainter* paint = painterOf(devicePainters(), device)) {
        painter.save();
        (*paint)(painter, device, ctx, centre, frame, cropping);
        painter.restore();
    }
}

} // namespace LookPainters
