#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;

// A round resize knob of width x height points: a white disc with a second white disc of
// two thirds its size laid over its centre.
struct FrameOperator {
    qreal width = 20;
    qreal height = 20;

    // The knob's bounds when it is centred on `centre`.
    QRectF rect(QPointF centre) const;
    // Whether `point` lies on the knob's disc.
    bool contains(QPointF centre, QPointF point) const;
    void paint(QPainter& painter, QPointF centre) const;
};

// The corner reshaping rules shared by the selection frame of shapes, the crop overlay and the
// area mask. Each keeps the corner opposite its knob fixed, moves the knob's corner by
// (dx, dy) from `start`, and returns the rectangle spanned by the two corners: size never
// negative, flipped over an edge the moved corner crossed. Each axis flips by the sign of its
// own signed size alone. No minimum size, no clamping.
QRectF topLeadingResize(qreal dx, qreal dy, const QRectF& start);
QRectF topTrailingResize(qreal dx, qreal dy, const QRectF& start);
QRectF btmTrailingResize(qreal dx, qreal dy, const QRectF& start);
QRectF btmLeadingResize(qreal dx, qreal dy, const QRectF& start);
