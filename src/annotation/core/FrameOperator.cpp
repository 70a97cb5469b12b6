/*
 * Places a knob's box around a centre point, hit-tests the knob as an ellipse and paints it as two
 * white discs.
 */
#include "annotation/core/FrameOperator.h"

#include <QPainter>
#include <cmath>

QRectF FrameOperator::rect(QPointF centre) const {
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

bool FrameOperator::contains(QPointF centre, QPointF point) const {
    if (width <= 0 || height <= 0) return false;
    // Scales the offset so the knob's ellipse becomes the unit circle. For a 20 x 20 knob, a point
    // 8 right and 6 down gives 0.64 + 0.36 = 1, on the edge and so inside.
    const qreal nx = (point.x() - centre.x()) / (width / 2);
    const qreal ny = (point.y() - centre.y()) / (height / 2);
    return nx * nx + ny * ny <= 1;
}

void FrameOperator::paint(QPainter& painter, QPointF centre) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(rect(centre));
    const FrameOperator inner{width / 1.5, height / 1.5};
    painter.drawEllipse(inner.rect(centre));
    painter.restore();
}
