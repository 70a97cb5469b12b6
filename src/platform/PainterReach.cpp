#include "platform/PainterReach.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

std::optional<QRectF> reachableArea(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* pixels = engine ? engine->paintDevice() : nullptr;
    if (!pixels || painter.deviceTransform().isRotating()) return std::nullopt;
    // The painter's own device may count in points (a widget), and its ratio need not be the
    // one it is drawn at (a widget rendered into an image): only the engine's image counts
    // pixels.
    if (pixels->devType() != QInternal::Image && pixels->devType() != QInternal::Pixmap)
        return std::nullopt;
    QRectF area = painter.deviceTransform().inverted().mapRect(
        QRectF(0, 0, pixels->width(), pixels->height()));
    if (painter.hasClipping()) area &= painter.clipBoundingRect();
    return area;
}
