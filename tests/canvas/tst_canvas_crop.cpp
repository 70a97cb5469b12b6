/*
 * Exercises the crop overlay of an image palette: free drags that draw, move or clear the selected
 * area, drags of its edge and corner knobs, and the confirm and cancel paths that replace the
 * palette's source and leave crop mode. Most tests drive a CroppingMask directly through an
 * Overlay whose identity transform makes overlay coordinates and shot points the same. The last
 * two tests install the overlay in a host widget and feed it real pointer and key events. Overlay
 * switches crop mode on before it makes its mask, which is the state in which the host lays one.
 */
#include "../common/CanvasFixture.h"

#include "canvas/CroppingMask.h"
#include "canvas/SliderRow.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "shared/InspectorRow.h"

#include <QHBoxLayout>

#include <QtTest>

using Knob = CroppingMask::Knob;

namespace {
// The overlay over a shot, with shot points as its own coordinates.
struct Overlay {
    // Declared before mask, so the mask, which is handed the raw context pointer, is destroyed
    // first.
    std::unique_ptr<ImagePaletteContext> ctx;
    std::unique_ptr<CroppingMask> mask;

    // The defaults give a 400x300 shot at scale 1; the identity transform returned to the mask is
    // what lets test points stand as shot points.
    explicit Overlay(int w = 400, int h = 300, double scale = 1) : ctx(makePalette(w, h, scale)) {
        ctx->canvasManager()->setIsCropping(true);
        mask = std::make_unique<CroppingMask>(ctx.get(), [] { return QTransform(); });
    }
    // One drag of the overlay through the given points (the first is the press).
    void drag(const QList<QPointF>& points) {
        // Every update pairs the press point with the current one, so the first update carries no
        // movement; e.g. straight({50,40},{10,100}) sends (50,40) paired with (50,40), (50,40),
        // (30,70) and (10,100).
        for (const QPointF& p : points)
            mask->handleDragUpdate({points.first(), p});
        // Ending is sent even for a one-point list, so a bare click still closes the gesture.
        mask->handleDragEnded();
    }
};

// The start is repeated so that the second update arms the drag before the midpoint and end can
// change anything.
QList<QPointF> straight(QPointF from, QPointF to) {
    return {from, from, (from + to) / 2, to};
}
} // namespace

class TestCrop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overlayDrag_data() {
        QTest::addColumn<QRectF>("before");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QRectF>("after");
        // Starting with no area, the drag draws one spanning its extreme points, x from 10 to 50
        // and y from 40 to 100, whatever the drag's direction.
        QTest::newRow("drawn up and left")
            << QRectF() << straight({50, 40}, {10, 100}) << QRectF(10, 40, 40, 60);
        QTest::newRow("click inside keeps the area")
            << QRectF(10, 10, 100, 80) << QList<QPointF>{{50, 50}} << QRectF(10, 10, 100, 80);
        // Pressing outside the area starts a new selection; this one is 60 wide but only 0.5 high,
        // and the result is no area at all rather than the old one.
        QTest::newRow("under a point high clears")
            << QRectF(10, 10, 100, 80) << straight({200, 200}, {260, 200.5}) << QRectF();
        // Pressing inside moves the area by (850, 850); it stops where its far corner meets the
        // 400x300 shot, at 400 - 100 = 300 and 300 - 80 = 220, keeping its size.
        QTest::newRow("moved far stays inside the shot")
            << QRectF(10, 10, 100, 80) << straight({50, 50}, {900, 900})
            << QRectF(300, 220, 100, 80);
        // The same clamp on the near side: (10,10) moved by (-150,-150) stops at the origin.
        QTest::newRow("moved past the origin")
            << QRectF(10, 10, 100, 80) << straight({50, 50}, {-100, -100}) << QRectF(0, 0, 100, 80);
        // The second update only arms the drag, as a drag with minimum distance 0 does.
        QTest::newRow("one move draws nothing")
            << QRectF() << QList<QPointF>{{10, 10}, {60, 60}} << QRectF();
    }
    void overlayDrag() {
        QFETCH(QRectF, before);
        QFETCH(QList<QPointF>, points);
        Overlay o;
        o.mask->state()->setArea(before);
        o.drag(points);
        QTEST(o.mask->state()->area(), "after");
        QCOMPARE(o.mask->state()->lastArea(), QRectF());
        // Whatever the gesture did, ending it leaves no moving or selecting state behind.
        QVERIFY(!o.mask->state()->isMoving() && !o.mask->state()->isSelecting());
        QCOMPARE(o.mask->gestureState(), GestureProgress::inactive);
    }

    // With shapes unable to move, a drag outside the area (which would draw) and one inside it
    // (which would move) both leave the area unchanged.
    void overlayDragWaitsWhileShapesCannotMove() {
        Overlay o;
        o.mask->state()->setArea(QRectF(10, 10, 100, 80));
        o.ctx->shapeManager()->setCanMoveShape(false);
        o.drag(straight({300, 200}, {350, 250}));
        o.drag(straight({50, 50}, {90, 90}));
        QCOMPARE(o.mask->state()->area(), QRectF(10, 10, 100, 80));
        // The knobs still work.
        o.mask->knobDragStarted();
        // The right knob takes only the x part of the translation, widening 100 to 120.
        o.mask->knobDragChanged(Knob::right, QSizeF(20, 0));
        o.mask->knobDragEnded();
        QCOMPARE(o.mask->state()->area(), QRectF(10, 10, 120, 80));
    }

    // Each row gives the whole translation from the drag's start; the rows with stray parts show
    // that top and bottom ignore x, and left and right ignore y.
    void knobRules_data() {
        QTest::addColumn<int>("knob");
        QTest::addColumn<QSizeF>("translation");
        QTest::addColumn<QRectF>("after");
        // From the area (100, 100, 100, 60).
        QTest::newRow("left inward")
            << int(Knob::left) << QSizeF(30, 99) << QRectF(130, 100, 70, 60);
        // An edge dragged over the opposite one flips the area rather than collapsing it: left
        // goes to 100 + 130 = 230, past the right edge at 200, giving x 200 and width 30.
        QTest::newRow("left past right edge")
            << int(Knob::left) << QSizeF(130, 0) << QRectF(200, 100, 30, 60);
        QTest::newRow("right past left edge")
            << int(Knob::right) << QSizeF(-130, 5) << QRectF(70, 100, 30, 60);
        // Top goes to 100 + 80 = 180, past the bottom at 160, so the area spans 160 to 180.
        QTest::newRow("top past bottom edge")
            << int(Knob::top) << QSizeF(7, 80) << QRectF(100, 160, 100, 20);
        QTest::newRow("bottom past top edge")
            << int(Knob::bottom) << QSizeF(0, -90) << QRectF(100, 70, 100, 30);
        // A corner moves both of its edges: left to 250 flips past 200 for width 50, and top goes
        // to 110 for height 50.
        QTest::newRow("top-left past right edge")
            << int(Knob::topLeft) << QSizeF(150, 10) << QRectF(200, 110, 50, 50);
        // Knob drags are not held inside the 400x300 shot, unlike the moves in overlayDrag: right
        // and bottom reach 700 and 660.
        QTest::newRow("bottom-right outward")
            << int(Knob::bottomRight) << QSizeF(500, 500) << QRectF(100, 100, 600, 560);
    }
    void knobRules() {
        QFETCH(int, knob);
        QFETCH(QSizeF, translation);
        Overlay o;
        o.mask->state()->setArea(QRectF(100, 100, 100, 60));
        o.mask->knobDragStarted();
        // The half-way update comes first; the result still matches the full translation alone, so
        // the second call replaces the first rather than adding to it.
        o.mask->knobDragChanged(Knob(knob), translation / 2);
        o.mask->knobDragChanged(Knob(knob), translation); // measured from the drag's start
        QTEST(o.mask->state()->area(), "after");
        o.mask->knobDragEnded();
        // Ending a knob drag clears the saved area, as ending a free drag does.
        QCOMPARE(o.mask->state()->lastArea(), QRectF());
    }

    // Edge knobs sit at the middle of their edge and corner knobs at the corner; for
    // (10,20,100,60) the left knob is at x 10, y 20 + 60/2 = 50.
    void knobCentres() {
        const QRectF a(10, 20, 100, 60);
        QCOMPARE(knobCentre(Knob::left, a), QPointF(10, 50));
        QCOMPARE(knobCentre(Knob::bottom, a), QPointF(60, 80));
        QCOMPARE(knobCentre(Knob::right, a), QPointF(110, 50));
        QCOMPARE(knobCentre(Knob::top, a), QPointF(60, 20));
        QCOMPARE(knobCentre(Knob::bottomRight, a), QPointF(110, 80));
    }

    void sizeLabel() {
        // Width and height are cut to whole points toward zero, so 120.7 gives 120, not 121; the
        // origin plays no part.
        QCOMPARE(CroppingMask::sizeLabelText(QRectF(10.9, 20, 120.7, 60.2)),
                 QStringLiteral("120x60 px"));
        QCOMPARE(CroppingMask::hintText(),
                 QStringLiteral("Select an area and double click to confirm"));
    }

    void confirmCutsWithOneUndoStep() {
        // At scale 2 each shot point is two bitmap pixels.
        Overlay o(400, 300, 2);
        Source* before = o.ctx->source();
        // Draws the area (10,20,100,50) on a shot that has no area yet.
        o.drag(straight({10, 20}, {110, 70}));
        o.mask->confirm();
        endEvent(*o.ctx);
        QVERIFY(!o.ctx->canvasManager()->isCropping());
        auto* cut = qobject_cast<ImageSource*>(o.ctx->source());
        QVERIFY(cut && cut != before);
        QCOMPARE(cut->scaleFactor(), 2.0);
        // 100x50 points at scale 2 give a 200x100 pixel bitmap.
        QCOMPARE(cut->bitmap().size(), QSize(200, 100));
        // The canvas is the cut size with 200 added in each direction, just as the uncut 400x300
        // shot gave 600x500.
        QCOMPARE(o.ctx->canvasManager()->canvasSize(), QSizeF(300, 250));
        QCOMPARE(o.ctx->undoManager()->undoCount(), 1);
        // A single undo brings back both the old source and the old canvas size.
        o.ctx->undoManager()->undo();
        QCOMPARE(o.ctx->source(), before);
        QCOMPARE(o.ctx->canvasManager()->canvasSize(), QSizeF(600, 500));
        QVERIFY(!o.ctx->canvasManager()->isCropping()); // undo does not bring crop mode back
    }

    void confirmWithoutACut_data() {
        QTest::addColumn<QRectF>("area");
        QTest::newRow("no area") << QRectF();
        // The area lies wholly beyond the 400x300 shot, so there is nothing to cut.
        QTest::newRow("outside the shot") << QRectF(500, 400, 50, 50);
    }
    void confirmWithoutACut() {
        QFETCH(QRectF, area);
        Overlay o;
        Source* before = o.ctx->source();
        o.mask->state()->setArea(area);
        o.mask->confirm();
        endEvent(*o.ctx);
        QCOMPARE(o.ctx->source(), before);
        QVERIFY(!o.ctx->canvasManager()->isCropping());
        // Confirm still leaves crop mode, but records no undo step when there is nothing to cut.
        QCOMPARE(o.ctx->undoManager()->undoCount(), 0);
    }

    void cancelEndsCropModeOnly() {
        Overlay o;
        Source* before = o.ctx->source();
        o.mask->state()->setArea(QRectF(10, 10, 50, 50));
        // Cancel drops a drawn area without touching the source or the undo stack.
        o.mask->cancel();
        endEvent(*o.ctx);
        QVERIFY(!o.ctx->canvasManager()->isCropping());
        QCOMPARE(o.ctx->source(), before);
        QCOMPARE(o.ctx->undoManager()->undoCount(), 0);
    }

    // The host lays a fresh overlay over the shot each time crop mode turns on, and drives it
    // with the pointer in its own coordinates.
    void hostWithPointer() {
        auto ctx = makePalette(400, 300);
        QWidget host;
        host.resize(800, 600);
        // The canvas drawn at half size, 10 points in.
        auto* installed = CroppingMaskHost::install(&host, ctx.get(), [] {
            // This transform maps canvas points to host points; shot points sit a further 100 in,
            // as the at helper shows.
            QTransform t;
            t.translate(10, 10);
            t.scale(0.5, 0.5);
            return t;
        });
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // No overlay exists until crop mode turns on.
        QVERIFY(!installed->mask());
        ctx->canvasManager()->setIsCropping(true);
        CroppingMask* mask = installed->mask();
        QVERIFY(mask);
        // The overlay covers the whole host, not just the drawn canvas.
        QCOMPARE(mask->geometry(), host.rect());

        // Shot point p lies at 10 + (100 + p) / 2 in the host.
        auto at = [](QPointF p) {
            // E.g. shot point (20,20) is canvas point (120,120), which lands at (70,70) in the
            // host.
            return ((QPointF(100, 100) + p) / 2 + QPointF(10, 10)).toPoint();
        };
        QTest::mousePress(mask, Qt::LeftButton, {}, at({20, 20}));
        QTest::mouseMove(mask, at({60, 40}));
        QTest::mouseMove(mask, at({100, 60}));
        QTest::mouseMove(mask, at({120, 80}));
        QTest::mouseRelease(mask, Qt::LeftButton, {}, at({120, 80}));
        // The area spans from the press at (20,20) to the last point at (120,80).
        QCOMPARE(mask->state()->area(), QRectF(20, 20, 100, 60));

        // The bottom-right knob.
        QTest::mousePress(mask, Qt::LeftButton, {}, at({120, 80}));
        // The press landed on the area's bottom-right corner, so this drag moves that knob instead
        // of drawing anew; +20 each way makes 100x60 into 120x80.
        QTest::mouseMove(mask, at({130, 90}));
        QTest::mouseMove(mask, at({140, 100}));
        QTest::mouseRelease(mask, Qt::LeftButton, {}, at({140, 100}));
        QCOMPARE(mask->state()->area(), QRectF(20, 20, 120, 80));

        // Esc is sent to the host, not the overlay, and still ends crop mode and removes the
        // overlay.
        QTest::keyClick(&host, Qt::Key_Escape);
        QVERIFY(!ctx->canvasManager()->isCropping());
        QVERIFY(!installed->mask());
        // Runs pending deferred deletions so the removed overlay is gone before the next one is
        // made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ctx->canvasManager()->setIsCropping(true);
        // Turning crop mode on again makes a fresh overlay.
        QVERIFY(installed->mask());
        QCOMPARE(installed->mask()->state()->area(), QRectF()); // starts with no area
        // Choosing a device frame while cropping takes the overlay away.
        ctx->canvasManager()->setDevice(makeDevice(Devices::MacBookPro2023, ctx->source()));
        QVERIFY(!installed->mask()); // no overlay under the laptop frame
    }

    // Return and Esc typed into a field of the inspector are the field's, not the crop's.
    void keysInAFieldDoNotCrop() {
        auto ctx = makePalette(400, 300);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* host = new QWidget;
        host->setFixedSize(300, 300);
        layout->addWidget(host);
        // A slider row with a number field, placed beside the host so focus can be held away from
        // the overlay.
        auto* padding = new SliderRow(SliderRows::padding, ctx.get());
        layout->addWidget(padding);
        CroppingMaskHost* installed =
            CroppingMaskHost::install(host, ctx.get(), [] { return QTransform(); });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ctx->canvasManager()->setIsCropping(true);
        CroppingMask* mask = installed->mask();
        QVERIFY(mask);
        mask->state()->setArea(QRectF(10, 10, 100, 80));

        auto* field = padding->findChild<NumberField*>();
        QVERIFY(field);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // Each key is typed into the field; none of them may end crop mode, even with an area
        // ready to confirm.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
            QTest::keyClick(field, Qt::Key(key));
            QVERIFY(ctx->canvasManager()->isCropping());
        }
        // The shot keeps its full 400 width, so nothing was cut.
        QCOMPARE(ctx->source()->width(), 400.0);

        // On the overlay, Return confirms the crop.
        mask->setFocus();
        QTRY_VERIFY(mask->hasFocus());
        QTest::keyClick(mask, Qt::Key_Return);
        QVERIFY(!ctx->canvasManager()->isCropping());
        // With an identity transform, the area's 100-point width becomes the new source width.
        QCOMPARE(ctx->source()->width(), 100.0);
    }
};

QTEST_MAIN(TestCrop)
#include "tst_canvas_crop.moc"
