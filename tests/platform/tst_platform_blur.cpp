#include "platform/GaussianBlur.h"

#include <QtTest>
#include <algorithm>
#include <cmath>

using GaussianBlur::Edges;

Q_DECLARE_METATYPE(QList<GaussianBlur::Hidden>)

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
        const int size = int(sigma * 10) | 1;
        QImage impulse(size, size, QImage::Format_ARGB32_Premultiplied);
        impulse.fill(Qt::transparent);
        constexpr int side = 11; // a discrete square of 11 has variance (121 - 1) / 12 = 10
        for (int y = -side / 2; y <= side / 2; ++y)
            for (int x = -side / 2; x <= side / 2; ++x)
                impulse.setPixel(size / 2 + x, size / 2 + y, 0xffffffff);
        const QImage out = GaussianBlur::blur(impulse, sigma, Edges::transparent);

        double total = 0, varX = 0, varY = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double a = qAlpha(out.pixel(x, y));
                total += a;
                varX += a * (x - size / 2) * (x - size / 2);
                varY += a * (y - size / 2) * (y - size / 2);
            }
        QVERIFY2(qAbs(total - 255 * side * side) < 255 * side * side * 0.05,
                 qPrintable(QString::number(total)));
        const double spreadX = std::sqrt(varX / total - 10);
        const double spreadY = std::sqrt(varY / total - 10);
        QVERIFY2(qAbs(spreadX - sigma) < sigma * 0.1, qPrintable(QString::number(spreadX)));
        QVERIFY2(qAbs(spreadY - sigma) < sigma * 0.1, qPrintable(QString::number(spreadY)));
    }

    void edgesModes() {
        QImage flat(120, 80, QImage::Format_ARGB32_Premultiplied);
        flat.fill(qRgb(200, 40, 10));

        const QImage opaque = GaussianBlur::blur(flat, 10, Edges::opaque);
        for (QPoint p : {QPoint(0, 0), QPoint(119, 79), QPoint(60, 40), QPoint(0, 40)})
            QCOMPARE(opaque.pixel(p), qRgb(200, 40, 10));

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

        GaussianBlur::clearCache();
        const QImage first = GaussianBlur::cachedBlur(flat, 4, Edges::opaque);
        const QImage again = GaussianBlur::cachedBlur(flat, 4, Edges::opaque);
        QCOMPARE(again.cacheKey(), first.cacheKey());
        QCOMPARE(first, GaussianBlur::blur(flat, 4, Edges::opaque));
        QVERIFY(GaussianBlur::cachedBlur(flat, 5, Edges::opaque).cacheKey() != first.cacheKey());
    }

    void redactedDependsOnlyOnPixelsOutside_data() {
        QTest::addColumn<QColor>("surround");
        QTest::addColumn<bool>("striped");
        QTest::addColumn<QList<GaussianBlur::Hidden>>("hidden");
        const QColor blue(30, 140, 200);
        QTest::newRow("one area") << blue << false
                                  << QList<GaussianBlur::Hidden>{{QRect(40, 30, 60, 40), 8}};
        QTest::newRow("overlapping areas, the weaker drawn after")
            << blue << false
            << QList<GaussianBlur::Hidden>{{QRect(50, 40, 70, 50), 12}, {QRect(20, 20, 60, 40), 6}};
        QTest::newRow("past the corner")
            << blue << false << QList<GaussianBlur::Hidden>{{QRect(-20, -10, 60, 50), 8}};
        QTest::newRow("half transparent surround")
            << QColor(200, 100, 0, 128) << false
            << QList<GaussianBlur::Hidden>{{QRect(40, 30, 60, 40), 8}};
        QTest::newRow("transparent surround")
            << QColor(Qt::transparent) << false
            << QList<GaussianBlur::Hidden>{{QRect(40, 30, 60, 40), 8}};
        QTest::newRow("striped surround, strong blur")
            << blue << true << QList<GaussianBlur::Hidden>{{QRect(30, 20, 90, 70), 30}};
    }

    // What a hidden rectangle shows is made from the pixels outside every rectangle only:
    // two pictures that differ only under them redact to the same pixels. Outside them the
    // picture is untouched, and a plain surround gives a plain patch of its colour and alpha.
    void redactedDependsOnlyOnPixelsOutside() {
        QFETCH(QColor, surround);
        QFETCH(bool, striped);
        QFETCH(QList<GaussianBlur::Hidden>, hidden);
        QImage base(160, 120, QImage::Format_ARGB32_Premultiplied);
        base.fill(surround);
        if (striped)
            for (int y = 0; y < base.height(); y += 6)
                for (int x = 0; x < base.width(); ++x)
                    base.setPixel(x, y, qRgb(250, 250, 40));
        const auto secret = [&](bool inverted) {
            QImage image = base.copy();
            for (const GaussianBlur::Hidden& h : hidden)
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (h.pixels.contains(x, y))
                            image.setPixel(x, y,
                                           ((x / 3 + y / 3) % 2 == 0) != inverted ? 0xff000000
                                                                                  : 0xffffffff);
            return image;
        };
        const QImage one = GaussianBlur::redacted(secret(false), hidden);
        const QImage other = GaussianBlur::redacted(secret(true), hidden);
        QCOMPARE(one, other);

        const QRgb plain = base.pixel(0, 1);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x) {
                const bool under = std::any_of(hidden.begin(), hidden.end(), [&](const auto& h) {
                    return h.pixels.contains(x, y);
                });
                const QRgb p = one.pixel(x, y);
                if (!under) {
                    QCOMPARE(p, base.pixel(x, y));
                } else if (!striped) {
                    for (int shift : {0, 8, 16, 24})
                        QVERIFY2(
                            std::abs(int((p >> shift) & 0xff) - int((plain >> shift) & 0xff)) <= 1,
                            qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(p, 8, 16)));
                }
            }
    }
};

QTEST_GUILESS_MAIN(TestBlur)
#include "tst_platform_blur.moc"
