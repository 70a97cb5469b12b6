/*
 * Qt Test cases for drawable shapes held by an ImagePaletteContext, covering the identity they are
 * stored by, undo and redo of edits, additions and removals, selection, recentring and the order
 * shapes are drawn in. Each test builds its own context from an 80×60 shot, so no state carries
 * from one test to the next. Shapes come from makeShape and are bound to that context's undo
 * manager. Edits only become one undo step once closeGroup is called, so most tests close a group
 * before they undo. The last test drives brush selection through the context and reads the canvas
 * manager's panning flag.
 */
#include "../common/Shots.h"
#include "document/Brush.h"
#include "document/CanvasManager.h"
#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

#include <QtTest>

namespace {
// Builds a shape of the given type with a red stroke colour, bound to the context's undo manager;
// a time of zero or less leaves the stamp the constructor gave, so only tests that need a fixed
// drawing order pass one.
template <class Shape = DrawableShape>
std::shared_ptr<Shape> makeShape(ImagePaletteContext& ctx, const QRectF& rect, double time = 0) {
    auto shape = std::make_shared<Shape>(ctx.undoManager(), rect,
                                         new DrawableColor(Qt::red, DrawableColorType::stroke));
    if (time > 0) shape->setUpdatedTime(time);
    return shape;
}

// A tool that draws a fixed square, to show the base class's hooks are what a tool overrides.
class SquareBrush : public Brush {
public:
    BrushType type() const override { return BrushType::rect; }
    // Returns a new 10×10 blue square whose top-left corner is the tapped point; the host argument
    // is ignored.
    ShapePtr onTap(ImagePaletteContext* ctx, PaletteHost*, QPointF at) override {
        return std::make_shared<DrawableShape>(ctx->undoManager(), QRectF(at, QSizeF(10, 10)),
                                               new DrawableColor(Qt::blue));
    }
};
} // namespace

class TestShapes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two shapes with the same rectangle still get different ids, and the shape set is keyed by
    // that id alone.
    void identityIsTheIdAlone() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        auto a = makeShape(ctx, QRectF(0, 0, 5, 5));
        auto b = makeShape(ctx, QRectF(0, 0, 5, 5));
        QVERIFY(a->id() != b->id());
        // Stamps never tie, so the later shape always draws on top.
        QVERIFY(b->updatedTime() > a->updatedTime());
        // QUuid::fromString gives a null UUID for text it cannot parse, so this checks the id is a
        // real UUID string.
        QCOMPARE(QUuid::fromString(a->id()).isNull(), false);
        ctx.addShape(a);
        ctx.addShape(b);
        QCOMPARE(ctx.shapeManager()->shapeSet().size(), 2);
        // Changing what is not the id keeps the shape findable; adding it again adds nothing.
        a->setRect(QRectF(40, 40, 1, 1));
        a->setUpdatedTime(99);
        ctx.addShape(a);
        QCOMPARE(ctx.shapeManager()->shapeSet().size(), 2);
        // The set still hands back the very object added first, with its new rectangle and time.
        QCOMPARE(ctx.shapeManager()->shapeSet().value(a->id()), a);
    }

    // A nudge moves the rectangle by one unit, and each rectangle change, whether from the edit,
    // from undo or from redo, runs under the shape spring animation.
    void nudgeUndoRedo() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        UndoManager* undo = ctx.undoManager();
        auto shape = makeShape(ctx, QRectF(5, 0, 10, 10));
        QList<std::optional<SpringSpec>> springs;
        // Records the animation spec that is current while each rectChanged is handled: one for
        // the move, one for undo and one for redo makes the three checked below.
        connect(shape.get(), &DrawableShape::rectChanged, this,
                [&] { springs << currentChangeAnimation(); });
        shape->moveUp();
        undo->closeGroup();
        QCOMPARE(shape->rect(), QRectF(5, -1, 10, 10));
        undo->undo();
        QCOMPARE(shape->rect(), QRectF(5, 0, 10, 10));
        undo->redo();
        QCOMPARE(shape->rect(), QRectF(5, -1, 10, 10));
        QCOMPARE(springs.size(), 3);
        for (const auto& spring : springs)
            QCOMPARE(spring, std::optional<SpringSpec>(Springs::shape));

        // Four nudges in one group: from (5,-1), down gives (5,0), left gives (4,0) and two rights
        // give (6,0). One undo reverts all four together, back to (5,-1).
        shape->moveDown();
        shape->moveLeft();
        shape->moveRight();
        shape->moveRight();
        undo->closeGroup();
        QCOMPARE(shape->rect(), QRectF(6, 0, 10, 10));
        undo->undo();
        QCOMPARE(shape->rect(), QRectF(5, -1, 10, 10));
    }

    // Undo and redo of a colour change restore the colour but never the colour type, which stays
    // stroke.
    void colourUndoRedoKeepsType() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        UndoManager* undo = ctx.undoManager();
        auto shape = makeShape(ctx, QRectF(0, 0, 10, 10));
        shape->setColor(Qt::blue);
        undo->closeGroup();
        QCOMPARE(shape->drawableColor()->color(), QColor(Qt::blue));
        undo->undo();
        QCOMPARE(shape->drawableColor()->color(), QColor(Qt::red));
        QVERIFY(undo->canRedo());
        undo->redo();
        QCOMPARE(shape->drawableColor()->color(), QColor(Qt::blue));
        QCOMPARE(shape->drawableColor()->type(), DrawableColorType::stroke);
        // The same colour again is still a step.
        shape->setColor(Qt::blue);
        undo->closeGroup();
        // The first change, undone and then redone, plus the repeated blue make two steps.
        QCOMPARE(undo->undoCount(), 2);
    }

    // reset returns a Memo to an empty rectangle and a zero offset, both from a fresh Memo and
    // after both fields were set.
    void memoResetClearsFields() {
        Memo memo;
        memo.reset();
        QCOMPARE(memo.lastRect(), QRectF());
        QCOMPARE(memo.offset(), QSizeF(0, 0));
        memo.setLastRect(QRectF(1, 2, 3, 4));
        memo.setOffset(QSizeF(5, 6));
        memo.reset();
        QCOMPARE(memo.lastRect(), QRectF());
        QCOMPARE(memo.offset(), QSizeF(0, 0));
    }

    // Adding a shape together with a null in one group gives a single undo step, and the null adds
    // nothing.
    void addAndRemoveAlternateThroughUndo() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        UndoManager* undo = ctx.undoManager();
        ShapeManager* shapes = ctx.shapeManager();
        auto shape = makeShape(ctx, QRectF(3, 4, 10, 10));
        ctx.addShape(shape);
        ctx.addShape(nullptr);
        undo->closeGroup();
        QCOMPARE(undo->undoCount(), 1);
        // Three rounds of undo and redo, so each redo must put back the same object with its
        // rectangle and colour, not only the first one.
        for (int i = 0; i < 3; ++i) {
            undo->undo();
            QVERIFY(shapes->shapeSet().isEmpty());
            undo->redo();
            QCOMPARE(shapes->shapeSet().size(), 1);
            const ShapePtr back = shapes->shapeSet().value(shape->id());
            QCOMPARE(back, shape);
            QCOMPARE(back->rect(), QRectF(3, 4, 10, 10));
            QCOMPARE(back->drawableColor()->color(), QColor(Qt::red));
        }
    }

    // Removing the selected shape clears the selection, and a null removal in the same group adds
    // nothing.
    void deletingTheSelectedShapeClearsTheSelection() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        UndoManager* undo = ctx.undoManager();
        ShapeManager* shapes = ctx.shapeManager();
        auto kept = makeShape(ctx, QRectF(0, 0, 5, 5));
        auto shape = makeShape(ctx, QRectF(3, 4, 10, 10));
        ctx.addShape(kept);
        ctx.addShape(shape);
        undo->closeGroup();
        ctx.selectShape(shape);
        QCOMPARE(shapes->selectedShape(), shape);

        ctx.removeShape(shape);
        ctx.removeShape(nullptr);
        undo->closeGroup();
        QVERIFY(!shapes->shapeSet().contains(shape->id()));
        QVERIFY(!shapes->selectedShape());
        undo->undo();
        QCOMPARE(shapes->shapeSet().value(shape->id()), shape);
        undo->redo();
        QVERIFY(!shapes->shapeSet().contains(shape->id()));

        // Removing another shape leaves the selection alone.
        ctx.selectShape(kept);
        undo->undo();
        ctx.removeShape(shape);
        QCOMPARE(shapes->selectedShape(), kept);
    }

    // Worked numbers: the canvas grows from 800×600 to 900×650, so a saved shape moves by half the
    // difference, (50,25), from (10,10) to (60,35); a shape missing from the snapshot is not
    // moved.
    void recenterShapes_data() {
        QTest::addColumn<bool>("inSnapshot");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("saved shape follows the centre") << true << QRectF(60, 35, 50, 40);
        QTest::newRow("shape added later stays") << false << QRectF(10, 10, 50, 40);
    }
    void recenterShapes() {
        QFETCH(bool, inSnapshot);
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        auto shape = makeShape(ctx, QRectF(10, 10, 50, 40));
        if (inSnapshot) ctx.addShape(shape);
        // The snapshot is taken here, so a shape added only afterwards is not in it.
        const ShapePositions snapshot = ctx.shapePositions();
        if (!inSnapshot) ctx.addShape(shape);
        // Computed from the snapshot, so a repeated call does not add up.
        ctx.recenterShapes(snapshot, 900, 650, 800, 600);
        ctx.recenterShapes(snapshot, 900, 650, 800, 600);
        QTEST(shape->rect(), "expected");
        // An empty snapshot moves nothing, even when the sizes differ a lot.
        ctx.recenterShapes({}, 2000, 2000, 800, 600);
        QTEST(shape->rect(), "expected");
    }

    // Blurs are drawn first whatever their time; the newer blur, stamped 10, still comes before
    // the rectangle stamped 5. The other shapes follow in ascending time order, so the arrow (3)
    // comes before the rectangle (5).
    void drawingOrder() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        auto rect = makeShape(ctx, QRectF(), 5);
        auto arrow = makeShape(ctx, QRectF(), 3);
        auto blur = makeShape<DrawableBlur>(ctx, QRectF(), 10);
        auto olderBlur = makeShape<DrawableBlur>(ctx, QRectF(), 1);
        for (const ShapePtr& s : QList<ShapePtr>{rect, arrow, blur, olderBlur})
            ctx.addShape(s);

        QList<ShapePtr> list = ctx.shapeManager()->shapeSet().values();
        sortShapesForDrawing(list);
        QCOMPARE(list.size(), 4);
        QVERIFY(dynamic_cast<DrawableBlur*>(list[0].get()));
        QVERIFY(dynamic_cast<DrawableBlur*>(list[1].get()));
        QCOMPARE(list[2], arrow);
        QCOMPARE(list[3], rect);
        QCOMPARE(collectBlurShapes(ctx.shapeManager()->shapeSet()).size(), 2);

        // Selecting stamps the current time, so the arrow now draws on top.
        ctx.selectShape(arrow);
        list = ctx.shapeManager()->shapesInDrawingOrder();
        QCOMPARE(list.last(), arrow);
        QVERIFY(dynamic_cast<DrawableBlur*>(list.first().get()));
    }

    // Selecting any brush, whether a subclass or the base Brush, turns canvas panning off;
    // selecting none turns it back on and resets the current type to common. None of these
    // selections is an undo step.
    void toolSelectionDecidesCanvasPanning() {
        ImagePaletteContext ctx("canvas", shot(80, 60), QDateTime::currentDateTime());
        CanvasManager* cm = ctx.canvasManager();
        auto first = std::make_shared<SquareBrush>();
        auto second = std::make_shared<Brush>(DrawableColorType::stroke);
        ctx.selectBrush(first);
        QCOMPARE(ctx.brushManager()->brush(), first);
        QVERIFY(!cm->canMoveCanvas());
        ctx.selectBrush(second);
        QCOMPARE(ctx.brushManager()->brush(), second);
        QVERIFY(!cm->canMoveCanvas());
        ctx.selectBrush(nullptr);
        QVERIFY(!ctx.brushManager()->brush());
        QCOMPARE(ctx.brushManager()->currentType(), BrushType::common);
        QVERIFY(cm->canMoveCanvas());
        QVERIFY(!ctx.undoManager()->canUndo());

        // The base tool makes nothing; its colour is a red of the chosen type.
        QCOMPARE(second->type(), BrushType::common);
        QVERIFY(!second->onTap(&ctx, nullptr, QPointF(1, 1)));
        QVERIFY(!second->onDrag(&ctx, nullptr, DragValue{QPointF(0, 0), QPointF(9, 9)}));
        QCOMPARE(second->drawableColor()->type(), DrawableColorType::stroke);
        QVERIFY(first->onTap(&ctx, nullptr, QPointF(1, 1)));
    }
};

QTEST_MAIN(TestShapes)
#include "tst_document_shapes.moc"
