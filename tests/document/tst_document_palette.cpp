/*
 * Tests a new ImagePaletteContext's starting state, ImageSource scaling and the save and copy
 * flow. The flow test connects two contexts to two canvas windows so it can tell which palette
 * posted, that it was saving while the signal ran, and that only its own window closed afterwards.
 */
#include "../common/Shots.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImageManager.h"
#include "document/ImagePaletteContext.h"
#include "document/PresetManager.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"
#include "shared/Panels.h"

#include <QtTest>

class TestPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newContext() {
        const QDateTime time = QDateTime::currentDateTime();
        ImagePaletteContext ctx("canvas 1", shot(200, 100), time);
        QCOMPARE(ctx.windowID(), QString("canvas 1"));
        QCOMPARE(ctx.captureTime(), time);
        // A new context has no palette size, pin, saving state, undo step, shapes, brush or
        // preset.
        QCOMPARE(ctx.paletteSize(), QSizeF(0, 0));
        QVERIFY(!ctx.isPinned());
        QVERIFY(!ctx.isSaving());
        QVERIFY(ctx.undoManager() && !ctx.undoManager()->canUndo());
        QVERIFY(ctx.shapeManager()->shapeSet().isEmpty());
        QVERIFY(ctx.shapeManager()->lowerShapeSet().isEmpty());
        QVERIFY(!ctx.shapeManager()->selectedShape());
        QVERIFY(!ctx.shapeManager()->drawingShape());
        QVERIFY(ctx.shapeManager()->canMoveShape());
        QVERIFY(!ctx.brushManager()->brush());
        QVERIFY(!ctx.brushManager()->lastBrush());
        QVERIFY(ctx.brushManager()->lastBrushes().isEmpty());
        QVERIFY(!ctx.presetManager()->preset());
        QCOMPARE(ctx.canvasManager()->backgroundManager()->backgroundView()->id(), QString("0"));
        // The palette keeps its source alive.
        QCOMPARE(ctx.source()->parent(), &ctx);
    }

    void imageSourceSizeFollowsScale() {
        ImageSource source(QImage(200, 100, QImage::Format_ARGB32));
        QCOMPARE(source.width(), 200.0);
        QCOMPARE(source.height(), 100.0);
        QSignalSpy spy(&source, &Source::sizeChanged);
        source.setScaleFactor(2);
        QCOMPARE(source.width(), 100.0);
        QCOMPARE(source.height(), 50.0);
        // Scale 2 halves 200x100 to 100x50 and emits sizeChanged once; the same factor again emits
        // nothing.
        QCOMPARE(spy.count(), 1);
        source.setScaleFactor(2);
        QCOMPARE(spy.count(), 1);
    }

    void saveAndCopyBroadcastWhileSavingThenCloseTheWindow_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("download") << false;
        QTest::newRow("copy") << true;
    }
    void saveAndCopyBroadcastWhileSavingThenCloseTheWindow() {
        QFETCH(bool, copy);
        ImagePaletteContext ctx("canvas 2", shot(20, 10), QDateTime::currentDateTime());
        ImagePaletteContext other("canvas 3", shot(20, 10), QDateTime::currentDateTime());
        QPointer<CanvasPanel> window = makeCanvasWindow("canvas 2", new QWidget);
        QPointer<CanvasPanel> otherWindow = makeCanvasWindow("canvas 3", new QWidget);
        // Each context's closeRequested closes its own window, so only window may close after the
        // save.
        connect(&ctx, &ImagePaletteContext::closeRequested, window, &QWidget::close);
        connect(&other, &ImagePaletteContext::closeRequested, otherWindow, &QWidget::close);
        window->show();
        otherWindow->show();

        ImagePaletteContext* sender = nullptr;
        bool savingDuringPost = false;
        bool windowOpenDuringPost = false;
        int wrongKind = 0;
        // Runs inside the signal, so it records saving and window state at the moment of the post.
        auto receive = [&](ImagePaletteContext* from) {
            sender = from;
            savingDuringPost = ctx.isSaving() && !other.isSaving();
            // QPointer reads null once a window is deleted, so each window check tests it first.
            windowOpenDuringPost = window && window->isVisible();
        };
        const auto wanted = copy ? &ImagePaletteContext::copyCanvasRequested
                                 : &ImagePaletteContext::downloadCanvasRequested;
        const auto unwanted = copy ? &ImagePaletteContext::downloadCanvasRequested
                                   : &ImagePaletteContext::copyCanvasRequested;
        for (ImagePaletteContext* palette : {&ctx, &other}) {
            connect(palette, wanted, this, [&, palette] { receive(palette); });
            // Counts a post of the other kind, which must never happen.
            connect(palette, unwanted, this, [&] { ++wrongKind; });
        }
        if (copy)
            ctx.copyCanvas();
        else
            ctx.downloadCanvas();

        QCOMPARE(sender, &ctx);
        QVERIFY(savingDuringPost);
        QVERIFY(windowOpenDuringPost);
        QCOMPARE(wrongKind, 0);
        QVERIFY(!ctx.isSaving());
        // The window may have been deleted or only hidden; either passes.
        QVERIFY(!window || !window->isVisible());
        QVERIFY(otherWindow->isVisible());
        delete otherWindow;
        // Delivers pending deferred deletions before the contexts and the test object are
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void saveWithoutAWindowStillBroadcastsAndResets() {
        // No window is made for this id, yet the post still happens once and saving ends.
        ImagePaletteContext ctx("canvas gone", shot(20, 10), QDateTime::currentDateTime());
        int posts = 0;
        connect(&ctx, &ImagePaletteContext::downloadCanvasRequested, this, [&] { ++posts; });
        ctx.downloadCanvas();
        QCOMPARE(posts, 1);
        QVERIFY(!ctx.isSaving());
    }
};

QTEST_MAIN(TestPalette)
#include "tst_document_palette.moc"
