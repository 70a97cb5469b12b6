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
