/*
 * Tests for GaussianBlur and its soft shapes, run on plain images with no window system. Plain
 * blurs are checked by their numbers: how far an opaque square spreads and how much it loses, the
 * two edge modes, sigma zero, and the cache. Redaction is checked by filling the hidden areas two
 * opposite ways and requiring the same output. Soft shapes, built by roundedShape, are compared
 * with a full-resolution fill blurred by hand, then redrawn in bands of rows. Last, DrawingInputs
 * must report the shape's bitmap as missing once per drawing, at one size for any shape length.
 */
#include "platform/DrawingInputs.h"
#include "platform/GaussianBlur.h"

#include <QPainter>
#include <QtTest>
#include <algorithm>
#include <cmath>

using GaussianBlur::Edges;

// Lets the data rows and QFETCH carry a list of Hidden areas as one test column.
Q_DECLARE_METATYPE(QList<GaussianBlur::Hidden>)

namespace {

// A rounded rectangle with a radius at each corner (top left, top right, bottom right, bottom
// left), cut off above `cutAt` as a frame's shadow is, and where its outline bends.
GaussianBlur::SoftShape roundedShape(QSizeF size, std::array<double, 4> r, double sigma,
                                     double cutAt = 0) {
    const QRectF rect(QPointF(0, 0), size);
    const double w = size.width(), h = size.height();
    // The outline runs clockwise from the end of the top-left corner; each arcTo begins where the
    // previous straight side ended, and a negative sweep turns clockwise on screen.
    QPainterPath path(QPointF(r[0], 0));
    path.lineTo(w - r[1], 0);
    path.arcTo(QRectF(w - 2 * r[1], 0, 2 * r[1], 2 * r[1]), 90, -90);
    path.lineTo(w, h - r[2]);
    path.arcTo(QRectF(w - 2 * r[2], h - 2 * r[2], 2 * r[2], 2 * r[2]), 0, -90);
    path.lineTo(r[3], h);
    path.arcTo(QRectF(0, h - 2 * r[3], 2 * r[3], 2 * r[3]), 270, -90);
    path.lineTo(0, r[0]);
    path.arcTo(QRectF(0, 0, 2 * r[0], 2 * r[0]), 180, -90);
    path.closeSubpath();
    // Keeps only the part from y = cutAt downwards; with cutAt 0 the whole outline stays.
    if (cutAt > 0) {
        QPainterPath below;
        below.addRect(rect.adjusted(0, cutAt, 0, 0));
        path = path.intersected(below);
    }
    GaussianBlur::SoftShape shape;
    shape.size = size;
    shape.path = path;
    shape.color = QColor(0, 0, 0, 153);
    shape.sigma = sigma;
    // Each margin is the largest radius touching that side, and the top also counts the cut. For
    // radii {0, 40, 5, 60} and cutAt 70 this gives left 60, top 70, right 40 and bottom 60.
    shape.bends = QMarginsF(std::max(r[0], r[3]), std::max({r[0], r[1], cutAt}),
                            std::max(r[1], r[2]), std::max(r[2], r[3]));
    return shape;
}

// Largest absolute difference over the alpha, red, green and blue bytes. For example, 0xff102030
// against 0xff10202a gives 6.
int worstChannel(QRgb a, QRgb b) {
    int worst = 0;
    for (const int shift : {24, 16, 8, 0})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return worst;
}

} // namespace

class TestBlur : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sigma values from sharp to wide, so both small and large kernels are measured.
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
        // The OR with 1 makes the side odd, so one pixel is the exact centre. Sigma 3 gives 31
        // with its centre at 15; sigma 24 gives 241.
        const int size = int(sigma * 10) | 1;
        QImage impulse(size, size, QImage::Format_ARGB32_Premultiplied);
        impulse.fill(Qt::transparent);
        constexpr int side = 11; // a discrete square of 11 has variance (121 - 1) / 12 = 10
        for (int y = -side / 2; y <= side / 2; ++y)
            for (int x = -side / 2; x <= side / 2; ++x)
                impulse.setPixel(size / 2 + x, size / 2 + y, 0xffffffff);
        // Transparent edges let coverage fall off the image, so any loss would show in the total.
        const QImage out = GaussianBlur::blur(impulse, sigma, Edges::transparent);

        // Alpha-weighted second moments about the centre, taken along each axis.
        double total = 0, varX = 0, varY = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double a = qAlpha(out.pixel(x, y));
                total += a;
                varX += a * (x - size / 2) * (x - size / 2);
                varY += a * (y - size / 2) * (y - size / 2);
            }
        // The blur must keep the square's coverage, 255 × 121 = 30855, to within 5%.
        QVERIFY2(qAbs(total - 255 * side * side) < 255 * side * side * 0.05,
                 qPrintable(QString::number(total)));
        // The variances of the square and the blur add, so subtracting the square's 10 leaves
        // sigma squared. The root must then come within 10% of sigma.
        const double spreadX = std::sqrt(varX / total - 10);
        const double spreadY = std::sqrt(varY / total - 10);
        QVERIFY2(qAbs(spreadX - sigma) < sigma * 0.1, qPrintable(QString::number(spreadX)));
        QVERIFY2(qAbs(spreadY - sigma) < sigma * 0.1, qPrintable(QString::number(spreadY)));
    }

    // A flat colour shows what each edge mode assumes lies beyond the image.
    void edgesModes() {
        QImage flat(120, 80, QImage::Format_ARGB32_Premultiplied);
        flat.fill(qRgb(200, 40, 10));

        // With opaque edges a flat image stays exactly flat, corners included.
        const QImage opaque = GaussianBlur::blur(flat, 10, Edges::opaque);
        for (QPoint p : {QPoint(0, 0), QPoint(119, 79), QPoint(60, 40), QPoint(0, 40)})
            QCOMPARE(opaque.pixel(p), qRgb(200, 40, 10));

        // The centre is 40 points from the nearest side, four sigmas, so it keeps full alpha.
        const QImage faded = GaussianBlur::blur(flat, 10, Edges::transparent);
        QCOMPARE(qAlpha(faded.pixel(60, 40)), 255);
        QVERIFY(qAlpha(faded.pixel(0, 0)) < 100); // a corner sees three quarters of nothing
        // The middle of an edge sees about half nothing, which puts it near 128.
        QVERIFY(qAlpha(faded.pixel(0, 40)) < 160);
    }

    // Sigma 0 must hand the image back unchanged.
    void zeroSigmaAndCache() {
        QImage flat(30, 20, QImage::Format_ARGB32_Premultiplied);
        flat.fill(qRgb(1, 2, 3));
        flat.setPixel(5, 5, qRgb(250, 250, 250));
        QCOMPARE(GaussianBlur::blur(flat, 0, Edges::opaque), flat);

        // Emptying the cache first makes the next call compute the blur instead of finding an old
        // result.
        GaussianBlur::clearCache();
        const QImage first = GaussianBlur::cachedBlur(flat, 4, Edges::opaque);
        const QImage again = GaussianBlur::cachedBlur(flat, 4, Edges::opaque);
        // An equal cacheKey shows the second call returned the stored image itself, not a fresh
        // one.
        QCOMPARE(again.cacheKey(), first.cacheKey());
        QCOMPARE(first, GaussianBlur::blur(flat, 4, Edges::opaque));
        // Sigma is part of the cache key, so sigma 5 gets its own entry.
        QVERIFY(GaussianBlur::cachedBlur(flat, 5, Edges::opaque).cacheKey() != first.cacheKey());
    }

    // The areas are varied: overlapping ones, one hanging off the image, see-through and striped
    // surrounds.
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
        // This rectangle starts outside the top-left corner; only its part inside the image is
        // hidden.
        QTest::newRow("past the corner")
            << blue << false << QList<GaussianBlur::Hidden>{{QRect(-20, -10, 60, 50), 8}};
        QTest::newRow("half transparent surround")
            << QColor(200, 100, 0, 128) << false
            << QList<GaussianBlur::Hidden>{{QRect(40, 30, 60, 40), 8}};
        QTest::newRow("transparent surround")
            << QColor(Qt::transparent) << false
            << QList<GaussianBlur::Hidden>{{QRect(40, 30, 60, 40), 8}};
        // Yellow rows every 6 pixels give the blur detail to carry. The plain-patch check below is
        // skipped for this row.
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
        // Fills every hidden pixel with a 3-pixel checkerboard; inverted swaps black and white, so
        // the two secrets differ at each hidden pixel.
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
        // Equal results show that nothing under the rectangles reaches the output.
        QCOMPARE(one, other);

        // Row 1 misses the stripe drawn on row 0, so this pixel holds the surround colour.
        const QRgb plain = base.pixel(0, 1);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x) {
                const bool under = std::any_of(hidden.begin(), hidden.end(), [&](const auto& h) {
                    return h.pixels.contains(x, y);
                });
                const QRgb p = one.pixel(x, y);
                // Pixels outside every rectangle must match the base exactly.
                if (!under) {
                    QCOMPARE(p, base.pixel(x, y));
                } else if (!striped) {
                    // Under a rectangle with a plain surround, each channel stays within one level
                    // of that colour.
                    for (int shift : {0, 8, 16, 24})
                        QVERIFY2(
                            std::abs(int((p >> shift) & 0xff) - int((plain >> shift) & 0xff)) <= 1,
                            qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(p, 8, 16)));
                }
            }
    }

    // Sizes, radii, cuts, sigmas and fractional scales and offsets are chosen so rounding and band
    // seams would show.
    void softShapeIsTheShapeBlurred_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<double>>("radii");
        QTest::addColumn<double>("cutAt");
        QTest::addColumn<double>("sigma");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("card") << QSizeF(300, 200) << QList<double>{18, 18, 18, 18} << 0.0 << 6.0
                              << 1.0 << QPointF(40, 40);
        QTest::newRow("wide frame, cut off above")
            << QSizeF(2000, 150) << QList<double>{30, 30, 30, 30} << 10.0 << 12.0 << 0.61
            << QPointF(40.5, 40.5);
        QTest::newRow("tall card, sharp shadow") << QSizeF(200, 3000) << QList<double>{8, 8, 8, 8}
                                                 << 0.0 << 3.0 << 2.0 << QPointF(20.25, 30.75);
        QTest::newRow("too small for a straight side")
            << QSizeF(40, 30) << QList<double>{10, 10, 10, 10} << 0.0 << 10.0 << 1.5
            << QPointF(33, 33);
        QTest::newRow("square corners, half a point in")
            << QSizeF(500, 500) << QList<double>{0, 0, 0, 0} << 0.0 << 24.0 << 3.0
            << QPointF(80.5, 80.5);
        QTest::newRow("every corner its own, cut below them")
            << QSizeF(800, 400) << QList<double>{0, 40, 5, 60} << 70.0 << 8.0 << 1.37
            << QPointF(30.3, 31.7);
    }

    // A soft shape is drawn from a small bitmap however large the shape is, yet it is the shape
    // blurred: the same as the shape filled at the device's resolution and blurred there
    // (within the few levels the coarser bitmap and its smooth scaling change), at its corners
    // and along every side; and drawn in bands of rows, each on a device of its own, it gives
    // the pixels it gives drawn once.
    void softShapeIsTheShapeBlurred() {
        QFETCH(QSizeF, size);
        QFETCH(QList<double>, radii);
        QFETCH(double, cutAt);
        QFETCH(double, sigma);
        QFETCH(double, scale);
        QFETCH(QPointF, at);
        const GaussianBlur::SoftShape shape =
            roundedShape(size, {radii[0], radii[1], radii[2], radii[3]}, sigma, cutAt);
        // The shape sits `at` in from every side. The card row gives 380 × 280 points, which at
        // scale 1 are 380 × 280 pixels.
        const QSizeF points(size.width() + 2 * at.x(), size.height() + 2 * at.y());
        const QSize pixels = (points * scale).toSize();

        // Reference image: the path filled at device resolution, then blurred with sigma × scale,
        // because sigma is in points.
        QImage truth(pixels, QImage::Format_ARGB32_Premultiplied);
        truth.fill(Qt::transparent);
        {
            QPainter p(&truth);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.fillPath(shape.path.translated(at), shape.color);
        }
        truth = GaussianBlur::blur(truth, sigma * scale, Edges::transparent);

        // Clearing the cache makes the shape's bitmap be built fresh for this row.
        GaussianBlur::clearCache();
        const auto draw = [&](QImage& into, int top) {
            into.fill(Qt::transparent);
            QPainter p(&into);
            // The shift is applied before scaling, so it is in device pixels. A band starting at
            // row `top` therefore shows that row of the full picture at its own row 0.
            p.translate(0, -top);
            p.scale(scale, scale);
            GaussianBlur::paintSoftShape(p, at, shape);
        };
        QImage once(pixels, QImage::Format_ARGB32_Premultiplied);
        draw(once, 0);

        int worst = 0;
        QPoint where;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (const int d = worstChannel(once.pixel(x, y), truth.pixel(x, y)); d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
        // Stops the comparison from passing on two empty images.
        QVERIFY(truth.pixel(pixels.width() / 2, pixels.height() / 2) != 0);
        QVERIFY2(worst <= 4, qPrintable(QStringLiteral("%1 levels off at (%2, %3)")
                                            .arg(worst)
                                            .arg(where.x())
                                            .arg(where.y())));

        // 37 divides no height in the data, so the last band is short. For the card's 280 rows the
        // bands start at 0, 37, …, 259, and the last has 21 rows.
        constexpr int band = 37;
        for (int top = 0; top < pixels.height(); top += band) {
            QImage rows(pixels.width(), std::min(band, pixels.height() - top), once.format());
            draw(rows, top);
            for (int y = 0; y < rows.height(); ++y)
                for (int x = 0; x < rows.width(); ++x)
                    if (worstChannel(rows.pixel(x, y), once.pixel(x, top + y)) > 1)
                        QFAIL(qPrintable(QStringLiteral("band at row %1 differs at (%2, %3)")
                                             .arg(top)
                                             .arg(x)
                                             .arg(top + y)));
        }
    }

    // What a soft shape is drawn from is one small bitmap, the same for a shape a hundred times
    // longer, asked of the drawing's inputs: a picture drawn in bands makes it once for all of
    // them, on whatever thread the drawing makes its inputs.
    void softShapeIsMadeOncePerDrawingWhateverItsSize() {
        // Sizes of the bitmap made for each shape length; they are compared at the end.
        QList<QSize> made;
        for (const double length : {1000.0, 100000.0}) {
            const GaussianBlur::SoftShape shape =
                roundedShape(QSizeF(length, length / 2), {12, 12, 12, 12}, 12, 10);
            DrawingInputs inputs;
            // While the scope lives, paintSoftShape's requests land in `inputs`, as the
            // takeMissing calls below show.
            const DrawingInputs::Scope scope(&inputs);
            const auto drawBand = [&](int top) {
                QImage band(600, 8, QImage::Format_ARGB32_Premultiplied);
                band.fill(Qt::transparent);
                QPainter p(&band);
                p.translate(0, -top);
                GaussianBlur::paintSoftShape(p, QPointF(40, 40), shape);
            };
            // The first band reports exactly one missing input. It is made here and kept under its
            // key, as the drawing's own inputs thread would do.
            inputs.gather();
            drawBand(0);
            const QList<DrawingInputs::Missing> missing = inputs.takeMissing();
            QCOMPARE(missing.size(), 1);
            const QImage image = missing[0].make();
            QVERIFY(!image.isNull());
            made << image.size();
            inputs.keep(missing[0].key, image);
            // Later bands, at a quarter and at half the length (250 and 500 for length 1000), find
            // the bitmap kept, so nothing is missing.
            for (const int top : {int(length / 4), int(length / 2)}) {
                inputs.gather();
                drawBand(top);
                QVERIFY(inputs.takeMissing().isEmpty());
            }
        }
        // A shape 100 times longer needs a bitmap of the same size.
        QCOMPARE(made[1], made[0]);
    }
};

// Runs the tests under a QCoreApplication, which needs no window system.
QTEST_GUILESS_MAIN(TestBlur)
#include "tst_platform_blur.moc"
