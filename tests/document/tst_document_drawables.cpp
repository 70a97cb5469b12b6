/*
 * Exercises the drawing tools: brushes that turn a tap or drag into shapes, and the geometry of
 * arrows, curved lines and text labels. Each test builds a palette context through the fixture's
 * `makePalette` and feeds brushes a `drag` value. Created shapes take the palette's colour and
 * undo manager, while each brush keeps its own colour. Undoable setters are checked by closing the
 * undo group and then undoing and redoing twice. The memo tests check that resetting through the
 * `Memo` base clears every recorded field.
 */
#include "../common/ToolsFixture.h"

#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ShapeManager.h"
#include "shared/NamedColors.h"

#include <QtTest>
#include <cmath>

// Registering the enum lets QFETCH and addColumn carry `Direction` values in data rows.
Q_DECLARE_METATYPE(Direction)

namespace {
// Selects which brush class to build, so the test can check that the brush's `type()` reports the
// matching `BrushType`.
enum class Kind { rect, circle, blur, arrow, line };

BrushPtr makeBrush(Kind kind, DrawableColorType type) {
    switch (kind) {
    case Kind::rect:
        return std::make_shared<RectBrush>(type);
    case Kind::circle:
        return std::make_shared<CircleBrush>(type);
    case Kind::blur:
        return std::make_shared<BlurBrush>(type);
    case Kind::arrow:
        return std::make_shared<ArrowBrush>(type);
    case Kind::line:
        return std::make_shared<LineBrush>(type);
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

// Quadratic Bézier point at t. For s=(0,0), c=(1,2), e=(2,0) and t=0.5 it gives 0.25·s + 0.5·c +
// 0.25·e = (1, 1).
QPointF bezier(QPointF s, QPointF c, QPointF e, double t) {
    return (1 - t) * (1 - t) * s + 2 * (1 - t) * t * c + t * t * e;
}
} // namespace

Q_DECLARE_METATYPE(Kind)

class TestToolModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The shape's rect is the drag normalised whatever its direction. Example: (100,100)→(40,160)
    // gives (40, 100, 60, 60). A flat or still drag keeps its zero width or height.
    void dragBrushesSpanTheDragAndTakeThePaletteColour_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<BrushType>("brushType");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("rect up-left") << Kind::rect << BrushType::rect << QPointF(100, 100)
                                      << QPointF(40, 160) << QRectF(40, 100, 60, 60);
        QTest::newRow("rect flat") << Kind::rect << BrushType::rect << QPointF(10, 20)
                                   << QPointF(110, 20) << QRectF(10, 20, 100, 0);
        QTest::newRow("circle") << Kind::circle << BrushType::circle << QPointF(100, 100)
                                << QPointF(40, 160) << QRectF(40, 100, 60, 60);
        QTest::newRow("circle point") << Kind::circle << BrushType::circle << QPointF(7, 9)
                                      << QPointF(7, 9) << QRectF(7, 9, 0, 0);
        QTest::newRow("blur") << Kind::blur << BrushType::blur << QPointF(100, 100)
                              << QPointF(40, 160) << QRectF(40, 100, 60, 60);
        QTest::newRow("arrow") << Kind::arrow << BrushType::arrow << QPointF(10, 10)
                               << QPointF(110, 60) << QRectF(10, 10, 100, 50);
        QTest::newRow("line") << Kind::line << BrushType::line << QPointF(100, 100)
                              << QPointF(40, 160) << QRectF(40, 100, 60, 60);
    }
    void dragBrushesSpanTheDragAndTakeThePaletteColour() {
        QFETCH(Kind, kind);
        QFETCH(BrushType, brushType);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QRectF, rect);
        auto ctx = makePalette();
        ctx->canvasManager()->setColor(NamedColors::blue());
        // Run once per colour type, since the shape must take the brush's type but the palette's
        // colour.
        for (DrawableColorType type : {DrawableColorType::stroke, DrawableColorType::fill}) {
            const BrushPtr brush = makeBrush(kind, type);
            QCOMPARE(brush->type(), brushType);
            QCOMPARE(brush->drawableColor()->color(), NamedColors::red());
            // A tap alone creates no shape with these brushes.
            QVERIFY(!brush->onTap(ctx.get(), nullptr, from));
            // Two shapes from the same drag let the test check that ids and colour objects are not
            // shared.
            const ShapePtr a = brush->onDrag(ctx.get(), nullptr, drag(from, to));
            const ShapePtr b = brush->onDrag(ctx.get(), nullptr, drag(from, to));
            QVERIFY(a && b);
            QCOMPARE(a->rect(), rect);
            QCOMPARE(a->undoManager(), ctx->undoManager());
            // The palette's colour with the tool's type; each shape its own colour object.
            QCOMPARE(a->drawableColor()->color(), NamedColors::blue());
            QCOMPARE(a->drawableColor()->type(), type);
            QVERIFY(a->id() != b->id());
            QVERIFY(a->drawableColor() != b->drawableColor());
            // Recolouring one shape must leave the other shape and the brush's own red untouched.
            a->applyColor(NamedColors::green());
            QCOMPARE(b->drawableColor()->color(), NamedColors::blue());
            QCOMPARE(brush->drawableColor()->color(), NamedColors::red());
        }
    }

    // Start and end are local to the shape's rect. The directions name the rect sides the start
    // point lies on, and middle is the midpoint between start and end.
    void arrowAndLineStartWhereTheDragBegan_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<Direction>("dx");
        QTest::addColumn<Direction>("dy");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPointF>("middle");
        // Dragging (100,100)→(40,160) gives rect (40,100,60,60). The start is at local (60, 0),
        // the right-top corner, and the end is at (0, 60), with the midpoint at (30, 30).
        QTest::newRow("up-left") << QPointF(100, 100) << QPointF(40, 160) << Direction::right
                                 << Direction::top << QPointF(60, 0) << QPointF(0, 60)
                                 << QPointF(30, 30);
        QTest::newRow("down-right")
            << QPointF(10, 10) << QPointF(110, 60) << Direction::left << Direction::top
            << QPointF(0, 0) << QPointF(100, 50) << QPointF(50, 25);
        QTest::newRow("left") << QPointF(110, 10) << QPointF(10, 10) << Direction::right
                              << Direction::top << QPointF(100, 0) << QPointF(0, 0)
                              << QPointF(50, 0);
        QTest::newRow("up") << QPointF(10, 110) << QPointF(10, 10) << Direction::left
                            << Direction::bottom << QPointF(0, 100) << QPointF(0, 0)
                            << QPointF(0, 50);
        // A drag that never moves gives a zero rect with all points at its origin.
        QTest::newRow("still") << QPointF(5, 5) << QPointF(5, 5) << Direction::left
                               << Direction::top << QPointF(0, 0) << QPointF(0, 0) << QPointF(0, 0);
    }
    void arrowAndLineStartWhereTheDragBegan() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(Direction, dx);
        QFETCH(Direction, dy);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QPointF, middle);
        auto ctx = makePalette();
        auto arrow = std::dynamic_pointer_cast<DrawableArrow>(
            ArrowBrush().onDrag(ctx.get(), nullptr, drag(from, to)));
        auto line = std::dynamic_pointer_cast<DrawableLine>(
            LineBrush().onDrag(ctx.get(), nullptr, drag(from, to)));
        QVERIFY(arrow && line);
        QCOMPARE(arrow->lineWidth(), 5.0);
        QCOMPARE(line->lineWidth(), 5.0);
        QCOMPARE(arrow->startDirectionX(), dx);
        QCOMPARE(arrow->startDirectionY(), dy);
        QCOMPARE(arrow->startPoint(), start);
        QCOMPARE(arrow->endPoint(), end);
        QCOMPARE(arrow->storedDragPoint(), middle);
        QCOMPARE(arrow->dragPoint(), middle);
        QCOMPARE(line->startDirectionX(), dx);
        QCOMPARE(line->startDirectionY(), dy);
        QCOMPARE(line->startPoint(), start);
        QCOMPARE(line->endPoint(), end);
        QCOMPARE(line->storedDragPoint(), middle);
        QCOMPARE(line->controlPoint(), middle);
        // Dragging out a line leaves it straight, with no bend yet.
        QVERIFY(!line->hasDragged());
        // The canvas points of start and end are where the drag began and ended.
        QCOMPARE(arrow->rect().topLeft() + arrow->startPoint(), from);
        QCOMPARE(arrow->rect().topLeft() + arrow->endPoint(), to);
    }

    // An arrow ignores a bend point and keeps its midpoint, which for an 80×40 rect is (40, 20).
    void arrowStaysStraight() {
        auto ctx = makePalette();
        auto arrow = std::dynamic_pointer_cast<DrawableArrow>(
            ArrowBrush().onDrag(ctx.get(), nullptr, drag({0, 0}, {80, 40})));
        arrow->setDragPoint({3, 70});
        QCOMPARE(arrow->storedDragPoint(), QPointF(40, 20));
        QVERIFY(!arrow->hasDragCtrl());
    }

    // The arrow and line are first given new values directly, as a live knob drag would leave
    // them. `setGeometryUndoable` then records the step from the old values.
    void geometryChangesUndoAndRedo() {
        auto ctx = makePalette();
        UndoManager* undo = ctx->undoManager();
        auto arrow = std::dynamic_pointer_cast<DrawableArrow>(
            ArrowBrush().onDrag(ctx.get(), nullptr, drag({160, 100}, {100, 160})));
        auto line = std::dynamic_pointer_cast<DrawableLine>(
            LineBrush().onDrag(ctx.get(), nullptr, drag({160, 100}, {100, 160})));
        // Both shapes start from the drag (160,100)→(100,160), which gives this rect with the
        // start at the right-top corner.
        const QRectF oldRect(100, 100, 60, 60);
        const QRectF newRect(60, 100, 40, 60);
        // As a knob drag leaves them: new values applied live, then committed.
        for (DrawableShape* shape :
             {static_cast<DrawableShape*>(arrow.get()), static_cast<DrawableShape*>(line.get())})
            shape->setRect(newRect);
        arrow->setStartDirections(Direction::left, Direction::top);
        line->setStartDirections(Direction::left, Direction::top);
        // The arguments are the new directions, the old directions, the new rect and the old rect.
        arrow->setGeometryUndoable(Direction::left, Direction::top, Direction::right,
                                   Direction::top, newRect, oldRect);
        line->setGeometryUndoable(Direction::left, Direction::top, Direction::right, Direction::top,
                                  newRect, oldRect);
        undo->closeGroup();
        // The stored point is the midpoint of the new 40×60 rect, (20, 30).
        QCOMPARE(arrow->storedDragPoint(), QPointF(20, 30));
        QCOMPARE(line->storedDragPoint(), QPointF(20, 30));

        // Two rounds check that undo and redo can be repeated, not just done once.
        for (int round = 0; round < 2; ++round) {
            undo->undo();
            QCOMPARE(arrow->rect(), oldRect);
            QCOMPARE(arrow->startDirectionX(), Direction::right);
            QCOMPARE(arrow->startDirectionY(), Direction::top);
            QCOMPARE(arrow->storedDragPoint(), QPointF(30, 30));
            QCOMPARE(line->rect(), oldRect);
            QCOMPARE(line->startDirectionX(), Direction::right);
            QCOMPARE(line->storedDragPoint(), QPointF(30, 30));
            QVERIFY(undo->canRedo());
            undo->redo();
            QCOMPARE(arrow->rect(), newRect);
            QCOMPARE(arrow->startDirectionX(), Direction::left);
            QCOMPARE(line->rect(), newRect);
            QCOMPARE(line->startDirectionX(), Direction::left);
            QCOMPARE(line->storedDragPoint(), QPointF(20, 30));
        }
    }

    // Each row gives a rect and a point the bent line must pass through, even when the point lies
    // outside the rect or far to one side.
    void curvedLinePassesThroughItsDragPoint_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("above") << QRectF(0, 0, 2, 0) << QPointF(1, 1);
        QTest::newRow("outside") << QRectF(10, 10, 100, 60) << QPointF(-30, 90);
        QTest::newRow("lopsided") << QRectF(0, 0, 200, 10) << QPointF(20, -50);
    }
    void curvedLinePassesThroughItsDragPoint() {
        QFETCH(QRectF, rect);
        QFETCH(QPointF, point);
        auto ctx = makePalette();
        DrawableLine line(nullptr, ctx->undoManager(), Direction::left, Direction::top, rect);
        line.setDragPoint(true, point);
        const QPointF s = line.startPoint(), e = line.endPoint(), c = line.controlPoint();
        // With start (0,0), end (2,0) and point (1,1), t is 0.5, so (0.5 + 0.5·cx, 0.5·cy) = (1,1)
        // and the control point must be (1, 2).
        if (QTest::currentDataTag() == QByteArray("above")) QCOMPARE(c, QPointF(1, 2));
        const double d1 = std::hypot(point.x() - s.x(), point.y() - s.y());
        const double d2 = std::hypot(point.x() - e.x(), point.y() - e.y());
        // The curve parameter at the drag point is set by the square roots of its distances to the
        // two ends. Equal distances, as in the "above" row, give t = 0.5.
        const double t = std::sqrt(d1) / (std::sqrt(d1) + std::sqrt(d2));
        const QPointF on = bezier(s, c, e, t);
        // The Bézier at that t must land on the drag point within 1e-9.
        QVERIFY2(std::hypot(on.x() - point.x(), on.y() - point.y()) < 1e-9,
                 qPrintable(QString("%1,%2").arg(on.x()).arg(on.y())));
    }

    // A bend onto the start point makes one distance zero; the control point must still be finite.
    void bendOnAnEndStaysDrawable() {
        DrawableLine line(nullptr, nullptr, Direction::left, Direction::top, {0, 0, 50, 50});
        line.setDragPoint(true, {0, 0});
        const QPointF c = line.controlPoint();
        QVERIFY(std::isfinite(c.x()) && std::isfinite(c.y()));
    }

    void bendUndoesAndRedoes() {
        auto ctx = makePalette();
        UndoManager* undo = ctx->undoManager();
        auto line = std::dynamic_pointer_cast<DrawableLine>(
            LineBrush().onDrag(ctx.get(), nullptr, drag({0, 0}, {100, 0})));
        // Bends the straight line (0,0)→(100,0) away from its midpoint (50, 0) to (50, -40).
        line->setDragPointUndoable(true, {50, -40});
        undo->closeGroup();
        QVERIFY(line->hasDragged());
        for (int round = 0; round < 2; ++round) {
            undo->undo();
            QVERIFY(!line->hasDragged());
            // Undo brings back the straight line and its midpoint.
            QCOMPARE(line->storedDragPoint(), QPointF(50, 0));
            undo->redo();
            QVERIFY(line->hasDragged());
            QCOMPARE(line->storedDragPoint(), QPointF(50, -40));
        }
        // A curved line keeps its rect-local bend point when rect changes.
        line->setRect({10, 10, 40, 0});
        line->recenterDragPoint();
        QCOMPARE(line->storedDragPoint(), QPointF(50, -40));
    }

    void memosResetToTheirInitialState() {
        DrawableLine line(nullptr, nullptr, Direction::right, Direction::bottom, {5, 6, 70, 80});
        line.setDragPoint(true, {1, 2});
        LineMemo lineMemo;
        lineMemo.memorize(line);
        QCOMPARE(lineMemo.lastRect(), QRectF(5, 6, 70, 80));
        // Right and bottom directions put the start at the rect's far corner (70, 80) and the end
        // at (0, 0).
        QCOMPARE(lineMemo.lastStart(), QPointF(70, 80));
        QCOMPARE(lineMemo.lastEnd(), QPointF(0, 0));
        QCOMPARE(lineMemo.lastDirectionX(), Direction::right);
        QCOMPARE(lineMemo.lastDragPointer(), QPointF(1, 2));
        QVERIFY(lineMemo.lastHasDragged());
        lineMemo.setOffset({3, 4});
        // Through the base class, as the move behaviour resets it.
        static_cast<Memo&>(lineMemo).reset();
        QCOMPARE(lineMemo.lastRect(), QRectF());
        QCOMPARE(lineMemo.offset(), QSizeF(0, 0));
        QCOMPARE(lineMemo.lastStart(), QPointF(0, 0));
        QCOMPARE(lineMemo.lastDirectionX(), Direction::left);
        QCOMPARE(lineMemo.lastDirectionY(), Direction::top);
        QCOMPARE(lineMemo.lastDragPointer(), QPointF(0, 0));
        QVERIFY(!lineMemo.lastHasDragged());

        ArrowMemo arrowMemo;
        arrowMemo.setLastRect({1, 2, 3, 4});
        arrowMemo.setLastStart({1, 1});
        arrowMemo.setLastEnd({2, 2});
        arrowMemo.setLastDirectionX(Direction::right);
        arrowMemo.setLastDirectionY(Direction::bottom);
        // The arrow memo is reset the same way, and its fields go back to zero points, an empty
        // rect and left/top.
        static_cast<Memo&>(arrowMemo).reset();
        QCOMPARE(arrowMemo.lastRect(), QRectF());
        QCOMPARE(arrowMemo.lastStart(), QPointF(0, 0));
        QCOMPARE(arrowMemo.lastEnd(), QPointF(0, 0));
        QCOMPARE(arrowMemo.lastDirectionX(), Direction::left);
        QCOMPARE(arrowMemo.lastDirectionY(), Direction::top);
    }

    // A tap places a 200×20 label centred on the tap horizontally, with its bottom at the tap. A
    // drag centres the label on the end point. Example: a tap at (300, 200) gives (200, 180, 200,
    // 20), and a drag to (300, 200) gives (200, 190, 200, 20).
    void textToolPlacesOneLabelThenSelects_data() {
        QTest::addColumn<bool>("tap");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("tap") << true << QPointF() << QPointF(300, 200) << QRectF(200, 180, 200, 20);
        // Near the edge the label is not clamped, so its x goes to -70.
        QTest::newRow("tap at the edge")
            << true << QPointF() << QPointF(30, 50) << QRectF(-70, 30, 200, 20);
        QTest::newRow("drag") << false << QPointF(5, 5) << QPointF(300, 200)
                              << QRectF(200, 190, 200, 20);
    }
    void textToolPlacesOneLabelThenSelects() {
        QFETCH(bool, tap);
        QFETCH(QPointF, from);
        QFETCH(QPointF, at);
        QFETCH(QRectF, rect);
        auto ctx = makePalette();
        ctx->canvasManager()->setColor(NamedColors::orange());
        // The variant the dock passes plays no part: labels are always of the fill type.
        ctx->selectBrush(std::make_shared<TextBrush>(DrawableColorType::stroke));
        // While the text brush is selected, the canvas cannot be moved.
        QVERIFY(!ctx->canMoveCanvas());
        BrushPtr brush = ctx->brushManager()->brush();
        QCOMPARE(brush->type(), BrushType::text);
        ShapePtr shape = tap ? brush->onTap(ctx.get(), nullptr, at)
                             : brush->onDrag(ctx.get(), nullptr, drag(from, at));
        auto label = std::dynamic_pointer_cast<DrawableText>(shape);
        QVERIFY(label);
        QCOMPARE(label->rect(), rect);
        QCOMPARE(label->text(), QString("Edit with click"));
        QCOMPARE(label->drawableColor()->color(), NamedColors::orange());
        QCOMPARE(label->drawableColor()->type(), DrawableColorType::fill);
        // Finishing the tap or drag deselects the brush, which frees canvas movement again.
        if (tap)
            brush->afterTap(ctx.get(), nullptr, at);
        else
            brush->afterDrag(ctx.get(), nullptr, drag(from, at));
        QVERIFY(!ctx->brushManager()->brush());
        QVERIFY(ctx->canMoveCanvas());
    }

    // Each known palette colour maps to a fixed background, and any other colour falls back to
    // white.
    void labelBackgroundFollowsItsColour_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        QTest::newRow("black") << NamedColors::black() << NamedColors::white();
        QTest::newRow("white") << NamedColors::white() << NamedColors::black();
        QTest::newRow("gray") << NamedColors::gray() << NamedColors::white();
        QTest::newRow("red") << NamedColors::red() << QColor(254, 241, 242);
        QTest::newRow("pink") << NamedColors::pink() << QColor(254, 241, 242);
        QTest::newRow("orange") << NamedColors::orange() << QColor(255, 247, 239);
        QTest::newRow("yellow") << NamedColors::yellow() << NamedColors::black();
        QTest::newRow("green") << NamedColors::green() << NamedColors::black();
        QTest::newRow("mint") << NamedColors::mint() << QColor(244, 251, 248);
        QTest::newRow("teal") << NamedColors::teal() << QColor(238, 247, 249);
        QTest::newRow("blue") << NamedColors::blue() << QColor(239, 245, 255);
        QTest::newRow("indigo") << NamedColors::indigo() << QColor(238, 238, 251);
        QTest::newRow("purple") << NamedColors::purple() << QColor(247, 242, 255);
        QTest::newRow("other") << QColor(1, 2, 3) << NamedColors::white();
    }
    void labelBackgroundFollowsItsColour() {
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        DrawableText label(nullptr, {0, 0, 200, 20}, new DrawableColor(color));
        QCOMPARE(label.backgroundColor().rgba(), background.rgba());
        // The background table holds 13 entries.
        QCOMPARE(textBackgroundColors().size(), 13);
    }

    void recolouringALabelChangesItsBackground() {
        auto ctx = makePalette();
        auto label = std::make_shared<DrawableText>(ctx->undoManager(), QRectF(0, 0, 200, 20),
                                                    new DrawableColor(NamedColors::blue()));
        QCOMPARE(label->backgroundColor(), QColor(239, 245, 255));
        // Changing the colour must update the background too, from blue's tint to orange's.
        label->setColor(NamedColors::orange());
        QCOMPARE(label->backgroundColor(), QColor(255, 247, 239));
    }

    void collectBlurShapesPicksEveryBlurArea() {
        auto ctx = makePalette();
        // An empty set yields no blur shapes.
        QVERIFY(collectBlurShapes({}).isEmpty());
        ShapeSet set;
        const auto add = [&](ShapePtr shape) { set.insert(shape->id(), shape); };
        const DragValue d = drag({0, 0}, {10, 10});
        add(RectBrush(DrawableColorType::fill).onDrag(ctx.get(), nullptr, d));
        add(TextBrush().onTap(ctx.get(), nullptr, {5, 5}));
        // Rectangles and labels are skipped.
        QVERIFY(collectBlurShapes(set).isEmpty());
        const ShapePtr blurA = BlurBrush(DrawableColorType::stroke).onDrag(ctx.get(), nullptr, d);
        const ShapePtr blurB = BlurBrush(DrawableColorType::stroke).onDrag(ctx.get(), nullptr, d);
        add(blurA);
        add(blurB);
        const auto blurs = collectBlurShapes(set);
        QCOMPARE(blurs.size(), 2);
        QSet<QString> ids;
        for (const auto& blur : blurs)
            ids << blur->id();
        // The ids are compared as a set, so the order the blurs come back in does not matter.
        QCOMPARE(ids, (QSet<QString>{blurA->id(), blurB->id()}));
    }
};

QTEST_MAIN(TestToolModels)
#include "tst_document_drawables.moc"
