// The size in points a window needs for its painters to reach every pixel it must cover (a
// capture's mask over its monitor), and the shortest side whose last pixel they reach (a window
// of fixed size), at factors Qt paints with exactly and at factors it does not; and what a
// see-through window must repaint after a part of it so that no pixel is left cleared and
// unpainted, over every factor a user may run: QT_SCALE_FACTOR from 1 to 3 in steps of 0.05 and
// 1.302, and every Xft.dpi from 96 to 288.
#include "shared/WindowPixelRules.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Every factor a user gets: Xft.dpi 96 to 288 (the factor is the dpi over 96), QT_SCALE_FACTOR
// 1.0 to 3.0 in steps of 0.05 as its text reads, and 1.302.
QList<double> everyFactor() {
    QList<double> factors;
    for (int dpi = 96; dpi <= 288; ++dpi)
        factors.append(dpi / 96.0);
    for (int step = 0; step <= 40; ++step)
        factors.append(QByteArray::number(1.0 + step * 0.05, 'f', 2).toDouble());
    factors.append(1.302);
    return factors;
}

// Whether a window side of `points` at `factor` has its last pixel painted: the X window has
// qRound(points * factor) pixels, and the side is filled as a widget's background is, on a
// device whose factor is `factor`, as the window's backing store is.
bool lastPixelPainted(int points, double factor) {
    QImage pixels(qRound(points * factor), 1, QImage::Format_ARGB32_Premultiplied);
    pixels.setDevicePixelRatio(factor);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.fillRect(QRect(0, 0, points, 1), Qt::white);
    painter.end();
    return qAlpha(pixels.pixel(pixels.width() - 1, 0)) == 255;
}

// Whether a window manager that keeps a window to the size steps Qt asks of it (openbox does)
// leaves a side of `points` at `factor` as it is. Qt's size hints ask for steps of one point,
// qRound(factor) pixels, from a base size of -1 point, qRound(-factor) pixels; the window
// manager puts a size between steps on the step below.
bool keptByWindowManager(int points, double factor) {
    const int asked = qRound(points * factor);
    const int step = qRound(factor), base = qRound(-factor);
    const int kept = base + (asked - base) / step * step;
    return kept == asked;
}

QString describe(const QRegion& region) {
    const QRect r = region.boundingRect();
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWindowPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizeOverPixelsReachesTheirLastRowAndColumn_data();
    void sizeOverPixelsReachesTheirLastRowAndColumn();
    void paintedLengthIsTheShortestWhollyPainted();
    void repaintBetweenExactEdgesPaintsAllItClears();
    void completingRepaintLeavesNoPixelClearedAndUnpainted();
};

void TestWindowPixels::sizeOverPixelsReachesTheirLastRowAndColumn_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("points");
    // Factors Qt paints with as they are: the monitor's size in points, as Qt rounds it.
    QTest::newRow("1") << 1.0 << QSize(1280, 800);
    QTest::newRow("1.25") << 1.25 << QSize(1024, 640);
    QTest::newRow("1.5") << 1.5 << QSize(853, 533);
    QTest::newRow("2") << 2.0 << QSize(640, 400);
    // 800 pixels are 615.38 points at 1.3, and 615 points reach 799 rows as Qt paints them.
    QTest::newRow("1.3") << 1.3 << QSize(985, 616);
    QTest::newRow("1.302") << 1.302 << QSize(983, 615);
    QTest::newRow("Xft.dpi 125") << 125.0 / 96 << QSize(983, 615);
}

void TestWindowPixels::sizeOverPixelsReachesTheirLastRowAndColumn() {
    QFETCH(double, factor);
    QFETCH(QSize, points);
    QCOMPARE(paintedSizeOver(QSize(1280, 800), factor), points);
}

// A fixed side (the settings window's 600 points) and any other the app sizes, at every factor:
// the length chosen has its last pixel painted and is one the window manager keeps, and no
// shorter length from the one asked for is both. Lengths whose last pixel Qt leaves unpainted
// exist at most factors a user runs (600 points at Xft.dpi 110 and 130), so the table finds
// them rather than trusting samples.
void TestWindowPixels::paintedLengthIsTheShortestWhollyPainted() {
    int moved = 0;
    for (double factor : everyFactor())
        for (int points = 200; points <= 800; ++points) {
            const int length = paintedLength(points, factor);
            const auto fits = [factor](int side) {
                return lastPixelPainted(side, factor) && keptByWindowManager(side, factor);
            };
            if (!fits(length))
                QFAIL(qPrintable(QStringLiteral("%1 points at %2: %3 points leave a pixel "
                                                "unpainted")
                                     .arg(points)
                                     .arg(factor, 0, 'g', 10)
                                     .arg(length)));
            for (int shorter = points; shorter < length; ++shorter)
                if (fits(shorter))
                    QFAIL(qPrintable(QStringLiteral("%1 points at %2: %3 points are painted "
                                                    "whole, %4 chosen")
                                         .arg(points)
                                         .arg(factor, 0, 'g', 10)
                                         .arg(shorter)
                                         .arg(length)));
            // A menu, placed by the app alone, needs its last pixel painted only.
            const int own = paintedLength(points, factor, false);
            QVERIFY(lastPixelPainted(own, factor));
            for (int shorter = points; shorter < own; ++shorter)
                QVERIFY(!lastPixelPainted(shorter, factor));
            if (length != points) ++moved;
        }
    // The table holds the lengths it is about.
    QVERIFY(moved > 0);
    QCOMPARE(paintedLength(600, 110 / 96.0), 601);
    QCOMPARE(paintedWindowSize(QSize(600, 600), 130 / 96.0), QSize(601, 601));
    // The settings window's 225 points at 1.8: 405 pixels, which the window manager cuts to 404.
    QCOMPARE(paintedLength(225, 1.8), 228);
}

// Whichever exact edges a repaint begins and ends on, near the window's corner and far from it,
// it paints exactly the pixels it clears.
void TestWindowPixels::repaintBetweenExactEdgesPaintsAllItClears() {
    for (const double factor : everyFactor()) {
        for (const int base : {0, 2400}) {
            QList<int> edges;
            for (int edge = base; edge < base + 40; ++edge)
                if (exactEdge(edge, factor)) edges << edge;
            QVERIFY2(edges.size() >= 2, qPrintable(QString::number(factor)));
            for (const int a : edges)
                for (const int b : edges) {
                    if (b <= a) continue;
                    const QRegion part(QRect(a, a, b - a, b - a));
                    const QRegion left = clearedPixels(part, factor) - reachedPixels(part, factor);
                    if (!left.isEmpty())
                        QFAIL(qPrintable(QStringLiteral("at %1, points %2 to %3 leave %4")
                                             .arg(factor)
                                             .arg(a)
                                             .arg(b)
                                             .arg(describe(left))));
                }
        }
    }
}

// After any part of a window is repainted, what `completingRepaint` gives repaints every pixel
// the part left cleared and unpainted (or painted over what was not cleared), leaves none
// itself, and lies beside the part, not over the window; at a factor Qt paints with as it is
// there is nothing to add.
void TestWindowPixels::completingRepaintLeavesNoPixelClearedAndUnpainted() {
    QList<QRegion> parts;
    for (int x = 0; x < 12; ++x)
        for (int size = 1; size <= 4; ++size)
            parts << QRegion(40 + x, 30 + 2 * x, size, size + 1);
    QRegion rows, columns;
    for (int k = 0; k < 20; k += 3) {
        rows += QRect(0, 10 + k, 200, 1);
        columns += QRect(10 + k, 0, 1, 150);
    }
    parts << rows << columns << (QRegion(15, 25, 33, 17) + QRegion(31, 35, 29, 22));
    for (const double factor : everyFactor()) {
        const QRect window(QPoint(0, 0), paintedWindowSize(QSize(200, 150), factor));
        const QRegion whole = reachedPixels(window, factor);
        // The strips reach no further than the nearest exact edge.
        int longestRun = 0;
        for (int edge = 0, run = 0; edge <= window.width(); ++edge) {
            run = exactEdge(edge, factor) ? 0 : run + 1;
            longestRun = std::max(longestRun, run);
        }
        for (const QRegion& part : parts) {
            const QRegion rest = completingRepaint(part, window, factor);
            const QString where = QStringLiteral("at %1 after %2").arg(factor).arg(describe(part));
            const QRegion leftByPart =
                (clearedPixels(part, factor) ^ reachedPixels(part, factor)) & whole;
            if (leftByPart.isEmpty()) {
                QVERIFY2(rest.isEmpty(), qPrintable(where + " repaints " + describe(rest)));
                continue;
            }
            const QRegion stillLeft = leftByPart - reachedPixels(rest, factor);
            QVERIFY2(stillLeft.isEmpty(), qPrintable(where + " left " + describe(stillLeft)));
            const QRegion leftByRest =
                (clearedPixels(rest, factor) ^ reachedPixels(rest, factor)) & whole;
            QVERIFY2(leftByRest.isEmpty(),
                     qPrintable(where + ", the repaint after it left " + describe(leftByRest)));
            const int reach = longestRun + 1;
            const QRect near = part.boundingRect().adjusted(-reach, -reach, reach, reach) & window;
            QVERIFY2((rest - near).isEmpty(), qPrintable(where + " repaints " + describe(rest)));
        }
    }
}

QTEST_GUILESS_MAIN(TestWindowPixels)
#include "tst_shared_window_pixels.moc"
