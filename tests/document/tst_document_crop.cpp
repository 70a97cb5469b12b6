/*
 * Checks how a palette context crops its source: a rectangle in points is turned into a pixel cut
 * of the source bitmap, and a confirmed crop replaces the source in one undoable step. `cut` calls
 * `cropSourceImage`, which returns the scale, an optional image and the cut's origin in points
 * without changing the source. `confirmCrop` swaps in the cropped source, keeps the original in
 * the image manager, ends cropping mode and moves shapes so they stay over the same content. The
 * last tests check `dominantColor`, which picks the most common opaque colour of an image.
 */
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/ImageManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"

#include <QPainter>
#include <QtTest>
#include <limits>

namespace {
// Each pixel encodes its own position, so a cut can be checked by its first pixel.
QImage positionImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    return image;
}

// The source is sized in points: an 800-pixel-wide image at scale 2 reports width 400, as the last
// check of `cut` relies on.
ImageSource* scaledShot(const QImage& image, double scale) {
    auto* source = new ImageSource(image);
    source->setScaleFactor(scale);
    return source;
}

// A source without a bitmap, like a code card.
class TextSource : public Source {
public:
    // Fixed 300×200 points at scale 3 with no bitmap, so a crop can report the scale but never
    // returns pixels.
    TextSource() { setScaleFactor(3); }
    double width() const override { return 300; }
    double height() const override { return 200; }
};

QImage filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}
} // namespace

class TestCrop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected pixel rectangle is the area times the scale, normalised, rounded outward and
    // clipped to the 800×600 image; origin is the clipped top-left in points. Example: (10.3,
    // 20.2, 9.9, 5.1) at scale 2 spans x 20.6..40.4 and y 40.4..50.6, which rounds outward to x
    // 20..41 and y 40..51, giving (20, 40, 21, 11).
    void cut_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QPointF>("origin");
        QTest::newRow("scale 2") << 2.0 << QRectF(10, 20, 100, 50) << QRect(20, 40, 200, 100)
                                 << QPointF(10, 20);
        QTest::newRow("rounded outward")
            << 2.0 << QRectF(10.3, 20.2, 9.9, 5.1) << QRect(20, 40, 21, 11) << QPointF(10, 20);
        // (-10, 250, 100, 100) at scale 2 is (-20, 500, 200, 200). Clipping it to the image leaves
        // (0, 500, 180, 100), and that gives origin 0/2, 500/2 = (0, 250).
        QTest::newRow("partly outside")
            << 2.0 << QRectF(-10, 250, 100, 100) << QRect(0, 500, 180, 100) << QPointF(0, 250);
        QTest::newRow("flipped rectangle")
            << 1.0 << QRectF(50, 60, -20, -30) << QRect(30, 30, 20, 30) << QPointF(30, 30);
        // A null QRect is empty, so these rows expect no image at all.
        QTest::newRow("outside") << 2.0 << QRectF(500, 500, 10, 10) << QRect() << QPointF();
        QTest::newRow("empty") << 2.0 << QRectF(10, 10, 0, 20) << QRect() << QPointF();
        // Coordinates near the double range clip to the whole image.
        QTest::newRow("huge") << 1.0 << QRectF(-1e300, -1e300, 2e300, 2e300)
                              << QRect(0, 0, 800, 600) << QPointF(0, 0);
        QTest::newRow("not finite")
            << 1.0 << QRectF(std::numeric_limits<double>::quiet_NaN(), 0, 10, 10) << QRect()
            << QPointF();
    }
    void cut() {
        QFETCH(double, scale);
        QFETCH(QRectF, area);
        QFETCH(QRect, pixels);
        const QImage image = positionImage(800, 600);
        ImagePaletteContext ctx("canvas", scaledShot(image, scale), QDateTime::currentDateTime());
        const auto result = ctx.cropSourceImage(area);
        QCOMPARE(result.scale, scale);
        // An image comes back exactly when the expected pixel rectangle is non-empty.
        QCOMPARE(result.image.has_value(), !pixels.isEmpty());
        if (!result.image) return;
        QCOMPARE(result.image->size(), pixels.size());
        // Both corner pixels are unique, so matching them checks the cut's offset as well as its
        // size.
        QCOMPARE(result.image->pixel(0, 0), image.pixel(pixels.topLeft()));
        QCOMPARE(result.image->pixel(pixels.width() - 1, pixels.height() - 1),
                 image.pixel(pixels.bottomRight()));
        QTEST(result.origin, "origin");
        // Cutting changes nothing by itself.
        QCOMPARE(ctx.source()->width(), 800 / scale);
    }

    // The green block sits at pixels (20, 40, 200, 100), which is the crop area (10, 20, 100, 50)
    // at scale 2. The cut is therefore all green, and its theme colour must be dark green.
    void confirmedCropReplacesTheSourceWithUndo() {
        QImage image = filled(800, 600, Qt::white);
        {
            QPainter p(&image);
            p.fillRect(QRect(20, 40, 200, 100), Qt::darkGreen);
        }
        ImageSource* original = scaledShot(image, 2);
        ImagePaletteContext ctx("canvas", original, QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        UndoManager* undo = ctx.undoManager();
        // An annotation over content point (30, 30) of the shot, in points.
        const QPointF origin = cm->contentOrigin();
        auto marker = std::make_shared<DrawableShape>(
            undo, QRectF(origin + QPointF(30, 30), QSizeF(4, 4)), new DrawableColor(Qt::red));
        ctx.addShape(marker);
        // Clears the shape's undo entry so the only undoable step is the crop.
        undo->removeAllActions();
        const QSizeF sizeBefore = cm->canvasSize();

        QVERIFY(ctx.confirmCrop(QRectF(10, 20, 100, 50)));
        // Closes the group so a single undo reverts the whole crop.
        undo->closeGroup();
        Source* cropped = ctx.source();
        QVERIFY(cropped != original);
        QCOMPARE(cropped->scaleFactor(), 2.0);
        QCOMPARE(cropped->width(), 100.0);
        QCOMPARE(cropped->height(), 50.0);
        QCOMPARE(cropped->themeColor(), std::optional<QColor>(QColor(Qt::darkGreen)));
        QCOMPARE(cm->imageManager()->originalSource(), original);
        QVERIFY(!cm->isCropping());
        // The cropped source is 100×50 points, and the test expects a 300×250 canvas.
        QCOMPARE(cm->canvasSize(), QSizeF(300, 250));
        // Still over the same content: content point (30, 30) is (20, 10) of the cut.
        QCOMPARE(marker->rect().topLeft(), cm->contentOrigin() + QPointF(20, 10));

        // Undo restores the original source, canvas size and marker position. Redo brings back the
        // same cropped source object.
        undo->undo();
        QCOMPARE(ctx.source(), original);
        QCOMPARE(cm->canvasSize(), sizeBefore);
        QCOMPARE(marker->rect().topLeft(), origin + QPointF(30, 30));
        undo->redo();
        QCOMPARE(ctx.source(), cropped);
        QCOMPARE(marker->rect().topLeft(), cm->contentOrigin() + QPointF(20, 10));
    }

    void nothingToCutLeavesTheSource_data() {
        QTest::addColumn<bool>("code");
        QTest::newRow("code card") << true;
        QTest::newRow("area outside the shot") << false;
    }
    // Cropping mode is switched on first so the test can check that a failed confirm still ends
    // it.
    void nothingToCutLeavesTheSource() {
        QFETCH(bool, code);
        Source* source =
            code ? static_cast<Source*>(new TextSource) : scaledShot(filled(10, 10, Qt::red), 1);
        ImagePaletteContext ctx("canvas", source, QDateTime::currentDateTime());
        ctx.canvasManager()->setIsCropping(true);
        const auto cut = ctx.cropSourceImage(QRectF(20, 20, 5, 5));
        QVERIFY(!cut.image);
        QCOMPARE(cut.scale, code ? 3.0 : 1.0);
        QVERIFY(!ctx.confirmCrop(QRectF(20, 20, 5, 5)));
        QCOMPARE(ctx.source(), source);
        QVERIFY(!ctx.canvasManager()->isCropping());
        // A crop that cuts nothing leaves no undo entry.
        QVERIFY(!ctx.undoManager()->canUndo());
    }

    void dominantColor_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("one colour") << filled(13, 7, QColor(10, 200, 30)) << QColor(10, 200, 30);
        // A fully transparent image has no opaque colour to count and falls back to white.
        QTest::newRow("transparent") << filled(20, 20, Qt::transparent) << QColor(Qt::white);
        QTest::newRow("large shot") << filled(3000, 2000, QColor(40, 50, 60)) << QColor(40, 50, 60);

        // Since 13 and 1600 share no factor, i*13 mod 1600 hits 900 different pixels for i below
        // 900.
        QImage majority = filled(40, 40, Qt::blue);
        // 900 red pixels scattered over the 1600 (13 is coprime with 1600), 700 blue.
        for (int i = 0; i < 900; ++i) {
            const int p = (i * 13) % 1600;
            majority.setPixel(p % 40, p / 40, qRgb(255, 0, 0));
        }
        QTest::newRow("majority") << majority << QColor(Qt::red);

        QImage tie = filled(40, 40, Qt::blue);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                tie.setPixel(x, y, qRgb(255, 0, 0));
        // 800 red met first, 800 blue met later: the later one wins a tie.
        QTest::newRow("tie") << tie << QColor(Qt::blue);

        QImage half(40, 40, QImage::Format_ARGB32);
        half.fill(QColor(255, 0, 0, 128));
        // Red at alpha 128 is expected as (128, 0, 0), red weighted by its alpha.
        QTest::newRow("half transparent") << half << QColor(128, 0, 0);
    }
    void dominantColor() {
        QFETCH(QImage, image);
        QFETCH(QColor, expected);
        const std::optional<QColor> color = ::dominantColor(image);
        QVERIFY(color);
        // The result is always opaque, whatever the alpha of the input.
        QCOMPARE(color->alpha(), 255);
        QCOMPARE(color->rgb(), expected.rgb());
    }

    // A null image yields no colour.
    void dominantColorOfNothing() { QVERIFY(!::dominantColor(QImage())); }
};

QTEST_MAIN(TestCrop)
#include "tst_document_crop.moc"
