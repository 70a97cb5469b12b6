/*
 * Builds the outlines of a triangle and of a regular polygon inside a rectangle. The polygon's
 * vertices lie on the circle of radius min(w, h)/2, and its corner radius becomes a fraction f of
 * the apothem. An f of 0 gives sharp corners, an f between 0 and 1 gives arcs of radius f·apothem,
 * and an f of 1 or more gives the inscribed circle. The factories clamp count and radius before
 * path reads them.
 */
#include "annotation/tools/Polygon.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <numbers>

QPainterPath Triangle::path(const QRectF& rect) const {
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.left(), rect.bottom());
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

Polygon Polygon::withRelativeRadius(int count, double fraction) {
    Polygon p;
    // Fewer than 3 sides becomes 3; the fraction is kept within 0 to 1.
    p.count = std::max(count, 3);
    // NaN fails every comparison and lands on 0.
    p.cornerRadius = {CornerRadius::Kind::relative, fraction > 0 ? std::min(fraction, 1.0) : 0};
    return p;
}

Polygon Polygon::withConstantRadius(int count, double radius) {
    Polygon p;
    p.count = std::max(count, 3);
    p.cornerRadius = {CornerRadius::Kind::constant, radius > 0 ? radius : 0};
    return p;
}

std::pair<double, double> Polygon::animatableData() const {
    return {cornerRadius.kind == CornerRadius::Kind::constant ? 1.0 : 0.0, cornerRadius.value};
}

void Polygon::setAnimatableData(const std::pair<double, double>& data) {
    cornerRadius.value = data.second;
    // Any non-zero first value means constant, so an interpolated first value switches the kind to
    // constant anywhere above 0.
    cornerRadius.kind =
        data.first != 0 ? CornerRadius::Kind::constant : CornerRadius::Kind::relative;
}

double Polygon::apothem(double circumradius) const {
    // R·cos(π/n): with a circumradius of 10, a square has an apothem of 7.07 and a hexagon 8.66.
    return circumradius * std::cos(std::numbers::pi / std::max(count, 3));
}

QPointF Polygon::roundedCorner(QPointF v, QPointF previous, QPointF next, double rho) {
    const QPointF u = v - previous;
    const QPointF w = v - next;
    const double half = (std::atan2(u.y(), u.x()) - std::atan2(w.y(), w.x())) / 2;
    const double q = std::abs(std::tan(half));
    const double lu = std::hypot(u.x(), u.y());
    const double lw = std::hypot(w.x(), w.y());
    // t is the distance from v to where the arc meets each edge, rho over the tangent of half the
    // corner angle. When the shorter edge is shorter than that, t is cut to it and the radius
    // shrunk to match.
    double t = rho / q;
    double radius = rho;
    const double m = std::min(lu, lw);
    if (m < t) {
        t = m;
        radius = m * q;
    }
    const QPointF t1 = v - u * (t / lu);
    const QPointF t2 = v - w * (t / lw);
    const QPointF d = 2 * v - t1 - t2;
    const double ld = std::hypot(d.x(), d.y());
    // d points outward along the corner's bisector, and the centre lies sqrt(t² + radius²) inward
    // from v: a square corner with rho 2 puts it 2.83 from the vertex.
    return v - d * (std::sqrt(t * t + radius * radius) / ld);
}

QPainterPath Polygon::path(const QRectF& rect) const {
    const int n = std::max(count, 3);
    const double w = rect.width();
    const double h = rect.height();
    const QPointF centre(w / 2, h / 2);
    const double r = std::min(w, h) / 2;
    const double twoPi = 2 * std::numbers::pi;
    QList<QPointF> vertices;
    for (int k = 0; k < n; ++k) {
        // The −0.25 turn puts vertex 0 at the top; for n = 4, k = 1 lies at angle 0 on the right,
        // so the vertices run clockwise with y down.
        const double theta = twoPi * (double(k) / n - 0.25);
        vertices << centre + QPointF(r * std::cos(theta), r * std::sin(theta));
    }
    const double a = apothem(r);
    const double f = cornerRadius.kind == CornerRadius::Kind::relative ? cornerRadius.value
                                                                       : cornerRadius.value / a;

    QPainterPath path;
    // A polygon of no size has no corners to round.
    if (f == 0 || (f < 1 && !(a > 0))) {
        path.moveTo(vertices[0]);
        for (int k = 1; k <= n; ++k)
            path.lineTo(vertices[k % n]);
        path.closeSubpath();
    } else if (f < 1) {
        const double rho = a * f;
        for (int i = 0; i < n; ++i) {
            const QPointF c =
                roundedCorner(vertices[i], vertices[(i + n - 1) % n], vertices[(i + 1) % n], rho);
            // Each arc starts at the outward normal of the edge before vertex i and sweeps 360/n
            // degrees to the normal of the next edge; arcTo draws the straight edge between arcs.
            const double from = twoPi * ((i - 0.5) / n - 0.25);
            const QRectF box(c.x() - rho, c.y() - rho, 2 * rho, 2 * rho);
            // Qt's angles run counter-clockwise with y up, ours clockwise with y down.
            const double fromDegrees = -from * 180 / std::numbers::pi;
            const double sweepDegrees = -360.0 / n;
            // The first arc moves to its own start, so no line runs in from the path's origin.
            if (i == 0) path.arcMoveTo(box, fromDegrees);
            path.arcTo(box, fromDegrees, sweepDegrees);
        }
        path.closeSubpath();
    } else {
        // f >= 1, or not a number: the inscribed circle.
        path.addEllipse(centre, a, a);
    }
    return path;
}
