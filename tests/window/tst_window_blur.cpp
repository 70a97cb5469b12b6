/*
 * Tests GaussianBlur on made-up images. It checks that an opaque square spreads by the requested
 * sigma while its total alpha is kept. It checks how the opaque and transparent edge modes treat
 * the area beyond the image, and that sigma 0 returns the image unchanged. It also checks that
 * cachedBlur gives back the same image data for a repeated request and a different image when
 * sigma changes.
 */
#include "platform/GaussianBlur.h"

#include <QtTest>
#include <cmath>

using GaussianBlur::Edges;

class TestBlur : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spreadMatchesSigma_data() {
        QTest::addColumn<double>("sigma");
        QTest::newRow("3") << 3.0;
        QTest::newRow("10") << 10.0;
        QTest::newRow("24") << 24.0;
    }

    // An opaque square spreads by a bell of variance sigma squared (added to the square's
    // own), and no coverage is lost or gained.
    void spreadMatchesSigma() {
        QFETCH(double, sigma);
        // The size is odd, so there is an exact centre pixel, and it leaves about five sigma on
        // each side so the tails are not cut off. For example, sigma 3 gives 30 | 1 = 31 with its
        // centre at 15.
        const int size = int(sigma * 10) | 1;
        QImage impulse(size, size, QImage::Format_ARGB32_Premultiplied);
        impulse.fill(Qt::transparent);
        constexpr int side = 11; // a discrete square of 11 has variance (121 - 1) / 12 = 10
        for (int y = -side / 2; y <= side / 2; ++y)
            for (int x = -side / 2; x <= side / 2; ++x)
                impulse.setPixel(size / 2 + x, size / 2 + y, 0xffffffff);
        const QImage out = GaussianBlur::blur(impulse, sigma, Edges::transparent);

        // The alpha-weighted second moments are taken about the centre pixel size / 2.
        double total = 0, varX = 0, varY = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double a = qAlpha(out.pixel(x, y));
                total += a;
                varX += a * (x - size / 2) * (x - size / 2);
                varY += a * (y - size / 2) * (y - size / 2);
            }
        // The total alpha must stay within 5% of 121 opaque pixels times 255, which is 30855.
        QVERIFY2(qAbs(total - 255 * side * side) < 255 * side * side * 0.05,
                 qPrintable(QString::number(total)));
        // The square's own variance of 10 is taken away, leaving the blur's. For sigma 10, varX /
        // total should be near 110, giving sqrt(100) = 10.
        const double spreadX = std::sqrt(varX / total - 10);
        const double spreadY = std::sqrt(varY / total - 10);
        QVERIFY2(qAbs(spreadX - sigma) < sigma * 0.1, qPrintable(QString::number(spreadX)));
        QVERIFY2(qAbs(spreadY - sigma) < sigma * 0.1, qPrintable(QString::number(spreadY)));
    }

    void edgesModes() {
        QImage flat(120, 80, QImage::Format_ARGB32_Premultiplied);
        flat.fill(qRgb(200, 40, 10));

        // With opaque edges, a flat colour comes back exactly, even at the corners and at the
        // middle of an edge.
        const QImage opaque = GaussianBlur::blur(flat, 10, Edges::opaque);
        for (QPoint p : {QPoint(0, 0), QPoint(119, 79), QPoint(60, 40), QPoint(0, 40)})
            QCOMPARE(opaque.pixel(p), qRgb(200, 40, 10));

        // The centre pixel is 40 pixels, or four sigma, from the nearest edge, so it stays fully
        // opaque. The left-edge midpoint sees about half nothing, which keeps it under 160.
        const QImage faded = GaussianBlur::blur(flat, 10, Edges::transparent);
        QCOMPARE(qAlpha(faded.pixel(60, 40)), 255);
        QVERIFY(qAlpha(faded.pixel(0, 0)) < 100); // a corner sees three quarters of nothing
        QVERIFY(qAlpha(faded.pixel(0, 40)) < 160);
    }

    void zeroSigmaAndCache() {
        QImage flat(30, 20, QImage::Format_ARGB32_Premultiplied);
        flat.fill(qRgb(1, 2, 3));
        flat.setPixel(5, 5, qRgb(250, 250, 250));
        QCOMPARE(GaussianBlur::blur(flat, 0, Edges::opaque), flat);

        // The cache is cleared first, so the first request below must compute the blur.
        GaussianBlur::clearCache();
        const QImage first = GaussianBlur::cachedBlur(flat, 4, Edges::opaque);
        const QImage again = GaussianBlur::cachedBlur(flat, 4, Edges::opaque);
        // An equal cacheKey means the second call returned the same image data rather than a new
        // blur.
        QCOMPARE(again.cacheKey(), first.cacheKey());
        QCOMPARE(first, GaussianBlur::blur(flat, 4, Edges::opaque));
        // A different sigma must not be served from the cached entry.
        QVERIFY(GaussianBlur::cachedBlur(flat, 5, Edges::opaque).cacheKey() != first.cacheKey());
    }
};

QTEST_GUILESS_MAIN(TestBlur)
#include "tst_window_blur.moc"
