#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <utility>

// A triangle with its apex at the top middle and its base along the bottom edge.
struct Triangle {
    QPainterPath path(const QRectF& rect) const;
};

// A regular polygon with rounded corners, centred in the rectangle it is drawn in; vertex 0
// at the top middle, the others clockwise on screen.
struct Polygon {
    struct CornerRadius {
        enum class Kind { relative, constant };
        Kind kind = Kind::relative;
        // relative: a fraction 0...1 of the apothem; constant: points.
        double value = 0;
    };

    int count = 3;
    CornerRadius cornerRadius;

    static Polygon withRelativeRadius(int count, double fraction);
    static Polygon withConstantRadius(int count, double radius);

    // (1 for constant or 0 for relative, radius value); only the radius animates, the kind
    // follows the first number.
    std::pair<double, double> animatableData() const;
    void setAnimatableData(const std::pair<double, double>& data);

    QPainterPath path(const QRectF& rect) const;

    // Distance from the centre to the middle of an edge for a circumradius r.
    double apothem(double circumradius) const;
    // The centre of the arc of radius rho that rounds the corner at v between the edges to
    // the previous and the next vertex.
    static QPointF roundedCorner(QPointF v, QPointF previous, QPointF next, double rho);
};
