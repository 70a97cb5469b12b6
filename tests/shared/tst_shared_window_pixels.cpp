// The size in points a window needs for its painters to reach every pixel it must cover (a
// capture's mask over its monitor), at factors Qt paints with exactly and at factors it does not.
#include "shared/WindowPixels.h"

#include <QtTest>

class TestWindowPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizeOverPixelsReachesTheirLastRowAndColumn_data();
    void sizeOverPixelsReachesTheirLastRowAndColumn();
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

QTEST_GUILESS_MAIN(TestWindowPixels)
#include "tst_shared_window_pixels.moc"
