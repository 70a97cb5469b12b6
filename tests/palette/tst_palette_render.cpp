#include "../common/InputProbe.h"
#include "../common/OneDrawing.h"
#include "../common/Pixels.h"
#include "annotation/core/ShapePainters.h"
#include "backgrounds/BlurRegionPainter.h"
#include "backgrounds/NoDeviceView.h"
#include "document/AspectRatio.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/CanvasExport.h"
#include "palette/CanvasRenderer.h"
#include "palette/ExportWorkers.h"
#include "platform/DrawingInputs.h"
#include "platform/ImageCodecs.h"
#include "shared/NamedColors.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(ImageCodecs::Format)

namespace {

const QRgb shotColour = qRgb(30, 160, 90);

// A palette over a plain shot of the given point size at 2 pixels per point.
struct Palette {
    std::unique_ptr<ImagePaletteContext> ctx;

    explicit Palette(QSizeF points = {200, 100}, QImage pixels = {}) {
        if (pixels.isNull()) {
            pixels = QImage((points * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
            pixels.fill(shotColour);
        }
        auto* source = new ImageSource(pixels);
        source->setScaleFactor(2);
        ctx = std::make_unique<ImagePaletteContext>("canvas test", source,
                                                    QDateTime::currentDateTime());
    }
    CanvasManager* canvas() const { return ctx->canvasManager(); }
    Device* device() const { return canvas()->device(); }
    void selectBackground(const QString& id) const {
        auto* bg = canvas()->backgroundManager();
        bg->setBackgroundView(bg->background(id));
    }
    QImage render() const {
        auto rendering = CanvasRenderer::renderImage(ctx.get(), 2);
        return rendering.image;
    }
};

// Pixel at a point of the canvas, rendered at scale 2.
QRgb at(const QImage& image, double x, double y) {
    return image.pixel(int(x * 2), int(y * 2));
}

} // namespace

class TestRender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizeIsCanvasTimesScale() {
        Palette p; // 200 x 100 points with the default padding of 100 on each side
        QCOMPARE(p.canvas()->canvasWidth(), 400.0);
        QCOMPARE(p.canvas()->canvasHeight(), 300.0);
        QCOMPARE(p.render().size(), QSize(800, 600));
        QCOMPARE(CanvasRenderer::renderImage(p.ctx.get(), 1).image.size(), QSize(400, 300));
    }

    // Background only where the canvas is larger than the framed shot.
    void backgroundAndLayers_data() {
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("inset");
        QTest::addColumn<QPointF>("probe");
        QTest::addColumn<QString>("expected");
        const QString red = "background", clear = "clear", blue = "card", shot = "shot";
        QTest::newRow("padding shows background") << 100.0 << 0.0 << QPointF(5, 5) << red;
        QTest::newRow("padding, shot in the middle") << 100.0 << 0.0 << QPointF(200, 150) << shot;
        QTest::newRow("no padding: no background at the corner")
            << 0.0 << 0.0 << QPointF(0.5, 0.5) << clear;
        QTest::newRow("no padding: shot edge") << 0.0 << 0.0 << QPointF(100, 1) << shot;
        QTest::newRow("inset only: no background") << 0.0 << 20.0 << QPointF(0.5, 0.5) << clear;
        QTest::newRow("inset only: blue card") << 0.0 << 20.0 << QPointF(10, 70) << blue;
        QTest::newRow("inset only: shot inside") << 0.0 << 20.0 << QPointF(120, 70) << shot;
        QTest::newRow("inset and padding: card then background")
            << 50.0 << 20.0 << QPointF(60, 120) << blue;
    }

    void backgroundAndLayers() {
        QFETCH(double, padding);
        QFETCH(double, inset);
        QFETCH(QPointF, probe);
        QFETCH(QString, expected);
        Palette p;
        p.device()->setShadowRadius(0);
        p.device()->setInset(inset);
        p.canvas()->setPadding(padding);
        p.selectBackground("104");
        const QHash<QString, QRgb> colours{
            {"background", p.canvas()->backgroundManager()->preview("104")->colors.front().rgba()},
            {"clear", 0},
            {"card", NamedColors::blue().rgba()},
            {"shot", shotColour}};
        const QImage image = p.render();
        QCOMPARE(image.size(), QSize(int((200 + 2 * inset + 2 * padding) * 2),
                                     int((100 + 2 * inset + 2 * padding) * 2)));
        QVERIFY2(near(at(image, probe.x(), probe.y()), colours[expected], 3),
                 qPrintable(QString::number(at(image, probe.x(), probe.y()), 16)));
    }

    // The card takes the shot's theme colour from what the picture shows: a red box that is
    // most of the shot tints it while it shows, and no longer once an area hides it.
    void cardColourIsWhatTheShotShows_data() {
        QTest::addColumn<QRectF>("area"); // on the canvas; none when empty
        QTest::addColumn<QRgb>("expected");
        const QRgb red = qRgb(255, 0, 0);
        QTest::newRow("no area: the theme colour") << QRectF() << red;
        QTest::newRow("area over the box: the shot around it")
            << QRectF(35, 25, 170, 90) << shotColour;
        QTest::newRow("area on the card only: the theme colour") << QRectF(2, 2, 10, 10) << red;
    }

    void cardColourIsWhatTheShotShows() {
        QFETCH(QRectF, area);
        QFETCH(QRgb, expected);
        QImage pixels(400, 200, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(shotColour);
        QPainter(&pixels).fillRect(40, 20, 320, 160, Qt::red);
        Palette p({200, 100}, pixels);
        p.ctx->source()->setThemeColor(dominantColor(pixels));
        p.device()->setShadowRadius(0);
        p.device()->setInset(20);
        p.canvas()->setPadding(0);
        if (!area.isEmpty())
            p.ctx->addShape(std::make_shared<DrawableBlur>(p.ctx->undoManager(), area, nullptr));
        const QRgb card = at(p.render(), 10, 70);
        QVERIFY2(near(card, expected, 3), qPrintable(QString::number(card, 16)));
    }

    void cornerRadiiClipTheShot() {
        Palette p;
        p.device()->setShadowRadius(0);
        p.canvas()->setPadding(0);
        QCOMPARE(qAlpha(at(p.render(), 0.5, 0.5)), 0);
        QCOMPARE(qAlpha(at(p.render(), 199.5, 99.5)), 0);
        p.device()->setAllCornerRadii(0);
        QVERIFY(near(at(p.render(), 0.5, 0.5), shotColour, 3));
        QVERIFY(near(at(p.render(), 199.5, 99.5), shotColour, 3));
    }

    void shadowFallsBelowTheFrame() {
        Palette p; // clear background, padding 100, shadow 5
        const QImage withShadow = p.render();
        const int below = qAlpha(at(withShadow, 200, 100 + 100 + 8));
        const int above = qAlpha(at(withShadow, 200, 100 - 8));
        const int side = qAlpha(at(withShadow, 100 - 8, 150));
        QVERIFY2(below > 8, qPrintable(QString::number(below)));
        QVERIFY2(below > above && below >= side,
                 qPrintable(QString("%1 %2 %3").arg(below).arg(above).arg(side)));
        QCOMPARE(qAlpha(at(withShadow, 2, 2)), 0); // beyond the blur's reach

        p.device()->setShadowRadius(0);
        QCOMPARE(qAlpha(at(p.render(), 200, 208)), 0);
    }

    void blurAreaBlursOnlyItsPartOfTheShot() {
        QImage stripes(400, 200, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        Palette p({200, 100}, stripes);
        p.device()->setAllCornerRadii(0);
        // Canvas point (100 + 0, 100 + 0) is the shot's corner; blur its left 50 x 40 points.
        auto blur =
            std::make_shared<DrawableBlur>(p.ctx->undoManager(), QRectF(100, 100, 50, 40), nullptr);
        p.ctx->addShape(blur);
        const QImage image = p.render();
        auto contrast = [&](double x, double y) {
            int lo = 255, hi = 0;
            for (int dx = 0; dx < 8; ++dx) {
                const int v = qGray(image.pixel(int(x * 2) + dx, int(y * 2)));
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            return hi - lo;
        };
        QVERIFY2(contrast(120, 120) < 40, qPrintable(QString::number(contrast(120, 120))));
        QVERIFY(contrast(200, 120) > 200); // right of the area
        QVERIFY(contrast(120, 160) > 200); // below the area
    }

    void overlaysNeverReachARendering() {
        ShapePainters::registerOverlayPainter([](QPainter& painter, const ImagePaletteContext*) {
            painter.fillRect(QRectF(0, 0, 10000, 10000), Qt::magenta);
        });
        Palette p;
        const QImage image = p.render();
        QVERIFY(at(image, 200, 150) != QColor(Qt::magenta).rgba());
        QVERIFY(at(image, 1, 1) != QColor(Qt::magenta).rgba());

        QImage screen(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&screen);
        CanvasRenderer::render(painter, p.ctx.get(), {0.5, true, std::nullopt});
        painter.end();
        QCOMPARE(screen.pixel(200, 150), QColor(Qt::magenta).rgba());
    }

    // Save and copy render at the source's scale while the bitmap fits the renderer and the
    // file's format, else at the largest lower one that does: 2, 1, then a fraction of 1 down
    // to half. Past that nothing is drawn, and the refusal names the size, the limit passed and
    // the formats that would hold the canvas. Code cards are 930 points wide, at 3x.
    void exportScale_data() {
        QTest::addColumn<ImageCodecs::Format>("format");
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<double>("sourceScale");
        QTest::addColumn<double>("expected"); // -1: refused
        QTest::addColumn<QString>("refusal");
        const auto png = ImageCodecs::Format::png, jpeg = ImageCodecs::Format::jpg,
                   webp = ImageCodecs::Format::webp;
        const QString none;
        QTest::newRow("shot at 2 fits") << png << QSizeF(400, 300) << 2.0 << 2.0 << none;
        QTest::newRow("shot at 2 fits WebP") << webp << QSizeF(400, 300) << 2.0 << 2.0 << none;
        QTest::newRow("card at 3 fits") << png << QSizeF(930, 10000) << 3.0 << 3.0 << none;
        QTest::newRow("card too tall at 3, fits at 2")
            << png << QSizeF(930, 12000) << 3.0 << 2.0 << none;
        QTest::newRow("card too tall at 2, fits at 1")
            << png << QSizeF(930, 20000) << 3.0 << 1.0 << none;
        // 16,707 pixels tall at its own scale: more than WebP's 16,383, never more than JPEG's.
        QTest::newRow("300-line card, PNG") << png << QSizeF(930, 5569) << 3.0 << 3.0 << none;
        QTest::newRow("300-line card, JPEG") << jpeg << QSizeF(930, 5569) << 3.0 << 3.0 << none;
        QTest::newRow("300-line card, WebP") << webp << QSizeF(930, 5569) << 3.0 << 2.0 << none;
        QTest::newRow("1,000-line card, PNG") << png << QSizeF(930, 17832) << 3.0 << 1.0 << none;
        QTest::newRow("1,000-line card, WebP")
            << webp << QSizeF(930, 17832) << 3.0 << 16383.0 / 17832 << none;
        // JPEG itself would hold 65,500 pixels; the renderer draws no more than 32,767.
        for (const auto format : {png, jpeg})
            QTest::newRow(qPrintable("2,000-line card, " + ImageCodecs::formatName(format)))
                << format << QSizeF(930, 35664) << 3.0 << 32767.0 / 35664 << none;
        QTest::newRow("2,000-line card, WebP")
            << webp << QSizeF(930, 35664) << 3.0 << -1.0
            << QString::fromUtf8("The canvas is too large to render as WebP, even at the smallest "
                                 "scale (465 × 17832 pixels). WebP holds at most 16,383 pixels a "
                                 "side. PNG or JPEG can hold it (Save as... on the Image page of "
                                 "the settings).");
        QTest::newRow("tall ratio canvas at 2") << png << QSizeF(500, 30000) << 2.0 << 1.0 << none;
        QTest::newRow("tall ratio canvas at 1")
            << png << QSizeF(500, 40000) << 1.0 << 32767.0 / 40000 << none;
        QTest::newRow("tall shot, WebP")
            << webp << QSizeF(400, 32000) << 1.0 << 16383.0 / 32000 << none;
        QTest::newRow("wide canvas") << png << QSizeF(40000, 500) << 2.0 << 32767.0 / 40000
                                     << none;
        QTest::newRow("wide canvas, WebP")
            << webp << QSizeF(20000, 500) << 2.0 << 16383.0 / 20000 << none;
        QTest::newRow("wide canvas past half, WebP")
            << webp << QSizeF(40000, 500) << 2.0 << -1.0
            << QString::fromUtf8("The canvas is too large to render as WebP, even at the smallest "
                                 "scale (20000 × 250 pixels). WebP holds at most 16,383 pixels a "
                                 "side. PNG or JPEG can hold it (Save as... on the Image page of "
                                 "the settings).");
        QTest::newRow("odd scale, fits at 1") << png << QSizeF(400, 30000) << 1.5 << 1.0 << none;
        // Within 32,767 a side but over 2 GB: the bytes decide; WebP's sides come first.
        QTest::newRow("large square")
            << png << QSizeF(30000, 30000) << 2.0
            << std::sqrt(double(ImageCodecs::maxImageBytes) / 4) / 30000 << none;
        QTest::newRow("large square, WebP")
            << webp << QSizeF(30000, 30000) << 2.0 << 16383.0 / 30000 << none;
        QTest::newRow("exactly at half") << png << QSizeF(100, 65534) << 3.0 << 0.5 << none;
        QTest::newRow("exactly at half, WebP") << webp << QSizeF(100, 32766) << 3.0 << 0.5 << none;
        const QString noFormat =
            QString::fromUtf8("The canvas is too large to render, even at the smallest scale (50 "
                              "× 32770 pixels). No format holds it: Tessarin draws at most 32,767 "
                              "pixels a side and 2 GB an image.");
        QTest::newRow("just past half") << png << QSizeF(100, 65540) << 3.0 << -1.0 << noFormat;
        QTest::newRow("just past half, WebP")
            << webp << QSizeF(100, 65540) << 3.0 << -1.0 << noFormat;
        QTest::newRow("8,000-line card") << png << QSizeF(930, 128240) << 3.0 << -1.0
                                         << QString::fromUtf8(
                                                "The canvas is too large to render, even at the "
                                                "smallest scale (465 × 64120 pixels). No format "
                                                "holds it: Tessarin draws at most 32,767 pixels a "
                                                "side and 2 GB an image.");
        QTest::newRow("empty canvas keeps the source's")
            << webp << QSizeF(0, 300) << 2.0 << 2.0 << none;
        QTest::newRow("scale 0 counts as 1") << png << QSizeF(400, 300) << 0.0 << 1.0 << none;
        QTest::newRow("no scale counts as 1") << png << QSizeF(400, 300) << qQNaN() << 1.0 << none;
    }
    void exportScale() {
        QFETCH(ImageCodecs::Format, format);
        QFETCH(QSizeF, canvas);
        QFETCH(double, sourceScale);
        QFETCH(double, expected);
        QFETCH(QString, refusal);
        const std::optional<double> scale = CanvasRenderer::exportScale(canvas, sourceScale, format);
        if (expected < 0) {
            QVERIFY2(!scale, qPrintable(QString::number(scale.value_or(0))));
            QCOMPARE(CanvasRenderer::exportRefusal(canvas, sourceScale, format), refusal);
            return;
        }
        QVERIFY(scale);
        QCOMPARE(*scale, expected);
        if (canvas.isEmpty()) return;
        const auto fits = [&](double s) {
            return ImageCodecs::fitsFormat(format, canvas.width() * s, canvas.height() * s);
        };
        QVERIFY(fits(*scale));
        // The bitmap drawn at it, which the format must take whole.
        const QSize size(std::lround(canvas.width() * *scale), std::lround(canvas.height() * *scale));
        QVERIFY2(size.width() <= ImageCodecs::maxSide(format) &&
                     size.height() <= ImageCodecs::maxSide(format),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        // A fraction is the largest that fits, to the pixel.
        if (*scale < 1 && *scale > CanvasRenderer::minimumExportScale)
            QVERIFY(!fits(*scale + 1.0 / std::max(canvas.width(), canvas.height())));
    }

    // The export is the canvas at that scale, and says so; past the smallest scale it says
    // why nothing was made.
    void exportRendersAtTheScaleThatFits() {
        Palette p({200, 100}); // at 2 pixels per point
        p.ctx->applyAspectRatio(AspectRatio::custom(1, 60));
        const QSizeF canvas(p.canvas()->canvasWidth(), p.canvas()->canvasHeight());
        QVERIFY2(canvas.height() * 2 > 32767 && canvas.height() < 32767,
                 qPrintable(QString::number(canvas.height())));
        const CanvasRenderer::Rendering fitted = CanvasRenderer::renderExport(p.ctx.get());
        QCOMPARE(fitted.scale, 1.0);
        QCOMPARE(fitted.image.size(), canvas.toSize());
        QCOMPARE(QColor(fitted.image.pixel(canvas.width() / 2, canvas.height() / 2)),
                 QColor(shotColour));

        p.canvas()->setPadding(40000);
        const CanvasRenderer::Rendering refused = CanvasRenderer::renderExport(p.ctx.get());
        QVERIFY(refused.image.isNull());
        QVERIFY2(refused.error.contains("too large") && refused.error.contains("smallest scale"),
                 qPrintable(refused.error));
    }

    // A save draws its bitmap in strips between events. Whatever the strips, the pixels are
    // those of one drawing: shadow, rounded corners, a gradient and a blur area across seams.
    void stripsGiveThePixelsOfOneDrawing_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("strips"); // heights in rows, repeated to the end
        QTest::addColumn<bool>("blurArea");
        QTest::addColumn<double>("radius"); // of the shot's and the inset's corners
        QTest::newRow("one row at a time, 2x") << 2.0 << QList<int>{1} << true << 10.0;
        QTest::newRow("uneven, 2x") << 2.0 << QList<int>{7, 64, 3, 129} << true << 10.0;
        QTest::newRow("uneven, 1x") << 1.0 << QList<int>{5, 50, 1} << true << 10.0;
        QTest::newRow("uneven, a fraction") << 0.73 << QList<int>{5, 50, 1} << false << 10.0;
        // Square corners are plain rectangles, which the painter snaps to whole pixels, cut
        // to a strip or not; rounded ones keep soft sides in every strip.
        QTest::newRow("square corners, a fraction") << 0.73 << QList<int>{5, 50, 1} << true << 0.0;
        QTest::newRow("round corners, 2x") << 2.0 << QList<int>{3, 17} << true << 25.0;
        QTest::newRow("round corners, 1x") << 1.0 << QList<int>{3, 17} << true << 25.0;
    }
    void stripsGiveThePixelsOfOneDrawing() {
        QFETCH(double, scale);
        QFETCH(QList<int>, strips);
        QFETCH(bool, blurArea);
        QFETCH(double, radius);
        QImage pattern(400, 200, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                pattern.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x + y) % 256));
        Palette p({200, 100}, pattern);
        p.selectBackground("7");
        p.device()->setInset(12);
        p.device()->setInsetRadius(radius);
        p.device()->setTopLeadingRadius(radius);
        if (blurArea)
            p.ctx->addShape(std::make_shared<DrawableBlur>(p.ctx->undoManager(),
                                                           QRectF(130, 110, 60, 45), nullptr));
        const CanvasRenderer::Rendering whole = CanvasRenderer::renderImage(p.ctx.get(), scale);
        CanvasRenderer::Rendering pieces = CanvasRenderer::blankImage(p.ctx.get(), scale);
        QCOMPARE(pieces.image.size(), whole.image.size());
        pieces.image.fill(Qt::red); // whatever was there: a strip clears its rows first
        int row = 0;
        for (int i = 0; row < pieces.image.height(); ++i) {
            const int height = strips[i % strips.size()];
            QCOMPARE(CanvasRenderer::renderRows(pieces.image, p.ctx.get(), row, row + height),
                     QString());
            row += height;
        }
        QVERIFY(pieces.image == whole.image);
        QCOMPARE(pieces.image.dotsPerMeterX(), ImageCodecs::dotsPerMeter(scale));
    }

    // A shot saved at its own scale puts each of its pixels in one pixel of the file, whole and
    // opaque, its first and last rows and columns too, whatever the scale factor it was captured
    // at: at 1.3, points of 0.77 pixels would put its corner between pixels and blend every pixel
    // with its neighbours, and its sides in points, scaled back to pixels, can fall a hair short
    // of its last pixels' edges. Its corner is the device pixel nearest to where the canvas puts
    // it, in the bands of a save or a copy as on the canvas drawn at once. The insets put that
    // place at fractions of a pixel both below and above a half.
    void shotAtItsOwnScaleIsPixelForPixel_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("inset");
        // Without an inset nothing lies under the shot, and an edge drawn a hair short shows
        // as a row or column not quite opaque; over the card it blends into the card's colour.
        // QT_SCALE_FACTOR 1.3 reaches the app as the float nearest to it.
        const double qtScale = double(1.3f);
        QTest::newRow("1280 x 800 at QT_SCALE_FACTOR 1.3") << QSize(1280, 800) << qtScale << 0.0;
        QTest::newRow("two 1280 x 800 at QT_SCALE_FACTOR 1.3")
            << QSize(2560, 800) << qtScale << 0.0;
        QTest::newRow("1600 x 900 at QT_SCALE_FACTOR 1.3") << QSize(1600, 900) << qtScale << 0.0;
        QTest::newRow("1280 x 800 at 125 dpi") << QSize(1280, 800) << 125.0 / 96 << 0.0;
        QTest::newRow("1920 x 1080 at 168 dpi") << QSize(1920, 1080) << 168.0 / 96 << 0.0;
        QTest::newRow("302 x 225 at 144 dpi") << QSize(302, 225) << 144.0 / 96 << 0.0;
        QTest::newRow("302 x 225 at 125 dpi") << QSize(302, 225) << 125.0 / 96 << 0.0;
        QTest::newRow("302 x 225 at 144 dpi, an inset") << QSize(302, 225) << 144.0 / 96 << 7.3;
        QTest::newRow("400 x 300 at 1.3, an inset") << QSize(400, 300) << 1.3 << 7.3;
        QTest::newRow("1920 x 1200 at 1.3, an inset") << QSize(1920, 1200) << 1.3 << 7.3;
        QTest::newRow("odd sides at 125 dpi, an inset") << QSize(303, 226) << 125.0 / 96 << 7.3;
        QTest::newRow("1366 x 768 at 1.25, an inset") << QSize(1366, 768) << 1.25 << 7.3;
        QTest::newRow("odd sides at 1.5, an inset") << QSize(333, 251) << 1.5 << 7.3;
        QTest::newRow("odd sides at 1.75, an inset") << QSize(333, 251) << 1.75 << 7.3;
        QTest::newRow("odd sides at 2, an inset") << QSize(257, 163) << 2.0 << 7.3;
        QTest::newRow("odd sides at 1, an inset") << QSize(257, 163) << 1.0 << 7.3;
        QTest::newRow("1280 x 800 at 1.5, on a half across") << QSize(1280, 800) << 1.5 << 1.0;
        QTest::newRow("1280 x 800 at 1.75, on a half down") << QSize(1280, 800) << 1.75 << 2.0;
    }
    void shotAtItsOwnScaleIsPixelForPixel() {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        QFETCH(double, inset);
        // Each pixel tells its own place.
        const auto colour = [](int x, int y) {
            return qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0xf) | ((y >> 8) << 4));
        };
        QImage shot(pixels, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                shot.setPixel(x, y, colour(x, y));
        auto* source = new ImageSource(shot);
        source->setScaleFactor(scale);
        ImagePaletteContext ctx("own scale", source, QDateTime::currentDateTime());
        const CanvasManager* canvas = ctx.canvasManager();
        canvas->device()->setInset(inset);
        const CanvasRenderer::Rendering saved = CanvasRenderer::renderExport(&ctx);
        QCOMPARE(saved.scale, scale);
        // The shot's corner is the nearest device pixel to its place, the one after it where
        // the place is a half, in the save and in the drawing at once alike.
        const QPointF place = canvas->shotRect().topLeft();
        const auto nearest = [](double at, int pixel) {
            return pixel == int(std::floor(at + 0.5 + 1e-6));
        };
        const QPointF at(place.x() * saved.image.width() / canvas->canvasWidth(),
                         place.y() * saved.image.height() / canvas->canvasHeight());

        // Away from the rounded corners, every pixel is the shot's own.
        const int round = int(std::ceil(canvas->device()->topLeadingRadius() * scale)) + 2;
        const QList<QPair<QString, QImage>> drawings{
            {QStringLiteral("saved"), saved.image},
            {QStringLiteral("drawn at once"), oneDrawing(&ctx, saved.image.size())}};
        std::optional<QPoint> savedCorner;
        for (const auto& [drawing, image] : drawings) {
            // Where the middle pixel says the shot's corner is.
            const QPoint middle(image.width() / 2, image.height() / 2);
            const QRgb told = image.pixel(middle);
            const QPoint corner = middle - QPoint(qRed(told) | ((qBlue(told) & 0xf) << 8),
                                                  qGreen(told) | ((qBlue(told) >> 4) << 8));
            QVERIFY2(nearest(at.x(), corner.x()) && nearest(at.y(), corner.y()) &&
                         corner == savedCorner.value_or(corner),
                     qPrintable(QStringLiteral("%1: corner at (%2, %3), the shot's place (%4, %5)")
                                    .arg(drawing)
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(at.x(), 0, 'f', 4)
                                    .arg(at.y(), 0, 'f', 4)));
            savedCorner = corner;
            int wrong = 0, translucent = 0;
            QString first;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const bool inCorner = (x < round || x >= shot.width() - round) &&
                                          (y < round || y >= shot.height() - round);
                    if (inCorner) continue;
                    const QRgb drawn = image.pixel(corner + QPoint(x, y));
                    translucent += qAlpha(drawn) != 255;
                    if (drawn != shot.pixel(x, y) && !wrong++)
                        first = QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(drawn, 8, 16);
                }
            QVERIFY2(wrong == 0,
                     qPrintable(QStringLiteral("%1: %2 of the shot's pixels differ, %3 of them "
                                               "not opaque; first %4")
                                    .arg(drawing)
                                    .arg(wrong)
                                    .arg(translucent)
                                    .arg(first)));
        }
    }

    // A shot at its own scale is drawn in device pixels, its blur areas scaled from its points
    // to them: what the save shows of it is, pixel for pixel, the shot with its areas hidden that
    // the frame takes its colour from (the same blur, as strong as in points), and a shot that
    // differs only under an area gives the same file.
    void blurAreasHideAShotAtItsOwnScale_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("QT_SCALE_FACTOR 1.3") << double(1.3f);
        QTest::newRow("168 dpi") << 168.0 / 96;
        QTest::newRow("below one pixel a point") << 0.8;
    }
    void blurAreasHideAShotAtItsOwnScale() {
        QFETCH(double, scale);
        const QSize pixels(302, 225);
        // In the shot's points: over its middle, across its bottom edge, and one small enough
        // that the blur's minimum decides its strength.
        const QList<QRectF> areas{QRectF(40.3, 30.7, 60.2, 45.1),
                                  QRectF(120.6, pixels.height() / scale - 20.2, 50, 40),
                                  QRectF(150.2, 40.6, 9.3, 7.1)};
        const auto save = [&](bool otherUnderAreas) {
            QImage shot(pixels, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    shot.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 5) & 0xff, (x ^ y) & 0xff));
            if (otherUnderAreas) {
                QPainter painter(&shot);
                for (const QRectF& area : areas)
                    painter.fillRect(QRectF(area.topLeft() * scale, area.size() * scale),
                                     Qt::magenta);
            }
            auto* source = new ImageSource(shot);
            source->setScaleFactor(scale);
            auto ctx = std::make_unique<ImagePaletteContext>("own scale", source,
                                                             QDateTime::currentDateTime());
            const QPointF origin = ctx->canvasManager()->shotRect().topLeft();
            for (const QRectF& area : areas)
                ctx->addShape(std::make_shared<DrawableBlur>(ctx->undoManager(),
                                                             area.translated(origin), nullptr));
            const CanvasRenderer::Rendering saved = CanvasRenderer::renderExport(ctx.get());
            return std::make_pair(saved, std::move(ctx));
        };
        const auto [saved, ctx] = save(false);
        QCOMPARE(saved.scale, scale);
        QVERIFY(saved.image == save(true).first.image);

        const NoDeviceLook look = NoDeviceLook::of(ctx.get());
        BlurRegion::Content content;
        content.target = QRectF(QPointF(0, 0), look.content);
        content.pixels = look.image;
        content.pixelsPerPoint = look.image.width() / look.content.width();
        const QImage shown = BlurRegion::shownPixels(content, look.blurAreas, QTransform());
        QVERIFY(shown.cacheKey() != look.image.cacheKey());
        const CanvasManager* canvas = ctx->canvasManager();
        const QPointF place = canvas->shotRect().topLeft();
        const QPoint corner(
            int(std::floor(place.x() * saved.image.width() / canvas->canvasWidth() + 0.5)),
            int(std::floor(place.y() * saved.image.height() / canvas->canvasHeight() + 0.5)));
        const int round = int(std::ceil(canvas->device()->topLeadingRadius() * scale)) + 2;
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const bool inCorner = (x < round || x >= shown.width() - round) &&
                                      (y < round || y >= shown.height() - round);
                if (!inCorner && saved.image.pixel(corner + QPoint(x, y)) != shown.pixel(x, y))
                    ++differ;
            }
        QCOMPARE(differ, 0);
    }

    void exportEndsWhenAnInputCannotBeMade() {
        // An input too large to allocate comes back null: the export asks the worker for it
        // once, rather than gathering it again for ever, and then fails with the reason rather
        // than deliver a picture without it. Drawn at once, or a part of a band, the same.
        static std::atomic<int> tries{0};
        tries = 0;
        Palette p({200, 1500});
        std::optional<CanvasRenderer::Rendering> delivered;
        InputProbe probe([](QPainter&) {
            DrawingInputs::image(QStringLiteral("never made"), [] {
                ++tries;
                return QImage(1 << 27, 1, QImage::Format_ARGB32_Premultiplied); // refused
            });
        });
        new CanvasExport(
            p.ctx.get(), ImageCodecs::Format::png,
            [&](CanvasRenderer::Rendering r) { delivered = std::move(r); }, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
        QCOMPARE(tries.load(), 1);
        QVERIFY(delivered->image.isNull());
        QVERIFY2(delivered->error.contains(QStringLiteral("not enough memory")),
                 qPrintable(delivered->error));

        const CanvasRenderer::Rendering once = CanvasRenderer::renderExport(p.ctx.get());
        QVERIFY(once.image.isNull());
        QCOMPARE(once.error, delivered->error);
        CanvasRenderer::Rendering pieces = CanvasRenderer::blankExport(p.ctx.get());
        QCOMPARE(CanvasRenderer::renderRows(pieces.image, p.ctx.get(), 1, 2), delivered->error);
    }

    // What an export's strips need of the whole canvas is made on a worker while the interface
    // thread goes on, once per export, whichever band asks for it first; an input made from
    // another (a redaction from a card's bitmap) after it. The band that lacked it is drawn
    // again once it is kept: the probe draws what it made, so a band left with a hole shows.
    void exportMakesWholeCanvasInputsOnAWorker_data() {
        QTest::addColumn<double>("askFrom"); // of the canvas's height, where bands start asking
        QTest::newRow("asked by the first band") << 0.0;
        QTest::newRow("asked first by a band low on the canvas") << 0.8;
    }

    void exportMakesWholeCanvasInputsOnAWorker() {
        QFETCH(double, askFrom);
        static std::atomic<int> madeHere{0}, madeElsewhere{0};
        static double from = 0; // canvas points
        Palette p({200, 1500});
        from = p.canvas()->canvasHeight() * askFrom;
        madeHere = madeElsewhere = 0;
        InputProbe probe([](QPainter& painter) {
            const QRectF band = painter.deviceTransform().inverted().mapRect(
                QRectF(0, 0, painter.device()->width(), painter.device()->height()));
            if (band.bottom() <= from) return;
            const auto made = [] {
                (QThread::currentThread() == qApp->thread() ? madeHere : madeElsewhere)++;
            };
            const QImage base = DrawingInputs::image(QStringLiteral("probe"), [made] {
                made();
                QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::blue);
                image.setPixel(0, 0, qRgb(255, 255, 0));
                return image;
            });
            if (base.isNull()) return;
            const QImage derived = DrawingInputs::image(
                QStringLiteral("probe from %1").arg(base.cacheKey()), [made, base] {
                    made();
                    return base.mirrored();
                });
            if (!derived.isNull()) painter.drawImage(QRectF(20, from, 60, 60), derived);
        });
        std::optional<CanvasRenderer::Rendering> delivered;
        new CanvasExport(
            p.ctx.get(), ImageCodecs::Format::png,
            [&](CanvasRenderer::Rendering r) { delivered = std::move(r); }, nullptr);
        const bool done = QTest::qWaitFor([&] { return delivered.has_value(); }, 60000);
        QVERIFY(done);
        QCOMPARE(madeHere.load(), 0);
        QCOMPARE(madeElsewhere.load(), 2);
        const QImage once = CanvasRenderer::renderExport(p.ctx.get()).image;
        QVERIFY(delivered->image.height() > 4 * CanvasRenderer::bandRows(once.size()));
        QVERIFY(delivered->image == once);
    }

    // An export dropped while its worker makes what it lacks (the export destroyed with its
    // owner, its palette closed, an edit that makes its picture stale) stops that worker at its
    // next step: nothing goes on drawing for nobody, and nothing is left to wait for when the
    // application ends. The maker here takes as long as it is let; a drawing started again gets
    // its input at once.
    void droppedExportStopsItsWorker_data() {
        QTest::addColumn<QString>("drop");
        QTest::newRow("export destroyed") << QStringLiteral("destroyed");
        QTest::newRow("palette closed") << QStringLiteral("closed");
        QTest::newRow("document changed") << QStringLiteral("changed");
    }

    void droppedExportStopsItsWorker() {
        QFETCH(QString, drop);
        static std::atomic<bool> started{false}, stopSeen{false};
        static std::atomic<int> runs{0};
        started = stopSeen = false;
        runs = 0;
        auto p = std::make_unique<Palette>(QSizeF(200, 400));
        auto owner = std::make_unique<QObject>();
        InputProbe probe([](QPainter&) {
            DrawingInputs::image(QStringLiteral("slow"), [] {
                QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::blue);
                if (runs++ > 0) return image;
                started = true;
                const QDeadlineTimer patience(30000);
                while (!DrawingInputs::stopRequested() && !patience.hasExpired())
                    QThread::msleep(1);
                stopSeen = DrawingInputs::stopRequested();
                return image;
            });
        });
        std::optional<CanvasRenderer::Rendering> delivered;
        new CanvasExport(
            p->ctx.get(), ImageCodecs::Format::png,
            [&](CanvasRenderer::Rendering r) { delivered = std::move(r); }, owner.get());
        QVERIFY(QTest::qWaitFor([] { return started.load(); }, 60000));
        if (drop == QLatin1String("destroyed"))
            owner.reset();
        else if (drop == QLatin1String("closed"))
            p.reset();
        else
            p->device()->setInset(p->device()->inset() + 10);
        // Far beyond a step; a worker that ignored the stop runs until its maker gives up.
        QVERIFY(ExportWorkers::instance()->waitForIdle(60000));
        QVERIFY(stopSeen);
        if (drop == QLatin1String("closed")) {
            QVERIFY(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
            QVERIFY(delivered->image.isNull());
        } else if (drop == QLatin1String("changed")) {
            QVERIFY(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
            QCOMPARE(runs.load(), 2);
            QVERIFY(delivered->image == CanvasRenderer::renderExport(p->ctx.get()).image);
        }
    }

    void unrenderableCanvasesSayWhy() {
        Palette p;
        const auto huge = CanvasRenderer::renderImage(p.ctx.get(), 200);
        QVERIFY(huge.image.isNull());
        QVERIFY(huge.error.contains("too large"));
        const auto none = CanvasRenderer::renderImage(p.ctx.get(), 0);
        QVERIFY(none.image.isNull());
        QVERIFY(!none.error.isEmpty());
    }
};

QTEST_MAIN(TestRender)
#include "tst_palette_render.moc"
