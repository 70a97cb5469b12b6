/*
 * Checks the Triangle and Polygon shape builders by turning the QPainterPath they return into a
 * list of distinct corner points and comparing it with hand-computed coordinates. The corners
 * helper and the near tolerance are shared by every slot. Each slot builds a shape, asks for its
 * path inside a rect, and then checks corners, bounds or containment. The data-driven slot pins
 * down how the two named constructors clamp a side count and a corner radius. The last slot checks
 * the pair that animatableData exposes and that setAnimatableData reads back.
 */
#include "annotation/tools/Polygon.h"

#include <QtTest>
#include <cmath>

namespace {
// Walks every path element and keeps a point only if it differs from the one just kept, so
// repeated points collapse into one. A last point equal to the first is the closing edge and is
// dropped. Curve control points are elements too, so the result lists corners only for paths made
// of straight lines.
QList<QPointF> corners(const QPainterPath& path) {
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p = path.elementAt(i);
        if (points.isEmpty() || points.last() != p) points << p;
    }
    // The size check stops a one-point path from being emptied, since its first point is also its
    // last.
    if (points.size() > 1 && points.first() == points.last()) points.removeLast();
    return points;
}

// Coordinates come from trigonometry, so exact equality would fail; points within 1e-6 of each
// other in Euclidean distance count as equal.
bool near(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6;
}
} // namespace

class TestPolygon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void triangleApexTopBaseBottom() {
        // For the rect 0,0,100,80 the apex is at the top centre, (50,0), and the base corners
        // follow bottom-left then bottom-right.
        const QList<QPointF> points = corners(Triangle().path({0, 0, 100, 80}));
        QCOMPARE(points, (QList<QPointF>{{50, 0}, {0, 80}, {100, 80}}));
    }

    void constructorsClampTheirInput_data() {
        QTest::addColumn<bool>("relative");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("storedCount");
        QTest::addColumn<double>("storedRadius");
        // Columns give the input count and radius, then the values that must be stored. A count
        // below 3 becomes 3. A relative radius is clamped to 0..1, with NaN going to 0. A negative
        // constant radius becomes 0, while 12 is kept.
        QTest::newRow("too few") << true << 2 << 0.5 << 3 << 0.5;
        QTest::newRow("relative above 1") << true << 5 << 1.5 << 5 << 1.0;
        QTest::newRow("relative negative") << true << 5 << -0.2 << 5 << 0.0;
        QTest::newRow("relative nan") << true << 5 << std::nan("") << 5 << 0.0;
        QTest::newRow("constant negative") << false << 0 << -4.0 << 3 << 0.0;
        QTest::newRow("constant") << false << 6 << 12.0 << 6 << 12.0;
    }
    void constructorsClampTheirInput() {
        QFETCH(bool, relative);
        QFETCH(int, count);
        QFETCH(double, radius);
        QFETCH(int, storedCount);
        QFETCH(double, storedRadius);
        // The kind field must show which constructor built p.
        const Polygon p = relative ? Polygon::withRelativeRadius(count, radius)
                                   : Polygon::withConstantRadius(count, radius);
        QCOMPARE(p.count, storedCount);
        QCOMPARE(p.cornerRadius.value, storedRadius);
        QCOMPARE(p.cornerRadius.kind, relative ? Polygon::CornerRadius::Kind::relative
                                               : Polygon::CornerRadius::Kind::constant);
    }

    void sharpDiamond() {
        // A negative constant radius is stored as 0, which gives sharp corners. The rect starts at
        // (20,30), yet the expected corners start from (0,0), so the path is laid out in the
        // rect's own local coordinates.
        const Polygon p = Polygon::withConstantRadius(4, -4);
        const QList<QPointF> points = corners(p.path({20, 30, 100, 100}));
        QCOMPARE(points.size(), 4);
        const QList<QPointF> expected{{50, 0}, {100, 50}, {50, 100}, {0, 50}};
        for (int i = 0; i < 4; ++i)
            QVERIFY(near(points[i], expected[i]));
        // For four sides and circumradius 50, the apothem is 50·cos(π/4) ≈ 35.355.
        QVERIFY(std::abs(p.apothem(50) - 35.35533905932738) < 1e-9);
    }

    void roundedCornersAreArcsOfTheRadius() {
        const Polygon p = Polygon::withConstantRadius(4, 10);
        const QPainterPath path = p.path({0, 0, 100, 100});
        // The top corner's arc: every point near the top lies 10 from one centre, inside the
        // diamond, and the corner itself is cut off.
        const QPointF centre = Polygon::roundedCorner({50, 0}, {0, 50}, {100, 50}, 10);
        QVERIFY(std::abs(centre.x() - 50) < 1e-9);
        QVERIFY(std::abs(centre.y() - 10 * std::sqrt(2.0)) < 1e-9);
        // pointAtPercent(0) is where the path starts; the 0.05 tolerance allows for the curve
        // approximation of the arc.
        const QPointF top = path.pointAtPercent(0);
        QVERIFY(std::abs(std::hypot(top.x() - centre.x(), top.y() - centre.y()) - 10) < 0.05);
        // (50,1) is inside the sharp diamond but above the arc, whose top is at 10√2 − 10 ≈ 4.14.
        QVERIFY(!path.contains(QPointF(50, 1)));
        QVERIFY(path.contains(QPointF(50, 50)));
        QVERIFY(std::abs(path.boundingRect().top() - (centre.y() - 10)) < 0.05);
    }

    void fullRoundingIsTheInscribedCircle() {
        // A relative radius of 1.5 is clamped to 1, which means full rounding. In a 200×100 rect
        // the hexagon's circumradius is 50, so the inscribed circle has radius 50·cos(30°) ≈ 43.3.
        // The bounds are therefore about 86.6 wide and centred at (100,50).
        const Polygon p = Polygon::withRelativeRadius(6, 1.5);
        const QRectF bounds = p.path({0, 0, 200, 100}).boundingRect();
        const double a = 50 * std::cos(M_PI / 6);
        QVERIFY(std::abs(bounds.width() - 2 * a) < 1e-6);
        QVERIFY(std::abs(bounds.center().x() - 100) < 1e-6);
        QVERIFY(std::abs(bounds.center().y() - 50) < 1e-6);
    }

    void wideRectUsesHalfTheHeight() {
        // In a 300×100 rect the radius comes from the smaller side: 50, centred at (150,50). The
        // first corner lies straight above the centre.
        const QList<QPointF> points =
            corners(Polygon::withRelativeRadius(3, 0).path({0, 0, 300, 100}));
        QCOMPARE(points.size(), 3);
        QVERIFY(near(points[0], {150, 0}));
        for (const QPointF& v : points)
            QVERIFY(std::abs(std::hypot(v.x() - 150, v.y() - 50) - 50) < 1e-9);
    }

    void emptyRectGivesAFiniteShape() {
        // A default QRectF has zero size; both radius kinds must still produce finite bounds
        // rather than NaN or infinity.
        const QRectF b = Polygon::withConstantRadius(5, 3).path({}).boundingRect();
        QVERIFY(std::isfinite(b.width()) && std::isfinite(b.x()));
        const QRectF c = Polygon::withRelativeRadius(5, 0.3).path({}).boundingRect();
        QVERIFY(std::isfinite(c.width()) && std::isfinite(c.x()));
    }

    void animatableDataSwitchesTheKind() {
        Polygon p = Polygon::withRelativeRadius(5, 0.25);
        // The pair holds a kind flag and a value: 0 here with relative radius 0.25. Setting (1, 7)
        // switches to a constant radius of 7 and leaves count unchanged.
        QCOMPARE(p.animatableData(), (std::pair<double, double>{0, 0.25}));
        p.setAnimatableData({1, 7});
        QCOMPARE(p.cornerRadius.kind, Polygon::CornerRadius::Kind::constant);
        QCOMPARE(p.cornerRadius.value, 7.0);
        QCOMPARE(p.count, 5);
    }
};

// Generates main(), which creates the application and runs each private slot of TestPolygon.
QTEST_MAIN(TestPolygon)
#include "tst_annotation_polygon.moc"
