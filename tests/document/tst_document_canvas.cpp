/*
 * Checks CanvasManager's layout through an ImagePaletteContext: the defaults of a new canvas, how
 * an aspect ratio and padding become width and height expansions and the canvas size, how padding
 * is rounded, the zoom's bounds and the animation a zoom brings, how the draggable transform joins
 * the canvas transform, what stops a palette's canvas from moving, and how the canvas size follows
 * the source's scale and the device. Each case builds its own context over a plain shot, so no
 * state passes between cases.
 */
#include "../common/Shots.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImageManager.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "shared/ChangeAnimation.h"

#include <QtTest>
#include <bit>
#include <cmath>
#include <limits>

class TestCanvasManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newCanvas() {
        ImagePaletteContext ctx("canvas x", shot(800, 600), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        // The default scale is compared by its exact bits, not with qFuzzyCompare, so a value off
        // in its last bits fails.
        QCOMPARE(std::bit_cast<quint64>(cm->canvasScale()), quint64(0x3FF0000000000005ULL));
        QCOMPARE(cm->canvasScaleAnchor(), QPointF(0.5, 0.5));
        QVERIFY(cm->xform().isIdentity());
        QVERIFY(cm->draggableTransform().isIdentity());
        QVERIFY(cm->canMoveCanvas());
        QVERIFY(cm->aspectRatio().isAuto());
        QVERIFY(!cm->isCropping());
        QCOMPARE(cm->minExpandWidth(), 0.0);
        QCOMPARE(cm->padding(), 100.0);
        // With padding 100 on each side of the 800 x 600 shot, the canvas is 800 + 2 * 100 by 600
        // + 2 * 100, so 1000 x 800.
        QCOMPARE(cm->canvasSize(), QSizeF(1000, 800));
        QVERIFY(qobject_cast<NoDevice*>(cm->device()));
        QCOMPARE(cm->imageManager()->originalSource(), ctx.source());
    }

    void expansionsForRatio_data() {
        QTest::addColumn<AspectRatio>("ratio");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("minExpandWidth");
        QTest::addColumn<double>("expandWidth");
        QTest::addColumn<double>("expandHeight");
        QTest::addColumn<QSizeF>("canvas");
        QTest::newRow("auto") << AspectRatio() << 100.0 << 0.0 << 100.0 << 100.0
                              << QSizeF(1000, 800);
        QTest::newRow("1:1") << AspectRatio::custom(1, 1) << 100.0 << 0.0 << 100.0 << 200.0
                             << QSizeF(1000, 1000);
        // For 16:9 with padding 100: width 800 + 2 * 700/3 = 3800/3, height 600 + 2 * 56.25 =
        // 712.5, and 3800/3 over 712.5 is 16/9.
        QTest::newRow("16:9") << AspectRatio::custom(16, 9) << 100.0 << 400.0 / 3 << 700.0 / 3
                              << 56.25 << QSizeF(3800.0 / 3, 712.5);
        // With no padding the 9:16 canvas keeps the shot's width, and the height grows to 800 /
        // 0.5625, the extra split evenly above and below.
        QTest::newRow("9:16") << AspectRatio::custom(9, 16) << 0.0 << 0.0 << 0.0
                              << (800 / 0.5625 - 600) / 2 << QSizeF(800, 800 / 0.5625);
        // A side that is not finite or not above zero cannot be divided by: laid out as auto.
        QTest::newRow("zero side")
            << AspectRatio::custom(16, 0) << 100.0 << 0.0 << 100.0 << 100.0 << QSizeF(1000, 800);
        // Padding 50 here shows that an unusable ratio still keeps the padding: 800 + 100 by 600 +
        // 100, so 900 x 700.
        QTest::newRow("negative side")
            << AspectRatio::custom(-4, 3) << 50.0 << 0.0 << 50.0 << 50.0 << QSizeF(900, 700);
        QTest::newRow("infinite side")
            << AspectRatio::custom(std::numeric_limits<double>::infinity(), 1) << 100.0 << 0.0
            << 100.0 << 100.0 << QSizeF(1000, 800);
        QTest::newRow("nan side") << AspectRatio::custom(std::nan(""), 1) << 100.0 << 0.0 << 100.0
                                  << 100.0 << QSizeF(1000, 800);
    }
    void expansionsForRatio() {
        QFETCH(AspectRatio, ratio);
        QFETCH(double, padding);
        ImagePaletteContext ctx("canvas x", shot(800, 600), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        cm->setPadding(padding);
        ctx.applyAspectRatio(ratio);
        QTEST(cm->minExpandWidth(), "minExpandWidth");
        QTEST(cm->expandWidth(), "expandWidth");
        QTEST(cm->expandHeight(), "expandHeight");
        QFETCH(QSizeF, canvas);
        QVERIFY2(qFuzzyCompare(cm->canvasWidth(), canvas.width()),
                 qPrintable(QString::number(cm->canvasWidth())));
        QVERIFY2(qFuzzyCompare(cm->canvasHeight(), canvas.height()),
                 qPrintable(QString::number(cm->canvasHeight())));
        // The ratio itself is checked only for a usable ratio; the rows with a bad side are
        // checked by size alone.
        if (ratio.isUsable())
            QVERIFY(qFuzzyCompare(cm->canvasWidth() / cm->canvasHeight(), ratio.w() / ratio.h()));
    }

    void paddingRounding_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("padding");
        QTest::addColumn<double>("expandWidth");
        // Padding is stored rounded to thousandths, half away from zero, while the expansion keeps
        // the value as given; a negative padding becomes zero in both.
        QTest::newRow("thousandths") << 12.3456 << 12.346 << 12.3456;
        QTest::newRow("half away from zero") << 3.0625 << 3.063 << 3.0625;
        QTest::newRow("negative") << -5.0 << 0.0 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
    }
    void paddingRounding() {
        QFETCH(double, x);
        ImagePaletteContext ctx("canvas x", shot(800, 600), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        cm->setPadding(x);
        QTEST(cm->padding(), "padding");
        QTEST(cm->expandWidth(), "expandWidth");
        QCOMPARE(cm->expandHeight(), cm->expandWidth());
    }

    void heightExpansionUnderAutoIgnoresItsArgument() {
        ImagePaletteContext ctx("canvas x", shot(800, 600), QDateTime::currentDateTime());
        // Under auto both expansions are the padding, 100, whatever the argument.
        QCOMPARE(ctx.canvasManager()->heightExpansion(7), 100.0);
        QCOMPARE(ctx.canvasManager()->widthExpansion(7), 100.0);
    }

    void zoom_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("animated");
        // A zoom out from a scale at or below 0.1, or in from one above 100, leaves or pulls the
        // scale to that bound without animating; from inside the range the target is reached even
        // past a bound, as 0.15 to 0.075 shows, with the zoom spring.
        QTest::newRow("at min, out: pinned") << 0.1 << 0.09 << 0.9 << 0.1 << false;
        QTest::newRow("near min, out: target") << 0.15 << 0.075 << 0.5 << 0.075 << true;
        QTest::newRow("below min, out: pinned") << 0.075 << 0.0375 << 0.5 << 0.1 << false;
        QTest::newRow("above max, in: pinned") << 120.0 << 132.0 << 1.1 << 100.0 << false;
        QTest::newRow("above max, out: target") << 120.0 << 108.0 << 0.9 << 108.0 << true;
        QTest::newRow("factor 1 at min") << 0.1 << 0.1 << 1.0 << 0.1 << true;
        QTest::newRow("factor 1 at max") << 150.0 << 150.0 << 1.0 << 150.0 << true;
        // A huge scroll gives a factor at or below zero; the zoom stays positive.
        QTest::newRow("negative factor") << 2.0 << -2.0 << -1.0 << 0.02 << true;
        QTest::newRow("zero factor") << 2.0 << 0.0 << 0.0 << 0.02 << true;
        QTest::newRow("nan factor") << 2.0 << std::nan("") << std::nan("") << 2.0 << true;
        QTest::newRow("zero target") << 2.0 << 0.0 << 0.5 << 1.0 << true;
    }
    void zoom() {
        QFETCH(double, start);
        QFETCH(double, target);
        QFETCH(double, factor);
        ImagePaletteContext ctx("canvas x", shot(10, 10), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        cm->setCanvasScale(start);
        std::optional<SpringSpec> spring;
        bool notified = false;
        connect(cm, &CanvasManager::canvasScaleChanged, this, [&] {
            notified = true;
            spring = currentChangeAnimation();
        });
        cm->zoom(target, factor);
        QFETCH(double, result);
        QVERIFY2(qFuzzyCompare(cm->canvasScale(), result),
                 qPrintable(QString::number(cm->canvasScale())));
        QVERIFY(cm->canvasScale() > 0);
        QFETCH(bool, animated);
        // The animation is checked only when canvasScaleChanged fired, so a case whose scale does
        // not change need not signal.
        if (notified) QCOMPARE(spring.has_value(), animated);
        if (spring) QCOMPARE(*spring, Springs::zoom);
    }

    void canvasTransformTranslatesInXformSpace() {
        ImagePaletteContext ctx("canvas x", shot(10, 10), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        cm->setXform(QTransform(2, 0, 0, 3, 10, 20));
        cm->setDraggableTransform(QTransform(5, 0, 0, 5, 4, -1));
        const QTransform t = ctx.canvasTransform();
        // The draggable translation goes through the xform but its scale does not: 2 * 4 + 10 = 18
        // and 3 * -1 + 20 = 17, while m11 and m22 stay the xform's 2 and 3.
        QCOMPARE(t.dx(), 18.0);
        QCOMPARE(t.dy(), 17.0);
        QCOMPARE(t.m11(), 2.0);
        QCOMPARE(t.m22(), 3.0);
    }

    void pinnedPaletteCannotMoveCanvas() {
        ImagePaletteContext ctx("canvas x", shot(10, 10), QDateTime::currentDateTime());
        QSignalSpy spy(&ctx, &ImagePaletteContext::canMoveCanvasChanged);
        QVERIFY(ctx.canMoveCanvas());
        ctx.setIsPinned(true);
        QVERIFY(!ctx.canMoveCanvas());
        // Pinning changes only the context's answer; the canvas manager's own flag stays true.
        QVERIFY(ctx.canvasManager()->canMoveCanvas());
        ctx.setIsPinned(false);
        ctx.canvasManager()->setCanMoveCanvas(false);
        QVERIFY(!ctx.canMoveCanvas());
        // One signal each for pin, unpin and the manager's flag turning false.
        QCOMPARE(spy.count(), 3);
    }

    void canvasSizeFollowsDeviceAndSource() {
        ImagePaletteContext ctx("canvas x", shot(800, 600), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        QSignalSpy spy(cm, &CanvasManager::canvasSizeChanged);
        static_cast<ImageSource*>(ctx.source())->setScaleFactor(2);
        // At scale factor 2 the shot counts as 400 x 300, plus 100 padding each side: 600 x 500;
        // an inset of 10 then adds 20 to each dimension.
        QCOMPARE(cm->canvasSize(), QSizeF(600, 500));
        ctx.device()->setInset(10);
        QCOMPARE(cm->canvasSize(), QSizeF(620, 520));
        cm->setDevice(new MacBookPro2023(ctx.source()));
        QCOMPARE(cm->canvasSize(), QSizeF(2373, 1486));
        // At least one change per step; more are allowed.
        QVERIFY(spy.count() >= 3);
    }
};

QTEST_MAIN(TestCanvasManager)
#include "tst_document_canvas.moc"
