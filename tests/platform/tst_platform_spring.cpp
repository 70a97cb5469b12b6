/*
 * Checks a spring model and the animation helper built on it. The model's stiffness and damping
 * are checked against fixed numbers and in a round trip. Its step response is then sampled for
 * critical, under and over damping to see whether it overshoots and when it settles. Last, a
 * property animation is driven to a target: with animations off it jumps straight to the target,
 * and with them on a second call for the same owner and name replaces the running one.
 */
#include "platform/Spring.h"

#include <QtTest>

class TestSpring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void constantsOfTheStandardSpring() {
        const Spring s = Spring::standard();
        QVERIFY(qAbs(s.stiffness() - 157.91367041742973) < 1e-9);
        QVERIFY(qAbs(s.damping() - 25.132741228718345) < 1e-9);
        // The inputs fit stiffness (2π/response)² and damping 4π·fraction/response with response
        // 0.2 and fraction 1: (10π)² ≈ 986.96 and 20π ≈ 62.83.
        const Spring back = Spring::fromStiffness(986.9604401089358, 62.83185307179586);
        QVERIFY(qAbs(back.response - 0.2) < 1e-9);
        QVERIFY(qAbs(back.dampingFraction - 1.0) < 1e-9);
    }

    void shapeOfTheMotion_data() {
        QTest::addColumn<double>("damping");
        QTest::addColumn<bool>("overshoots");
        QTest::newRow("critical") << 1.0 << false;
        QTest::newRow("under") << 0.5 << true;
        QTest::newRow("over") << 1.5 << false;
    }

    void shapeOfTheMotion() {
        QFETCH(double, damping);
        QFETCH(bool, overshoots);
        const Spring s{0.3, damping};
        QCOMPARE(s.value(0), 0.0);
        double peak = 0, previous = 0;
        bool monotone = true;
        // Samples every millisecond up to 3 s. A peak above 1.001 counts as overshoot, and the
        // monotone check allows dips of up to 1e-12 from rounding.
        for (double t = 0.001; t < 3; t += 0.001) {
            const double v = s.value(t);
            peak = std::max(peak, v);
            monotone = monotone && v >= previous - 1e-12;
            previous = v;
        }
        QVERIFY(qAbs(previous - 1) < 1e-3);
        QCOMPARE(peak > 1.001, overshoots);
        QCOMPARE(monotone, !overshoots);
        QVERIFY(s.settlingTime() > 0 && s.settlingTime() < 3);
        QVERIFY(qAbs(s.value(s.settlingTime()) - 1) <= 1e-3);
    }

    void animationReachesItsTargetAndRetargets() {
        QObject owner;
        double seen = 0;
        // With animations off, the helper returns null and the callback gets the target value at
        // once.
        setSpringAnimationsEnabled(false);
        QCOMPARE(animateSpring(&owner, "x", 0, 5, {0.1, 1}, [&](double v) { seen = v; }), nullptr);
        QCOMPARE(seen, 5.0);
        setSpringAnimationsEnabled(true);

        auto* first = animateSpring(&owner, "x", 5, 10, {0.1, 1}, [&](double v) { seen = v; });
        QVERIFY(first);
        QPointer<SpringAnimation> watch(first);
        // Starting from the value seen so far, a second call for the same owner and name must stop
        // the first animation and delete it.
        auto* second = animateSpring(&owner, "x", seen, 2, {0.1, 1}, [&](double v) { seen = v; });
        QVERIFY(second);
        QTRY_VERIFY(!watch); // the first stopped and went away
        QTRY_COMPARE(seen, 2.0);
    }
};

QTEST_GUILESS_MAIN(TestSpring)
#include "tst_platform_spring.moc"
