#include "../common/CanvasFixture.h"

#include "../common/Pixels.h"
#include "backgrounds/MacBookPro2023View.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DrawableBlur.h"
#include "palette/CanvasRenderer.h"
#include "platform/DrawingInputs.h"
#include "platform/GaussianBlur.h"

#include <QPainter>
#include <QtTest>

namespace {
class TextSource : public Source {
public:
    double width() const override { return 300; }
    double height() const override { return 200; }
};

// A shot whose left half is black and right half white.
std::unique_ptr<ImagePaletteContext> splitShotOnLaptop() {
    auto ctx = makePalette(800, 600);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, 400, 600, Qt::black);
    static_cast<ImageSource*>(ctx->source())->setImage(image);
    ctx->canvasManager()->setDevice(makeDevice(Devices::MacBookPro2023, ctx->source()));
    return ctx;
}

// The screen's top-left corner on a canvas with padding 100 and no inset.
const QPointF kScreen(100 + 222.5, 100 + 22.5);

QColor pixel(const QImage& image, QPointF canvasPoint) {
    return image.pixelColor(canvasPoint.toPoint());
}

ShapePtr placeBlur(ImagePaletteContext& ctx, const QRectF& rect) {
    auto blur = std::make_shared<DrawableBlur>(ctx.undoManager(), rect, nullptr);
    ShapeSet set = ctx.shapeManager()->shapeSet();
    set.insert(blur->id(), blur);
    ctx.shapeManager()->setShapeSet(set);
    return blur;
}
} // namespace

class TestLaptop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometry() {
        namespace G = MacBookPro2023Geometry;
        QCOMPARE(G::lid(), QRectF(200, 0, 1773, 1186));
        QCOMPARE(G::bezel(), QRectF(202.5, 2.5, 1768, 1157));
        QCOMPARE(G::screen(), QRectF(222.5, 22.5, 1728, 1117));
        QCOMPARE(G::hingeStrip(), QRectF(202.5, 1158.5, 1768, 24));
        QCOMPARE(G::base(), QRectF(22.5, 1181, 2128, 100));
        QCOMPARE(laptopResourceSize(QStringLiteral("MacBook Pro 2023 Trackpad")),
                 QSizeF(2128, 100));
        const QSizeF notch = laptopResourceSize(QStringLiteral("MacBook Pro 2023 Notch"));
        QVERIFY(!notch.isEmpty());
        QCOMPARE(G::notch().center().x(), G::screen().center().x());
        QCOMPARE(G::notch().top(), G::screen().top() - 2);
    }

    // A frame bitmap too large to allocate fails the drawing it was asked for, as any bitmap a
    // piece of a save lacks does: the save is refused rather than delivered without its frame.
    // On screen (no drawing's inputs) the paint just goes without it.
    void frameBitmapThatCannotBeMadeFailsTheDrawing_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<bool>("fails");
        QTest::newRow("made") << QSize(400, 19) << false;
        QTest::newRow("too wide to allocate") << QSize(1 << 27, 1) << true;
    }
    void frameBitmapThatCannotBeMadeFailsTheDrawing() {
        QFETCH(QSize, pixels);
        QFETCH(bool, fails);
        const QString trackpad = QStringLiteral("MacBook Pro 2023 Trackpad");
        QCOMPARE(laptopResourceImage(trackpad, pixels).isNull(), fails);
        DrawingInputs drawing;
        const DrawingInputs::Scope scope(&drawing);
        QCOMPARE(laptopResourceImage(trackpad, pixels).isNull(), fails);
        QCOMPARE(drawing.hasFailed(), fails);
    }

    void drawsTheLaptopAroundTheStretchedShot() {
        auto ctx = makePalette(800, 600, 1, Qt::red);
        ctx->canvasManager()->setDevice(makeDevice(Devices::MacBookPro2023, ctx->source()));
        const auto r = CanvasRenderer::renderImage(ctx.get(), 1);
        QVERIFY2(!r.image.isNull(), qPrintable(r.error));
        QCOMPARE(r.image.size(), QSize(2373, 1486));
        const QPointF area(100, 100);
        QVERIFY(near(pixel(r.image, area + QPointF(201, 600)), QColor(0xB5, 0xB5, 0xB7), 3,
                     PixelChannels::rgb)); // rim
        QVERIFY(near(pixel(r.image, area + QPointF(212, 600)), Qt::black, 3,
                     PixelChannels::rgb)); // bezel
        // The shot fills the whole screen, its bottom corners square.
        for (QPointF p :
             {QPointF(864, 558), QPointF(2, 1115), QPointF(1726, 1115), QPointF(1700, 40)})
            QVERIFY2(near(pixel(r.image, kScreen + p), Qt::red, 3, PixelChannels::rgb),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(!near(pixel(r.image, kScreen + QPointF(1, 1)), Qt::red, 3,
                      PixelChannels::rgb)); // top corners round
        QVERIFY(near(pixel(r.image, kScreen + QPointF(834, 3)), Qt::black, 3,
                     PixelChannels::rgb)); // the notch
        const QColor hinge = pixel(r.image, area + QPointF(1000, 1170));
        QVERIFY(hinge.red() < 0x40 && hinge.red() >= 0x11);
        const QColor base = pixel(r.image, area + QPointF(1086, 1230));
        QVERIFY(base.alpha() == 255 && base.red() > 150);
    }

    void blurAreasOnTheScreen_data() {
        QTest::addColumn<bool>("cropping");
        QTest::addColumn<bool>("asDrawing");
        QTest::newRow("placed") << false << false;
        QTest::newRow("being drawn") << false << true;
        // Crop mode hides the other annotations; what an area covers still never shows.
        QTest::newRow("placed, while cropping") << true << false;
        QTest::newRow("being drawn, while cropping") << true << true;
    }
    void blurAreasOnTheScreen() {
        QFETCH(bool, cropping);
        QFETCH(bool, asDrawing);
        auto ctx = splitShotOnLaptop();
        // Over the black-white edge of the screen (x = 864 on the screen).
        const QRectF area(kScreen + QPointF(814, 500), QSizeF(100, 50));
        if (asDrawing) {
            ctx->shapeManager()->setDrawingShape(
                std::make_shared<DrawableBlur>(ctx->undoManager(), area, nullptr));
        } else {
            placeBlur(*ctx, area);
        }
        ctx->canvasManager()->setIsCropping(cropping);
        const MacBookPro2023Look look = MacBookPro2023Look::of(ctx.get());
        QCOMPARE(look.blurAreas, QList<QRectF>{QRectF(814, 500, 100, 50)});

        QImage image(2373, 1486, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintMacBookPro2023(painter, QPointF(2373, 1486) / 2, look);
        painter.end();
        const QColor inside = pixel(image, kScreen + QPointF(860, 525));
        QVERIFY(inside.red() > 20);
        // Outside the area the screen stays sharp.
        QVERIFY(near(pixel(image, kScreen + QPointF(860, 600)), Qt::black, 3, PixelChannels::rgb));
    }

    void blurAreaFollowsInsetAndExpansion() {
        auto ctx = splitShotOnLaptop();
        ctx->updateInset(10, true);
        ctx->canvasManager()->setPadding(50);
        placeBlur(*ctx, QRectF(50 + 10 + 222.5, 50 + 10 + 22.5, 100, 50));
        QCOMPARE(MacBookPro2023Look::of(ctx.get()).blurAreas, QList<QRectF>{QRectF(0, 0, 100, 50)});
    }

    // The screen's blur starts from the shot's own pixels, shared with the source: the blur
    // must give the same result as for a private copy, every time.
    void blurOfASharedShotIsComplete() {
        QImage shot(300, 200, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::white);
        QPainter(&shot).fillRect(0, 0, 150, 200, Qt::black);
        const QImage expected = GaussianBlur::blur(shot.convertToFormat(QImage::Format_ARGB32), 6,
                                                   GaussianBlur::Edges::opaque);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(GaussianBlur::blur(shot, 6, GaussianBlur::Edges::opaque), expected);
    }

    void codeCardGetsAMessage() {
        auto* source = new TextSource;
        ImagePaletteContext ctx(QStringLiteral("canvas code"), source,
                                QDateTime::currentDateTime());
        ctx.canvasManager()->setDevice(makeDevice(Devices::MacBookPro2023, source));
        const MacBookPro2023Look look = MacBookPro2023Look::of(&ctx);
        QVERIFY(!look.isImage);
        const auto r = CanvasRenderer::renderImage(&ctx, 1);
        QVERIFY(!r.image.isNull());
        QVERIFY(!near(pixel(r.image, QPointF(100 + 201, 100 + 600)), QColor(0xB5, 0xB5, 0xB7), 3,
                      PixelChannels::rgb));
        // The message plate sits in the middle.
        QVERIFY(pixel(r.image, QPointF(2373, 1486) / 2).alpha() > 200);
    }
};

QTEST_MAIN(TestLaptop)
#include "tst_backgrounds_laptop.moc"
