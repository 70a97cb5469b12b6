/*
 * Maps the device's full rectangle in device pixels back through the inverted device transform
 * into painter coordinates, then narrows it to the clip's bounding rectangle.
 */
#include "shared/PainterReach.h"

#include <QPaintDevice>
#include <QPainter>

std::optional<QRectF> reachableArea(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device || painter.deviceTransform().isRotating()) return std::nullopt;
    const double dpr = device->devicePixelRatioF();
    QRectF area = painter.deviceTransform().inverted().mapRect(
        QRectF(0, 0, device->width() * dpr, device->height() * dpr));
    if (painter.hasClipping()) area &= painter.clipBoundingRect();
    return area;
}
