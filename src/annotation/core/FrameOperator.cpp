#include "annotation/core/FrameOperator.h"

#include <QPainter>
#include <cmath>

QRectF FrameOperator::rect(QPointF centre) const {
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

bool FrameOperator::contains(QPointF centre, QPointF point) const {
    if (width <= 0 || height <= 0) return false;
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

namespace {

struct Axis {
    qreal origin;
    qreal size;
};

Axis axis(qreal signedSize, qreal unflippedOrigin, qreal flippedOrigin) {
    return {signedSize < 0 ? flippedOrigin : unflippedOrigin, std::abs(signedSize)};
}

QRectF make(Axis x, Axis y) {
    return {x.origin, y.origin, x.size, y.size};
}

} // namespace

QRectF topLeadingResize(qreal dx, qreal dy, const QRectF& s) {
    return make(axis(s.width() - dx, s.left() + dx, s.right()),
                axis(s.height() - dy, s.top() + dy, s.bottom()));
}

QRectF topTrailingResize(qreal dx, qreal dy, const QRectF& s) {
    return make(axis(s.width() + dx, s.left(), s.right() + dx),
                axis(s.height() - dy, s.top() + dy, s.bottom()));
}

QRectF btmTrailingResize(qreal dx, qreal dy, const QRectF& s) {
    return make(axis(s.width() + dx, s.left(), s.right() + dx),
                axis(s.height() + dy, s.top(), s.bottom() + dy));
}

QRectF btmLeadingResize(qreal dx, qreal dy, const QRectF& s) {
    return make(axis(s.width() - dx, s.left() + dx, s.right()),
                axis(s.height() + dy, s.top(), s.bottom() + dy));
}
