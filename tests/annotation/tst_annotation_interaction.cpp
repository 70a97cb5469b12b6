// Canvas taps and drags, moving, selecting, nudging and deleting shapes, and the selection
// frame with its corner knobs, driven through the layer the canvas widget feeds.
#include "../common/LayerInput.h"
#include "../common/Shots.h"
#include "annotation/core/AnnotationLayer.h"
#include "annotation/core/CanvasInput.h"
#include "annotation/core/FrameController.h"
#include "annotation/core/ShapeModifiers.h"
#include "annotation/core/ShapeView.h"
#include "document/Brush.h"
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>
#include <QPainter>
#include <QtTest>

// Its own meta-object is what initTestCase's view factory is keyed on, so the layer gives each
// FramedShape a FramedShapeView. It inherits DrawableShape's constructors unchanged.
class FramedShape : public DrawableShape {
    Q_OBJECT
public:
    using DrawableShape::DrawableShape;
};

// Uses the frame the way the rectangle and ellipse views do: frame, select, delete.
class FramedShapeView : public ShapeView {
    Q_OBJECT
public:
    // The memo is parented to the view and shared with the frame controller. Tests read its
    // lastRect and offset to check that each drag leaves them cleared.
    FramedShapeView(ImagePaletteContext* ctx, const ShapePtr& shape)
        : ShapeView(ctx, shape), memo(new Memo(this)),
          frame(new FrameController(this, memo, 10, FrameController::roundedRectangle)) {
        selectable();
        deletable();
    }
    // Public, like `frame`, so tests can inspect the memo's state and the knob centres.
    Memo* memo;
    FrameController* frame;
};

// Makes a FramedShape spanning the drag (or at the tap), or none when told so.
class RecordingBrush : public Brush {
    Q_OBJECT
public:
    // When false, onTap and onDrag return null, so no shape is drawn or added.
    bool makesShapes = true;
    // When true, afterTap switches to the select tool by selecting no brush.
    bool selectToolAfterTap = false;
    // Counted so tests can tell whether, and how often, the layer ran each hook.
    int afterTapCalls = 0;
    int afterDragCalls = 0;

    // A 40x20 shape with its top-left at the tap: a tap at (100, 100) gives (100, 100, 40, 20).
    ShapePtr onTap(ImagePaletteContext* ctx, PaletteHost*, QPointF at) override {
        if (!makesShapes) return nullptr;
        return std::make_shared<FramedShape>(ctx->undoManager(), QRectF(at, QSizeF(40, 20)),
                                             nullptr);
    }
    void afterTap(ImagePaletteContext* ctx, PaletteHost*, QPointF) override {
        ++afterTapCalls;
        if (selectToolAfterTap) ctx->selectBrush(nullptr);
    }
    // Called for each move with a fresh shape, so the shape added on release is not the one drawn
    // during the drag. The rect is normalized, so a drag up and to the left still has a positive
    // size: (10, 20) to (60, 70) gives (10, 20, 50, 50).
    ShapePtr onDrag(ImagePaletteContext* ctx, PaletteHost*, const DragValue& drag) override {
        if (!makesShapes) return nullptr;
        return std::make_shared<FramedShape>(
            ctx->undoManager(), QRectF(drag.startLocation, drag.location).normalized(), nullptr);
    }
    // Only counts calls; dragWithoutShapesDoesNothingAtEnd expects none when no shape was made.
    void afterDrag(ImagePaletteContext*, PaletteHost*, const DragValue&) override {
        ++afterDragCalls;
    }
};

namespace {

// Per-test fixture over a 400x300 shot. Members are initialized in declaration order, so `ctx`
// exists before the layer is given `&ctx` and before `shapes` and `undo` are read from it.
struct Palette {
    ImagePaletteContext ctx{"canvas test", shot(400, 300), QDateTime::currentDateTime()};
    AnnotationLayer layer{&ctx, nullptr};
    ShapeManager* shapes = ctx.shapeManager();
    UndoManager* undo = ctx.undoManager();

    // Selects a new RecordingBrush and returns it, so the test can set its flags and read its
    // counters while the context uses it.
    std::shared_ptr<RecordingBrush> useBrush() {
        auto brush = std::make_shared<RecordingBrush>();
        ctx.selectBrush(brush);
        return brush;
    }
    // Closing the group makes the adding an undo step of its own, apart from the test's later
    // actions.
    ShapePtr addFramed(const QRectF& rect) {
        auto shape = std::make_shared<FramedShape>(undo, rect, nullptr);
        ctx.addShape(shape);
        undo->closeGroup();
        return shape;
    }
    // Null when the layer has no view for the shape or the view is of another type.
    FramedShapeView* viewOf(const ShapePtr& shape) {
        return qobject_cast<FramedShapeView*>(layer.viewFor(shape->id()));
    }
    // Four moves by default between press and release.
    void drag(QPointF from, QPointF to, int steps = 4) { dragOn(layer, undo, from, to, steps); }
    void click(QPointF at) { clickOn(layer, undo, at); }
};

} // namespace

class TestInteraction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Springs are off for every test unless one turns them on for itself. The factory is
    // registered once, before any test adds a FramedShape.
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        AnnotationLayer::registerViewFactory(
            &FramedShape::staticMetaObject,
            [](ImagePaletteContext* ctx, const ShapePtr& shape) -> ShapeView* {
                return new FramedShapeView(ctx, shape);
            });
    }

    // --- The empty canvas.

    void tapWithSelectToolOnlyClearsSelection() {
        Palette p;
        const ShapePtr shape = p.addFramed({10, 10, 50, 50});
        p.ctx.selectShape(shape);
        // With the select tool, a press on empty canvas goes to the canvas, and its release clears
        // the selection without adding or removing shapes.
        QCOMPARE(p.layer.press({300, 250}), AnnotationLayer::PressTarget::canvas);
        p.layer.release({300, 250});
        QVERIFY(!p.shapes->selectedShape());
        QCOMPARE(p.shapes->shapeSet().size(), 1);
        // A drag on the empty canvas with the select tool draws nothing (the host pans).
        p.drag({300, 250}, {350, 280});
        QCOMPARE(p.shapes->shapeSet().size(), 1);
        QVERIFY(!p.shapes->drawingShape());
    }

    void tapWithToolAddsSelectsThenRunsHook() {
        // A tap with a tool adds the tool's shape, selects it, and only then runs afterTap.
        Palette p;
        auto brush = p.useBrush();
        brush->selectToolAfterTap = true;
        p.click({100, 100});
        QCOMPARE(p.shapes->shapeSet().size(), 1);
        // The set's only entry.
        const ShapePtr added = p.shapes->shapeSet().begin().value();
        QCOMPARE(p.shapes->selectedShape(), added);
        QCOMPARE(added->rect(), QRectF(100, 100, 40, 20));
        QCOMPARE(brush->afterTapCalls, 1);
        // The hook ran after the shape was added and switched back to the select tool.
        QVERIFY(!p.ctx.brushManager()->brush());
        QVERIFY(p.ctx.canMoveCanvas());
        // A tool that makes nothing still gets its hook.
        auto idle = p.useBrush();
        idle->makesShapes = false;
        p.click({200, 200});
        QCOMPARE(p.shapes->shapeSet().size(), 1);
        QCOMPARE(idle->afterTapCalls, 1);
    }

    // The shape being drawn fades in once: the pointer's moves do not start the fade again, so
    // it ends, and then the shape is painted again as the pointer moves, not between moves.
    void drawnShapeFadesInOnceWhileThePointerMoves() {
        // Springs are on for this test only; the scope guard turns them off even when a check ends
        // the test early.
        Palette p;
        p.useBrush();
        setSpringAnimationsEnabled(true);
        const auto plainAgain = qScopeGuard([] { setSpringAnimationsEnabled(false); });
        const CanvasInput* input = p.layer.canvasInput();
        // The press and first move start drawing, and with it the fade.
        p.layer.press({10, 20});
        p.layer.move({60, 70});
        // Moves closer together than the fade lasts.
        QElapsedTimer clock;
        clock.start();
        // Moves one point further every 30 ms until the fade reaches 1, giving up after 3 s. The
        // moves come faster than the fade lasts, so restarting the fade on each move would never
        // let it finish.
        for (int i = 1; input->shapeOpacity() != 1.0 && clock.elapsed() < 3000; ++i) {
            QTest::qWait(30);
            p.layer.move({60.0 + i, 70});
        }
        QCOMPARE(input->shapeOpacity(), 1.0);
        // Counts repaint requests from here on, once the fade is over.
        QSignalSpy repaints(&p.layer, &AnnotationLayer::drawingNeedsRepaint);
        p.layer.move({200, 150});
        const qsizetype byTheMove = repaints.count();
        QVERIFY(byTheMove > 0);
        // 150 ms without moves must bring no further repaint.
        QTest::qWait(150);
        QCOMPARE(repaints.count(), byTheMove);
        p.layer.release({200, 150});
    }

    // Each step of the fade that repaints the shape shows, and shows as the spring's own value
    // would: the raster engine paints an opacity in whole 256ths, rounded down, and a step
    // within one would paint the same pixels again.
    void eachStepOfTheFadeShows() {
        // Every opacity the input reports is recorded through shapeOpacityChanged.
        Palette p;
        p.useBrush();
        setSpringAnimationsEnabled(true);
        const auto plainAgain = qScopeGuard([] { setSpringAnimationsEnabled(false); });
        const CanvasInput* input = p.layer.canvasInput();
        QList<double> steps;
        connect(input, &CanvasInput::shapeOpacityChanged, this,
                [&] { steps << input->shapeOpacity(); });
        p.layer.press({10, 20});
        p.layer.move({60, 70});
        // The fade is the input's direct child spring named "spring:shapeOpacity".
        auto* fade = input->findChild<SpringAnimation*>(QStringLiteral("spring:shapeOpacity"),
                                                        Qt::FindDirectChildrenOnly);
        QVERIFY(fade);
        // Paints a small test image with a given opacity: black, then a white fill and a
        // translucent antialiased line, both at that opacity. Two opacities count as the same step
        // when they give identical pixels.
        const auto painted = [](double opacity) {
            QImage image(24, 8, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(opacity);
            painter.fillRect(image.rect(), Qt::white);
            painter.setPen(QPen(QColor(255, 59, 48, 84), 2.6));
            painter.drawLine(QPointF(1.3, 1.7), QPointF(22.6, 5.2));
            painter.end();
            return image;
        };
        // Stepped as a 60 Hz frame clock runs it on screen.
        for (int t = 16; t < fade->duration() + 16; t += 16) {
            fade->setCurrentTime(std::min(t, fade->duration()));
            const double spring = fade->currentValue().toDouble();
            QVERIFY2(painted(input->shapeOpacity()) == painted(spring),
                     qPrintable(QStringLiteral("at %1 ms, %2 for %3")
                                    .arg(t)
                                    .arg(input->shapeOpacity(), 0, 'g', 17)
                                    .arg(spring, 0, 'g', 17)));
        }
        // More than two steps, ending at full opacity, and each one paints something the one
        // before did not.
        QVERIFY(steps.size() > 2);
        QCOMPARE(steps.last(), 1.0);
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY2(painted(steps[i]) != painted(steps[i - 1]),
                     qPrintable(QStringLiteral("the step from %1 to %2 paints nothing new")
                                    .arg(steps[i - 1], 0, 'g', 17)
                                    .arg(steps[i], 0, 'g', 17)));
        p.layer.release({60, 70});
    }

    // A drag with a tool shows a shape as it is drawn but leaves it out of the set. The release
    // adds a new shape, selects it, draws it above the old one, and makes it one undo step.
    void dragDrawsThenAddsWithUndo() {
        Palette p;
        auto brush = p.useBrush();
        const ShapePtr old = p.addFramed({300, 200, 20, 20});
        p.ctx.selectShape(old);
        old->setUpdatedTime(1); // stamps of one millisecond tie
        p.layer.press({10, 20});
        p.layer.move({60, 70});
        // The shape being drawn: not in the set, at full opacity with springs off, and the old
        // selection is already cleared.
        const ShapePtr inProgress = p.shapes->drawingShape();
        QVERIFY(inProgress);
        QCOMPARE(inProgress->rect(), QRectF(10, 20, 50, 50));
        QVERIFY(!p.shapes->shapeSet().contains(inProgress->id()));
        QVERIFY(!p.shapes->selectedShape());
        QCOMPARE(p.layer.canvasInput()->shapeOpacity(), 1.0);
        p.layer.move({110, 90});
        p.layer.release({110, 90});
        p.undo->closeGroup();

        QVERIFY(!p.shapes->drawingShape());
        // Once drawing ends, the input's opacity is back at 0.5.
        QCOMPARE(p.layer.canvasInput()->shapeOpacity(), 0.5);
        QCOMPARE(brush->afterDragCalls, 1);
        QCOMPARE(p.shapes->shapeSet().size(), 2);
        const ShapePtr added = p.shapes->selectedShape();
        QVERIFY(added && added != inProgress && added != old);
        // From (10, 20) to the release at (110, 90): 100 by 70.
        QCOMPARE(added->rect(), QRectF(10, 20, 100, 70));
        QVERIFY(p.shapes->shapesInDrawingOrder().last() == added);

        p.undo->undo();
        QVERIFY(!p.shapes->shapeSet().contains(added->id()));
        p.undo->redo();
        QCOMPARE(p.shapes->shapeSet().value(added->id()), added);
    }

    // When the brush makes nothing, the drag leaves no shape being drawn, adds nothing, skips
    // afterDrag and records no undo step.
    void dragWithoutShapesDoesNothingAtEnd() {
        Palette p;
        auto brush = p.useBrush();
        brush->makesShapes = false;
        p.drag({10, 10}, {80, 80});
        QVERIFY(!p.shapes->drawingShape());
        QVERIFY(p.shapes->shapeSet().isEmpty());
        QCOMPARE(brush->afterDragCalls, 0);
        QVERIFY(!p.undo->canUndo());
    }

    // Three ways of blocking canvas input.
    void blockedCanvasIgnoresInput_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("pinned") << "pinned";
        QTest::newRow("cropping") << "cropping";
        QTest::newRow("pinching") << "pinching";
    }
    void blockedCanvasIgnoresInput() {
        QFETCH(QString, why);
        Palette p;
        auto brush = p.useBrush();
        const ShapePtr shape = p.addFramed({300, 200, 20, 20});
        p.ctx.selectShape(shape);
        // "pinching" is modelled by forbidding shape moves, so on = true turns moving off.
        const auto block = [&](bool on) {
            if (why == "pinned") p.ctx.setIsPinned(on);
            if (why == "cropping") p.ctx.canvasManager()->setIsCropping(on);
            if (why == "pinching") p.shapes->setCanMoveShape(!on);
        };
        // While blocked, a tap neither changes the selection nor reaches the tool's hook.
        block(true);
        p.click({50, 50});
        QCOMPARE(p.shapes->selectedShape(), shape);
        QCOMPARE(brush->afterTapCalls, 0);

        // Blocking in the middle of a drag drops the shape in progress and adds nothing.
        block(false);
        p.layer.press({10, 10});
        p.layer.move({50, 50});
        QVERIFY(p.shapes->drawingShape());
        // Blocking between moves: the next move drops the shape being drawn.
        block(true);
        p.layer.move({60, 60});
        QVERIFY(!p.shapes->drawingShape());
        p.layer.release({60, 60});
        QCOMPARE(p.shapes->shapeSet().size(), 1);
        QCOMPARE(brush->afterDragCalls, 0);
    }

    // --- Moving, selecting, nudging and deleting a shape.

    void dragOnFrameMovesWithOneUndoStep() {
        // A drag that starts on the outline band moves the shape by the pointer's offset and
        // counts as one undo step for all its moves.
        Palette p;
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        FramedShapeView* view = p.viewOf(shape);
        QVERIFY(view);
        QVERIFY(!p.undo->canRedo());
        const int steps = p.undo->undoCount();
        // The outline band lies just outside the rect: (95, 120) is on its left side.
        QCOMPARE(p.layer.press({95, 120}), AnnotationLayer::PressTarget::shape);
        // This press and release select the shape first.
        p.layer.release({95, 120});
        // Offset (30, -10): the rect moves from (100, 100) to (130, 90).
        p.drag({95, 120}, {125, 110});
        QCOMPARE(shape->rect(), QRectF(130, 90, 60, 40));
        QCOMPARE(p.shapes->selectedShape(), shape);
        // The memo is cleared once the drag is committed.
        QCOMPARE(view->memo->lastRect(), QRectF());
        QCOMPARE(view->memo->offset(), QSizeF(0, 0));
        QCOMPARE(p.undo->undoCount(), steps + 1);
        p.undo->undo();
        QCOMPARE(shape->rect(), QRectF(100, 100, 60, 40));
        p.undo->redo();
        QCOMPARE(shape->rect(), QRectF(130, 90, 60, 40));
    }

    // Two shapes with known stamps, so that raising `shape` can be seen in its updated time and in
    // the drawing order.
    void clickOrReturningDragDoesNotMove() {
        Palette p;
        const ShapePtr below = p.addFramed({0, 0, 10, 10});
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        below->setUpdatedTime(0);
        shape->setUpdatedTime(1);
        const int steps = p.undo->undoCount();
        // A click on the invisible frame of an unselected shape selects it and raises it.
        p.click({95, 120});
        QCOMPARE(p.shapes->selectedShape(), shape);
        QVERIFY(shape->updatedTime() > 1);
        QCOMPARE(p.shapes->shapesInDrawingOrder().last(), shape);
        // Out and back: no step, memo cleared.
        p.layer.press({95, 120});
        p.layer.move({140, 150});
        p.layer.move({95, 120});
        p.layer.release({95, 120});
        p.undo->closeGroup();
        QCOMPARE(shape->rect(), QRectF(100, 100, 60, 40));
        QCOMPARE(p.undo->undoCount(), steps);
        QCOMPARE(p.viewOf(shape)->memo->lastRect(), QRectF());
    }

    // With shape moves forbidden, a drag on the band neither moves the shape nor leaves anything
    // in the memo.
    void noMoveWhilePinching() {
        Palette p;
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        p.shapes->setCanMoveShape(false);
        p.drag({95, 120}, {200, 200});
        QCOMPARE(shape->rect(), QRectF(100, 100, 60, 40));
        QCOMPARE(p.viewOf(shape)->memo->lastRect(), QRectF());
        QCOMPARE(p.viewOf(shape)->memo->offset(), QSizeF(0, 0));
    }

    // While pinned, a press on the band goes to the canvas and selects nothing.
    void pinnedShapesTakeNoHits() {
        Palette p;
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        p.ctx.setIsPinned(true);
        QCOMPARE(p.layer.press({95, 120}), AnnotationLayer::PressTarget::canvas);
        p.layer.release({95, 120});
        QVERIFY(!p.shapes->selectedShape());
    }

    // In crop mode a selected shape takes no presses, drags or keys, stays where it is, and gets
    // no selection frame: the overlays paint nothing at all.
    void shapesHiddenByCropModeTakeNoInput() {
        Palette p;
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        p.ctx.selectShape(shape);
        p.ctx.canvasManager()->setIsCropping(true);
        QCOMPARE(p.layer.press({95, 120}), AnnotationLayer::PressTarget::canvas);
        p.layer.release({95, 120});
        p.drag({95, 120}, {125, 110});
        for (int key : {int(Qt::Key_Right), int(Qt::Key_Delete), int(Qt::Key_Backspace)})
            QVERIFY(!p.layer.keyPress(key));
        QCOMPARE(shape->rect(), QRectF(100, 100, 60, 40));
        QVERIFY(p.shapes->shapeSet().contains(shape->id()));
        QImage overlays(300, 300, QImage::Format_ARGB32_Premultiplied);
        overlays.fill(Qt::transparent);
        QPainter painter(&overlays);
        p.layer.paintOverlays(painter);
        painter.end();
        QImage empty(300, 300, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(overlays, empty); // no selection frame over the crop overlay
    }

    // Keys reach only the focused view, which selection gives. Each arrow key moves the shape by 1
    // point as one undo step: three Right and one Up from (100, 100) give (103, 99) and four
    // steps. Undo takes back the Up only.
    void keysGoToTheSelectedShape() {
        Palette p;
        const ShapePtr other = p.addFramed({0, 0, 10, 10});
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        QVERIFY(!p.layer.keyPress(Qt::Key_Right)); // nothing focused yet
        p.ctx.selectShape(shape);
        QVERIFY(p.viewOf(shape)->isFocused());
        QVERIFY(!p.viewOf(other)->isFocused());
        const int steps = p.undo->undoCount();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(p.layer.keyPress(Qt::Key_Right));
            p.undo->closeGroup();
        }
        QVERIFY(p.layer.keyPress(Qt::Key_Up));
        p.undo->closeGroup();
        QCOMPARE(shape->rect(), QRectF(103, 99, 60, 40));
        QCOMPARE(other->rect(), QRectF(0, 0, 10, 10));
        QCOMPARE(p.undo->undoCount(), steps + 4);
        p.undo->undo();
        QCOMPARE(shape->rect(), QRectF(103, 100, 60, 40));

        // Backspace deletes the shape and its view in one step, and undo brings both back.
        QVERIFY(p.layer.keyPress(Qt::Key_Backspace));
        p.undo->closeGroup();
        QVERIFY(!p.shapes->shapeSet().contains(shape->id()));
        QVERIFY(!p.layer.viewFor(shape->id()));
        p.undo->undo();
        QCOMPARE(p.shapes->shapeSet().value(shape->id()), shape);
        QVERIFY(p.layer.viewFor(shape->id()));
    }

    void shapeRemovedMidDragOrGrabLost() {
        Palette p;
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        // Undo (the add) while the shape is being dragged: the drag just ends.
        p.layer.press({95, 120});
        p.layer.move({120, 130});
        p.layer.move({130, 140});
        // Undoes the shape's adding while it is being dragged.
        p.undo->undo();
        QVERIFY(!p.layer.viewFor(shape->id()));
        p.layer.move({140, 150});
        p.layer.release({140, 150});
        // Runs pending deferred deletes before checking that the press has ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!p.layer.isPressed());

        // A move whose grab is lost is still committed as one step.
        p.undo->redo();
        p.undo->closeGroup();
        const QRectF before = shape->rect();
        const int steps = p.undo->undoCount();
        // 5 points left of the left edge, on the band. The two moves add +10 each, so cancelling
        // commits a 20-point move.
        p.layer.press(before.topLeft() + QPointF(-5, 20));
        p.layer.move(before.topLeft() + QPointF(5, 20));
        p.layer.move(before.topLeft() + QPointF(15, 20));
        p.layer.cancel();
        p.undo->closeGroup();
        QCOMPARE(shape->rect(), before.translated(20, 0));
        QCOMPARE(p.undo->undoCount(), steps + 1);
        // A drawing drag that loses its grab leaves nothing behind.
        p.useBrush();
        p.layer.press({300, 250});
        p.layer.move({350, 280});
        QVERIFY(p.shapes->drawingShape());
        p.layer.cancel();
        QVERIFY(!p.shapes->drawingShape());
        // Cancelling also puts the drawing opacity back to 0.5.
        QCOMPARE(p.layer.canvasInput()->shapeOpacity(), 0.5);
    }

    // --- The selection frame.

    void frameOpacityAndHits() {
        // Unselected, the frame's opacity is a tiny nonzero value and a press on its band still
        // hits the shape. Selected, it is 1. While saving it is exactly 0, and the band's press
        // goes to the canvas.
        Palette p;
        const ShapePtr shape = p.addFramed({100, 100, 60, 40});
        FrameController* frame = p.viewOf(shape)->frame;
        QCOMPARE(frame->frameOpacity(), 1e-15);
        QCOMPARE(p.layer.press({95, 120}), AnnotationLayer::PressTarget::shape);
        p.layer.cancel();
        p.ctx.selectShape(shape);
        QCOMPARE(frame->frameOpacity(), 1.0);
        p.ctx.setIsSaving(true);
        QCOMPARE(frame->frameOpacity(), 0.0);
        QCOMPARE(p.layer.press({95, 120}), AnnotationLayer::PressTarget::canvas);
        p.layer.cancel();
        p.ctx.setIsSaving(false);
        // Inside the rect and beyond the band are not the frame's.
        QCOMPARE(p.layer.press({130, 120}), AnnotationLayer::PressTarget::canvas);
        p.layer.cancel();
        QCOMPARE(p.layer.press({85, 120}), AnnotationLayer::PressTarget::canvas);
        p.layer.cancel();
    }

    // All rows start from (10, 10, 100, 80), whose right edge is 110 and bottom edge is 90. The
    // result is normalized. Top-left by (150, 0) goes to 160, past the right edge at 110, giving
    // (110, 10, 50, 80). Top-left by (150, 80) also brings the top to 90, giving zero height.
    // Bottom-right by (-130, -100) reaches (-20, -10), which gives (-20, -10, 30, 20).
    void cornerKnobsReshapeWithoutUndo_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("top-left in")
            << int(Knob::topLeft) << QPointF(30, 20) << QRectF(40, 30, 70, 60);
        QTest::newRow("top-left past right edge")
            << int(Knob::topLeft) << QPointF(150, 0) << QRectF(110, 10, 50, 80);
        QTest::newRow("top-left to zero height")
            << int(Knob::topLeft) << QPointF(150, 80) << QRectF(110, 90, 50, 0);
        QTest::newRow("bottom-right past top-left")
            << int(Knob::bottomRight) << QPointF(-130, -100) << QRectF(-20, -10, 30, 20);
        QTest::newRow("bottom-left")
            << int(Knob::bottomLeft) << QPointF(10, 10) << QRectF(20, 10, 90, 90);
        QTest::newRow("top-right")
            << int(Knob::topRight) << QPointF(10, 10) << QRectF(10, 20, 110, 70);
    }
    // A knob drag reshapes the rect directly, adds no undo step and clears the memo.
    void cornerKnobsReshapeWithoutUndo() {
        QFETCH(int, corner);
        QFETCH(QPointF, by);
        QFETCH(QRectF, expected);
        Palette p;
        const ShapePtr shape = p.addFramed({10, 10, 100, 80});
        p.ctx.selectShape(shape);
        const int steps = p.undo->undoCount();
        FramedShapeView* view = p.viewOf(shape);
        const QPointF knob = view->frame->knobCentre(Knob(corner));
        p.drag(knob, knob + by);
        QCOMPARE(shape->rect(), expected);
        QCOMPARE(view->memo->lastRect(), QRectF());
        QCOMPARE(p.undo->undoCount(), steps);
    }

    // The drag starts on the top-left corner, where the knob sits. With moves forbidden the shape
    // keeps its rect, but the press still raises it above the shape stamped later.
    void cornerDragRaisesEvenWhenItCannotResize() {
        Palette p;
        const ShapePtr shape = p.addFramed({10, 10, 100, 80});
        const ShapePtr above = p.addFramed({200, 200, 10, 10});
        shape->setUpdatedTime(1);
        above->setUpdatedTime(2);
        p.shapes->setCanMoveShape(false);
        p.drag({10, 10}, {50, 50});
        QCOMPARE(shape->rect(), QRectF(10, 10, 100, 80));
        QCOMPARE(p.shapes->shapesInDrawingOrder().last(), shape);
    }

    // (35, 60) lies 5 points left of the rect's left edge at 40, on the band. Unselected, nothing
    // is painted there. Selected, the band is mostly opaque and bluer than it is red, and the
    // corner at (40, 40) shows the white knob.
    void selectedFrameIsDrawnUnselectedIsNot() {
        Palette p;
        const ShapePtr shape = p.addFramed({40, 40, 60, 40});
        QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
        const auto paint = [&] {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            p.layer.paintOverlays(painter);
        };
        paint();
        QCOMPARE(qAlpha(image.pixel(35, 60)), 0);
        p.ctx.selectShape(shape);
        paint();
        const QColor band = image.pixelColor(35, 60);
        QVERIFY(band.alpha() > 100);
        QVERIFY(band.blue() > band.red());
        QCOMPARE(image.pixelColor(40, 40), QColor(Qt::white)); // the knob on the corner
    }
};

// Creates the application object and runs TestInteraction's slots.
QTEST_MAIN(TestInteraction)
#include "tst_annotation_interaction.moc"
