/*
 * Checks that each palette edit becomes exactly one undo step whose undo and redo restore the
 * whole text state, and that padding, aspect ratio and inset changes move shapes as expected. Each
 * test builds a Fixture, an 800x600 canvas holding two shapes with an empty undo history, then
 * compares state() snapshots or shape rectangles. Drags are simulated the way a slider sends them:
 * live apply calls that share one snapshot of shape positions and the starting canvas size, then
 * one set call carrying both the end and start values. Edits reach the data-driven test as
 * std::function values.
 */
#include "../common/Shots.h"
#include "../common/StateText.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImageManager.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"

#include <QtTest>
#include <functional>

using Edit = std::function<void(ImagePaletteContext&)>;
// Lets QTest columns and QFETCH carry Edit values.
Q_DECLARE_METATYPE(Edit)

namespace {
// Everything an edit of the palette can change, as text so a mismatch shows what moved.
QString state(ImagePaletteContext& ctx) {
    const CanvasManager* cm = ctx.canvasManager();
    const Device* d = ctx.device();
    QStringList out;
    // The source is written as its address, so an edit that swaps in another source object shows
    // up even when the size stays the same.
    out << "ratio " + cm->aspectRatio().text() << "padding " + num(cm->padding())
        << "expand " + num(cm->minExpandWidth()) + " " + num(cm->expandWidth()) + " " +
               num(cm->expandHeight())
        << "canvas " + num(cm->canvasWidth()) + "x" + num(cm->canvasHeight())
        << "source " + QString::number(quintptr(ctx.source())) + " " + num(d->width()) + "x" +
               num(d->height())
        << "device " + deviceText(d)
        << "background " + cm->backgroundManager()->backgroundView()->id();
    QStringList shapes;
    for (const ShapePtr& s : ctx.shapeManager()->shapeSet())
        shapes << s->id() + " " + rectText(s->rect()) + " " + s->drawableColor()->color().name();
    // Shapes come from a set, so sorting keeps the text independent of iteration order.
    shapes.sort();
    return (out + shapes).join('\n');
}

struct Fixture {
    // Each Fixture gets its own context and a fresh 800x600 shot, so no two tests share state.
    ImagePaletteContext ctx{"canvas", shot(800, 600), QDateTime::currentDateTime()};
    ShapePtr a;
    ShapePtr b;
    Fixture() {
        a = std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(150, 120, 40, 30),
                                            new DrawableColor(Qt::red));
        b = std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(600, 500, 10, 10),
                                            new DrawableColor(Qt::green));
        ctx.addShape(a);
        ctx.addShape(b);
        // Drops the two adds, so a test's undoCount counts only its own edits and undo cannot take
        // the fixture shapes away.
        ctx.undoManager()->removeAllActions();
    }
};

// A slider drag: live changes without undo, then one step from the start to the end value.
void paddingDrag(ImagePaletteContext& ctx, double to) {
    // Every live step and the final step get this same snapshot and size, taken before any change.
    const ShapePositions snapshot = ctx.shapePositions();
    const QSizeF size = ctx.canvasManager()->canvasSize();
    const double from = ctx.canvasManager()->padding();
    // From padding 0 to 150 the live values are 50, 100 and 150; only the setPadding after them is
    // meant to leave an undo step, given both the end and the start value.
    for (double v : {from + (to - from) / 3, from + 2 * (to - from) / 3, to})
        ctx.applyPadding(snapshot, v, size.width(), size.height());
    ctx.setPadding(snapshot, to, from, size.width(), size.height());
}

void insetDrag(ImagePaletteContext& ctx, double to) {
    const ShapePositions snapshot = ctx.shapePositions();
    const QSizeF size = ctx.canvasManager()->canvasSize();
    const double from = ctx.device()->inset();
    // Half way, then the end: from inset 0 to 40 the live values are 20 and 40.
    for (double v : {from + (to - from) / 2, to})
        ctx.applyInset(snapshot, v, size.width(), size.height());
    ctx.setInset(snapshot, to, from, size.width(), size.height());
}
} // namespace

class TestEdits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoRedoRestoreTheWholeState_data() {
        QTest::addColumn<Edit>("setup");
        QTest::addColumn<Edit>("edit");
        // Rows whose setup is none start from the plain fixture; a setup runs before the history
        // is cleared, so it never counts as part of the edit.
        const Edit none = [](ImagePaletteContext&) {};
        QTest::newRow("padding") << none
                                 << Edit([](ImagePaletteContext& c) { paddingDrag(c, 150); });
        QTest::newRow("padding under 16:9")
            << Edit([](ImagePaletteContext& c) { c.applyAspectRatio(AspectRatio::custom(16, 9)); })
            << Edit([](ImagePaletteContext& c) { paddingDrag(c, 40); });
        QTest::newRow("inset") << none << Edit([](ImagePaletteContext& c) { insetDrag(c, 40); });
        QTest::newRow("inset under 9:16")
            << Edit([](ImagePaletteContext& c) { c.applyAspectRatio(AspectRatio::custom(9, 16)); })
            << Edit([](ImagePaletteContext& c) { insetDrag(c, 25); });
        QTest::newRow("aspect ratio")
            << none
            << Edit([](ImagePaletteContext& c) { c.setAspectRatio(AspectRatio::custom(16, 9)); });
        // Starts from 1:1 so that going back to the default AspectRatio() is a real change.
        QTest::newRow("aspect ratio back to auto")
            << Edit([](ImagePaletteContext& c) { c.applyAspectRatio(AspectRatio::custom(1, 1)); })
            << Edit([](ImagePaletteContext& c) { c.setAspectRatio(AspectRatio()); });
        QTest::newRow("corner radii") << none << Edit([](ImagePaletteContext& c) {
            // 25 is the new value and 10 the value the undo step goes back to.
            Device::setAllCornerRadiiWithUndo(c.device(), c.undoManager(), 25, 10);
        });
        QTest::newRow("shadow") << none << Edit([](ImagePaletteContext& c) {
            Device::setShadowRadiusWithUndo(c.device(), c.undoManager(), 15, 5);
        });
        QTest::newRow("inset radius")
            << none << Edit([](ImagePaletteContext& c) { c.setInsetRadiusWithUndo(30, 10); });
        QTest::newRow("background") << none << Edit([](ImagePaletteContext& c) {
            c.selectBackground(c.canvasManager()->backgroundManager()->background("7"));
        });
        QTest::newRow("add shape") << none << Edit([](ImagePaletteContext& c) {
            c.addShape(std::make_shared<DrawableShape>(c.undoManager(), QRectF(1, 2, 3, 4),
                                                       new DrawableColor(Qt::blue)));
        });
        // Adding a shape that is there already is no step: the one undo takes back the new
        // shape and leaves the old one.
        QTest::newRow("add shape, then one already there")
            << none << Edit([](ImagePaletteContext& c) {
                   c.addShape(std::make_shared<DrawableShape>(c.undoManager(), QRectF(1, 2, 3, 4),
                                                              new DrawableColor(Qt::blue)));
                   // Closing the group here means any step registered by the second add would make
                   // undoCount 2 and fail the row.
                   c.undoManager()->closeGroup();
                   c.addShape(c.shapeManager()->shapesInDrawingOrder().first());
               });
        QTest::newRow("remove shape") << none << Edit([](ImagePaletteContext& c) {
            c.removeShape(c.shapeManager()->shapesInDrawingOrder().first());
        });
        QTest::newRow("move") << none << Edit([](ImagePaletteContext& c) {
            c.shapeManager()->shapesInDrawingOrder().first()->setRectUndoable(QRectF(7, 8, 9, 10));
        });
        QTest::newRow("nudge") << none << Edit([](ImagePaletteContext& c) {
            c.shapeManager()->shapesInDrawingOrder().first()->moveLeft();
        });
        QTest::newRow("colour") << none << Edit([](ImagePaletteContext& c) {
            c.shapeManager()->shapesInDrawingOrder().first()->setColor(Qt::yellow);
        });
        QTest::newRow("crop") << none << Edit([](ImagePaletteContext& c) {
            QVERIFY(c.confirmCrop(QRectF(100, 50, 300, 200)));
        });
        QTest::newRow("crop under 16:9 with inset") << Edit([](ImagePaletteContext& c) {
            c.device()->setInset(12);
            c.applyAspectRatio(AspectRatio::custom(16, 9));
        }) << Edit([](ImagePaletteContext& c) {
            // The crop reaches past the shot's left edge and below its bottom, on a canvas with an
            // inset and a 16:9 ratio.
            QVERIFY(c.confirmCrop(QRectF(-20, 100, 500, 700)));
        });
    }
    void undoRedoRestoreTheWholeState() {
        QFETCH(Edit, setup);
        QFETCH(Edit, edit);
        Fixture f;
        UndoManager* undo = f.ctx.undoManager();
        setup(f.ctx);
        // Clearing after setup keeps setup steps out of undoCount and out of what undo can
        // restore.
        undo->removeAllActions();
        const QString before = state(f.ctx);
        edit(f.ctx);
        // Closes the open group so everything the edit registered becomes one countable step.
        undo->closeGroup();
        const QString after = state(f.ctx);
        // An edit that changed nothing would pass the undo checks trivially, so the state must
        // move.
        QVERIFY(after != before);
        QCOMPARE(undo->undoCount(), 1);
        // Two rounds show the step still works after it has been undone and redone once.
        for (int i = 0; i < 2; ++i) {
            undo->undo();
            QCOMPARE(state(f.ctx), before);
            undo->redo();
            QCOMPARE(state(f.ctx), after);
        }
    }

    void paddingMovesShapesByHalfTheChange() {
        Fixture f;
        f.ctx.undoManager()->removeAllActions();
        paddingDrag(f.ctx, 50);
        // The 800-wide canvas is expected to reach 900 and shape a to go from (150, 120) to (100,
        // 70), 50 back on each axis.
        QCOMPARE(f.ctx.canvasManager()->canvasWidth(), 900.0);
        QCOMPARE(f.a->rect().x(), 100.0);
        QCOMPARE(f.a->rect().y(), 70.0);
    }

    void aspectRatioMovesShapes() {
        Fixture f;
        f.ctx.applyAspectRatio(AspectRatio::custom(16, 9));
        // Half of 600 · 16/9 − 800 is 400/3, the x shift expected here.
        QVERIFY(qFuzzyCompare(f.a->rect().x(), 150 + 400.0 / 3));
        QVERIFY(qFuzzyCompare(f.a->rect().y(), 120 - 43.75));
        // The same ratio again is still a step, and undoing it changes nothing.
        const QString before = state(f.ctx);
        f.ctx.setAspectRatio(AspectRatio::custom(16, 9));
        f.ctx.undoManager()->closeGroup();
        // canUndo shows the repeat registered a step even though nothing moved.
        QVERIFY(f.ctx.undoManager()->canUndo());
        f.ctx.undoManager()->undo();
        QCOMPARE(state(f.ctx), before);
    }

    void typedInsetEqualsSliderInset() {
        Fixture typed;
        Fixture slid;
        for (Fixture* f : {&typed, &slid})
            f->ctx.applyAspectRatio(AspectRatio::custom(16, 9));
        typed.ctx.updateInset(40, true);
        insetDrag(slid.ctx, 40);
        // Typing and dragging the same inset must give the same canvas size and shape rectangles,
        // compared as text.
        QCOMPARE(typed.ctx.canvasManager()->canvasSize(), slid.ctx.canvasManager()->canvasSize());
        QCOMPARE(rectText(typed.a->rect()), rectText(slid.a->rect()));
        QCOMPARE(rectText(typed.b->rect()), rectText(slid.b->rect()));
        // Neither applyAspectRatio nor updateInset may leave an undo step.
        QVERIFY(!typed.ctx.undoManager()->canUndo());
    }

    void refreshWithSameSizeMovesNothing() {
        Fixture f;
        const QString before = state(f.ctx);
        // A refresh at an unchanged size must leave the whole state as it was.
        f.ctx.refreshCanvasLayout();
        QCOMPARE(state(f.ctx), before);
    }
};

QTEST_MAIN(TestEdits)
#include "tst_document_edits.moc"
