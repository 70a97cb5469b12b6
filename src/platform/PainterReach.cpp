#include "platform/PainterReach.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

std::optional<QRectF> reachableArea(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* pixels = engine ? engine->paintDevice() : nullptr;
    if (!pixels || painter.deviceTransform().isRotating()) return std::nullopt;
    // The painter's own device may count in points (a widget), and its ratio need not be the
    // one it is drawn at (a widget rendered into an image): only the engine's image counts
    // pixels.
    if (pixels->devType() != QInternal::Image && pixels->devType() != QInternal::Pixmap)
        return std::nullopt;
    QRect device(0, 0, pixels->width(), pixels->height());
    // A widget's paint event, or a widget rendered with a region, paints only the part that
    // was asked for: the engine holds it as its system clip, in its image's pixels, which the
    // painter's own clip does not show. Without it every repaint of a small part would reach
    // the whole window.
    if (const QRegion asked = engine->systemClip(); !asked.isEmpty())
        device &= asked.boundingRect();
    if (device.isEmpty()) return QRectF();
    QRectF area = painter.deviceTransform().inverted().mapRect(QRectF(device));
    if (painter.hasClipping()) area &= painter.clipBoundingRect();
    return area;
}
