// Drawing, selecting and reshaping annotations through the layer the canvas widget feeds:
// arrow knobs, line handles, text labels and blur areas.
#include "../common/ToolsFixture.h"

#include "../common/LayerInput.h"
#include "annotation/core/AnnotationLayer.h"
#include "annotation/tools/ToolRegistry.h"
#include "annotation/tools/ToolViews.h"
#include "document/Device.h"
#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ShapeManager.h"
#include "platform/Spring.h"
#include "shared/NamedColors.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>

// Registers Direction with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(Direction)

namespace {

// Bundles a fresh palette context with an AnnotationLayer on top of it. ctx refers to the object
// owned by owner, and layer takes &ctx, so owner must stay declared first. shapes and undo are
// read from ctx once, at construction.
struct Palette {
    std::unique_ptr<ImagePaletteContext> owner = makePalette();
    ImagePaletteContext& ctx = *owner;
    AnnotationLayer layer{&ctx, nullptr};
    ShapeManager* shapes = ctx.shapeManager();
    UndoManager* undo = ctx.undoManager();

    // Adding a shape and then closing the undo group makes each added shape its own step. Later
    // undoCount comparisons then start from a closed group.
    template <typename T> std::shared_ptr<T> add(std::shared_ptr<T> shape) {
        ctx.addShape(shape);
        undo->closeGroup();
        return shape;
    }
    std::shared_ptr<DrawableArrow> arrow(QPointF from, QPointF to) {
        // static_pointer_cast relies on ArrowBrush::onDrag producing a DrawableArrow; nothing
        // checks the type.
        return add(std::static_pointer_cast<DrawableArrow>(
            ArrowBrush().onDrag(&ctx, nullptr, drag(from, to))));
    }
    std::shared_ptr<DrawableLine> line(QPointF from, QPointF to) {
        return add(std::static_pointer_cast<DrawableLine>(
            LineBrush().onDrag(&ctx, nullptr, drag(from, to))));
    }
    // Unlike arrow and line, draw does not add the shape; callers pass its result to add.
    ShapePtr draw(const BrushPtr& brush, QPointF from, QPointF to) {
        return brush->onDrag(&ctx, nullptr, drag(from, to));
    }
    // Forwards to the shared drag helper with this palette's layer and undo manager, so input goes
    // through the layer the canvas widget uses.
    void dragOn(QPointF from, QPointF to, int steps = 4) { ::dragOn(layer, undo, from, to, steps); }
    void click(QPointF at) { clickOn(layer, undo, at); }
    // As with any qobject_cast, this returns null when the layer has no view for the shape's id or
    // the view is of another type.
    template <typename V> V* viewOf(const ShapePtr& shape) {
        return qobject_cast<V*>(layer.viewFor(shape->id()));
    }
};

} // namespace

class TestToolViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Spring animations are turned off so geometry settles at once, and the tool registry is
    // filled before any layer looks up views.
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        ToolRegistry::ensureRegistered();
    }

    void eachKindGetsItsView() {
        Palette p;
        const ShapePtr rect =
            p.add(p.draw(std::make_shared<RectBrush>(DrawableColorType::fill), {0, 0}, {9, 9}));
        const ShapePtr blur =
            p.add(p.draw(std::make_shared<BlurBrush>(DrawableColorType::stroke), {0, 0}, {9, 9}));
        const ShapePtr arrow = p.arrow({0, 0}, {9, 9});
        const ShapePtr line = p.line({0, 0}, {9, 9});
        const ShapePtr text = p.add(TextBrush().onTap(&p.ctx, nullptr, {100, 100}));
        // Each shape kind must get its own view class; a null from viewOf fails the check.
        QVERIFY(p.viewOf<BoxShapeView>(rect));
        QVERIFY(p.viewOf<BlurShapeView>(blur));
        QVERIFY(p.viewOf<ArrowShapeView>(arrow));
        QVERIFY(p.viewOf<LineShapeView>(line));
        QVERIFY(p.viewOf<TextShapeView>(text));
    }

    void arrowStartKnobMovesOnlyTheStart() {
        Palette p;
        // Drawn from (160,100) to (100,160), the rect is the 60×60 box around both ends, with the
        // start at its top-right corner.
        auto arrow = p.arrow({160, 100}, {100, 160});
        QCOMPARE(arrow->rect(), QRectF(100, 100, 60, 60));
        p.ctx.selectShape(arrow);
        const int steps = p.undo->undoCount();
        // The start knob moves from (160,100) to (60,100) while the end stays at (100,160). The
        // box becomes 60..100 by 100..160, which is 40×60, and the start now sits at its left
        // edge.
        p.dragOn({160, 100}, {60, 100});
        QCOMPARE(arrow->rect(), QRectF(60, 100, 40, 60));
        QCOMPARE(arrow->startDirectionX(), Direction::left);
        QCOMPARE(arrow->startDirectionY(), Direction::top);
        QCOMPARE(arrow->rect().topLeft() + arrow->startPoint(), QPointF(60, 100));
        QCOMPARE(arrow->rect().topLeft() + arrow->endPoint(), QPointF(100, 160));
        // The stored drag point is the centre of the new box in local coordinates: (40/2, 60/2).
        QCOMPARE(arrow->storedDragPoint(), QPointF(20, 30));
        // The whole multi-step drag adds exactly one undo step.
        QCOMPARE(p.undo->undoCount(), steps + 1);
        auto* view = p.viewOf<ArrowShapeView>(arrow);
        QVERIFY(!view->controller().isDraggingStart());
        // After release, the controller is no longer dragging and its memo of the last rect is
        // empty.
        QCOMPARE(view->memo()->lastRect(), QRectF());

        // Undo restores the rect and the start direction together, and redo applies both again.
        p.undo->undo();
        QCOMPARE(arrow->rect(), QRectF(100, 100, 60, 60));
        QCOMPARE(arrow->startDirectionX(), Direction::right);
        QCOMPARE(arrow->startDirectionY(), Direction::top);
        p.undo->redo();
        QCOMPARE(arrow->rect(), QRectF(60, 100, 40, 60));
        QCOMPARE(arrow->startDirectionX(), Direction::left);
    }

    void arrowEndKnobCrossesTheStart() {
        Palette p;
        auto arrow = p.arrow({10, 10}, {110, 60});
        p.ctx.selectShape(arrow);
        // The end knob moves from (110,60) past the start to (0,0). The start keeps its place at
        // (10,10), but it is now right of and below the end, so its directions become right and
        // bottom.
        p.dragOn({110, 60}, {0, 0});
        QCOMPARE(arrow->rect().topLeft() + arrow->startPoint(), QPointF(10, 10));
        QCOMPARE(arrow->rect().topLeft() + arrow->endPoint(), QPointF(0, 0));
        QCOMPARE(arrow->startDirectionX(), Direction::right);
        QCOMPARE(arrow->startDirectionY(), Direction::bottom);
    }

    void aClickOnAKnobChangesNothing() {
        Palette p;
        auto arrow = p.arrow({10, 10}, {110, 60});
        auto line = p.line({10, 200}, {110, 260});
        for (const ShapePtr& shape : {ShapePtr(arrow), ShapePtr(line)}) {
            p.ctx.selectShape(shape);
            const QRectF before = shape->rect();
            const int steps = p.undo->undoCount();
            // For both shapes the top-left corner is the start point. A press and release there
            // without moving must not move the shape, add an undo step or drop the selection.
            p.click(shape->rect().topLeft());
            QCOMPARE(shape->rect(), before);
            QCOMPARE(p.undo->undoCount(), steps);
            QCOMPARE(p.shapes->selectedShape(), shape);
        }
    }

    void knobAndHaloOpacity() {
        Palette p;
        auto arrow = p.arrow({10, 10}, {110, 60});
        auto line = p.line({10, 200}, {110, 260});
        auto* arrowView = p.viewOf<ArrowShapeView>(arrow);
        auto* lineView = p.viewOf<LineShapeView>(line);
        ArrowFrameController& knobs = arrowView->controller();
        // While unselected, knob opacity is 1e-6 and halo opacity 1e-10, not 0.
        QCOMPARE(knobs.handleOpacity(false), 1e-6);
        QCOMPARE(ArrowShape::haloOpacity(*arrow, &p.ctx), 1e-10);
        QCOMPARE(lineView->controller().handleOpacity(), 1e-6);
        // Unseen yet grabbable: a click on the unselected arrow's shaft selects it.
        p.click({60, 35});
        QCOMPARE(p.shapes->selectedShape(), ShapePtr(arrow));
        // The argument says whether that knob is being dragged. Once selected, a resting knob is
        // fully opaque and a dragged one falls back to 1e-6.
        QCOMPARE(knobs.handleOpacity(false), 1.0);
        QCOMPARE(knobs.handleOpacity(true), 1e-6);
        QCOMPARE(ArrowShape::haloOpacity(*arrow, &p.ctx), 1.0);
        // While saving, the knobs of both kinds go to exactly 0, below the unselected 1e-6.
        p.ctx.setIsSaving(true);
        QCOMPARE(knobs.handleOpacity(false), 0.0);
        QCOMPARE(lineView->controller().handleOpacity(), 0.0);
        p.ctx.setIsSaving(false);
        // While the start knob is dragged it hides; the end knob stays.
        knobs.startGesture.press(knobs.startKnobCentre());
        knobs.startGesture.move(knobs.startKnobCentre() + QPointF(5, 5));
        QVERIFY(knobs.isDraggingStart());
        QCOMPARE(knobs.handleOpacity(knobs.isDraggingStart()), 1e-6);
        QCOMPARE(knobs.handleOpacity(knobs.isDraggingEnd()), 1.0);
        knobs.startGesture.release(knobs.startKnobCentre() + QPointF(5, 5));
        QVERIFY(!knobs.isDraggingStart());
    }

    void knobDragsWhileShapesCannotMove() {
        Palette p;
        auto arrow = p.arrow({10, 10}, {110, 60});
        auto line = p.line({10, 200}, {110, 260});
        // Moving shapes is disabled for the rest of this slot.
        p.shapes->setCanMoveShape(false);
        for (const ShapePtr& shape : {ShapePtr(arrow), ShapePtr(line)}) {
            p.ctx.selectShape(shape);
            const QRectF before = shape->rect();
            const int steps = p.undo->undoCount();
            p.dragOn(shape->rect().topLeft(), shape->rect().topLeft() + QPointF(-40, 30));
            QCOMPARE(shape->rect(), before);
            // The commit still records one step; it restores the same geometry.
            QCOMPARE(p.undo->undoCount(), steps + 1);
        }
        // The line's curve handle behaves differently from the end knobs: with moving disabled,
        // its drag neither bends the line nor adds an undo step.
        const int steps = p.undo->undoCount();
        auto* view = p.viewOf<LineShapeView>(line);
        const QPointF handle = view->controller().curveHandleCentre();
        p.dragOn(handle, handle + QPointF(0, -40));
        QVERIFY(!line->hasDragged());
        QCOMPARE(p.undo->undoCount(), steps);
    }

    void lineStartHandleCrossesTheEnd() {
        Palette p;
        // The start moves from (40,100) to (10,190), below and left of the end at (100,160). The
        // box becomes 10..100 by 160..190, which is 90×30.
        auto line = p.line({40, 100}, {100, 160});
        QCOMPARE(line->rect(), QRectF(40, 100, 60, 60));
        p.ctx.selectShape(line);
        p.dragOn({40, 100}, {10, 190});
        QCOMPARE(line->rect(), QRectF(10, 160, 90, 30));
        QCOMPARE(line->startDirectionX(), Direction::left);
        QCOMPARE(line->startDirectionY(), Direction::bottom);
        QCOMPARE(line->rect().topLeft() + line->startPoint(), QPointF(10, 190));
        QCOMPARE(line->rect().topLeft() + line->endPoint(), QPointF(100, 160));
        // The straight line's curve handle followed to the new midpoint.
        auto* view = p.viewOf<LineShapeView>(line);
        // The midpoint of (10,190) and (100,160) is (55,175).
        QCOMPARE(view->controller().curveHandleCentre(), QPointF(55, 175));
        p.undo->undo();
        QCOMPARE(line->rect(), QRectF(40, 100, 60, 60));
        // Undo puts the handle back at the midpoint of (40,100) and (100,160).
        QCOMPARE(view->controller().curveHandleCentre(), QPointF(70, 130));
    }

    void curveHandleBendsTheLineThroughIt() {
        Palette p;
        auto line = p.line({40, 100}, {140, 100});
        p.ctx.selectShape(line);
        auto* view = p.viewOf<LineShapeView>(line);
        const QPointF handle = view->controller().curveHandleCentre();
        // A straight line's handle sits at its midpoint: (90,100) for ends at x 40 and 140.
        QCOMPARE(handle, QPointF(90, 100));
        p.dragOn(handle, handle + QPointF(0, -40));
        QVERIFY(line->hasDragged());
        // The point is local to the box's top-left (40,100): the handle's new centre (90,60) gives
        // 90 − 40 = 50 and 60 − 100 = −40.
        QCOMPARE(line->storedDragPoint(), QPointF(50, -40));
        // shouldDrag is false again once the gesture has ended.
        QVERIFY(!view->controller().state().shouldDrag);
        // The drawn curve passes through the handle's new centre, and its box holds it.
        QVERIFY(LineShape::curvePath(*line).intersects(QRectF(89.5, 59.5, 1, 1)));
        const LineShape::LayoutBox box = LineShape::layoutBox(*line);
        // originY below −40 means the layout box reaches above the line by more than the handle's
        // 40-point offset.
        QVERIFY(box.originY < -40);

        p.undo->undo();
        QVERIFY(!line->hasDragged());
        // Undo brings back the straight midpoint (50,0) and clears hasDragged; redo restores the
        // bend.
        QCOMPARE(line->storedDragPoint(), QPointF(50, 0));
        p.undo->redo();
        QVERIFY(line->hasDragged());
        QCOMPARE(line->storedDragPoint(), QPointF(50, -40));
    }

    void arrowDrawingArea() {
        Palette p;
        auto arrow = p.arrow({0, 0}, {200, 100});
        const ArrowShape::LayoutBox box = ArrowShape::layoutBox(*arrow);
        // The 200×100 arrow box gets a 25-point margin on each side, giving 250×150 with its
        // origin at (−25,−25).
        QCOMPARE(box.width, 250.0);
        QCOMPARE(box.height, 150.0);
        QCOMPARE(box.originX, -25.0);
        QCOMPARE(box.originY, -25.0);
        // A 100-point arrow: shaft to 60, head from 60 to the tip at 100, 20 wide at its base.
        const QPainterPath path = ArrowShape::arrowPath({0, 0}, {100, 0});
        // The head's base is 20 wide, so the bounds run from −10 to 10 on y.
        QCOMPARE(path.boundingRect(), QRectF(0, -10, 100, 20));
        // At x 59 only the thin shaft is filled, so a point 2 off the axis is outside. At x 61 the
        // head already covers a point 8 off the axis.
        QVERIFY(path.contains(QPointF(59, 0)) && !path.contains(QPointF(59, 2)));
        QVERIFY(path.contains(QPointF(61, 8)));
        // Shorter than its head, and of no length at all: drawn or skipped, never a failure.
        QVERIFY(!ArrowShape::arrowPath({0, 0}, {30, 0}).isEmpty());
        QVERIFY(ArrowShape::arrowPath({5, 5}, {5, 5}).isEmpty());
    }

    void textLabelSelectsThenOpensItsEditor() {
        Palette p;
        auto label = std::static_pointer_cast<DrawableText>(
            p.add(TextBrush().onTap(&p.ctx, nullptr, {300, 200})));
        auto* view = p.viewOf<TextShapeView>(label);
        // Shown: the box took the drawn label's height.
        const double oneLine = label->rect().height();
        QCOMPARE(oneLine, TextShape::labelHeight(label->text(), 200));
        QVERIFY(oneLine > 20);
        // The 2 ms wait keeps the updated time from equalling the earlier one.
        const double before = label->updatedTime();
        QTest::qWait(2);
        // The first click selects the label and raises updatedTime. A second click on the now
        // selected label opens the editor.
        p.click({300, 190});
        QCOMPARE(p.shapes->selectedShape(), ShapePtr(label));
        QVERIFY(label->updatedTime() > before);
        QVERIFY(!view->textShape()->isPopoved());
        p.click({300, 190});
        QVERIFY(view->textShape()->isPopoved());
        QVERIFY(view->editor());

        // Typing writes through at once, grows the box, and registers no undo.
        const int steps = p.undo->undoCount();
        // The editor widget is the QPlainTextEdit found among the children of the view's editor.
        auto* editor = view->editor()->findChild<QPlainTextEdit*>();
        QVERIFY(editor);
        editor->setPlainText(QString("a much longer label that has to wrap over several lines "
                                     "within two hundred points"));
        QCOMPARE(label->text(), editor->toPlainText());
        QVERIFY(label->rect().height() > oneLine);
        QCOMPARE(label->rect().height(), TextShape::labelHeight(label->text(), 200));
        // The group is closed first, so any edit recorded with the undo manager would show in the
        // count.
        p.undo->closeGroup();
        QCOMPARE(p.undo->undoCount(), steps);
        view->editor()->close();
        QVERIFY(!view->textShape()->isPopoved());
    }

    void labelLinesBreakBetweenWords_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("words") << QString("several words wrap here in a label");
        QTest::newRow("line break") << QString("one\ntwo three");
        QTest::newRow("word wider than the label")
            << QString("a supercalifragilisticexpialidocious word");
    }
    void labelLinesBreakBetweenWords() {
        QFETCH(QString, text);
        const QFontMetricsF metrics(TextShape::labelFont());
        // Room for "several " and not much more.
        const double inner = metrics.horizontalAdvance(QStringLiteral("several ")) + 2;
        const double width = inner + 2 * TextShape::labelPadding;
        const QStringList lines = TextShape::labelLines(text, width);
        QVERIFY(lines.size() > 1);
        const QString joined = lines.join(QString());
        // The lines keep every character, spaces and newlines included, so joining them gives back
        // the text's full length.
        QCOMPARE(joined.size(), text.size()); // nothing lost or added
        // end is the index in joined where line i stops. A break with a space on either side falls
        // between words and is accepted.
        int end = 0;
        for (int i = 0; i + 1 < lines.size(); ++i) {
            end += int(lines[i].size());
            if (joined[end - 1].isSpace() || joined[end].isSpace()) continue;
            // A break inside a word: only for a word wider than the label.
            int from = end, to = end;
            while (from > 0 && !joined[from - 1].isSpace())
                --from;
            while (to < joined.size() && !joined[to].isSpace())
                ++to;
            QVERIFY2(metrics.horizontalAdvance(joined.mid(from, to - from)) > inner,
                     qPrintable(lines.join('|')));
        }
    }

    void labelHeightFollowsUndoOfAMove() {
        Palette p;
        auto label = std::static_pointer_cast<DrawableText>(p.add(
            std::make_shared<DrawableText>(p.undo, QRectF(50, 50, 200, 40), new DrawableColor())));
        p.ctx.selectShape(label);
        label->setText(QString("short"));
        // The move and its undo group close before the long text is set. Undoing the move must
        // then restore the position but keep the height fitted to the current text.
        p.dragOn({100, 60}, {130, 90});
        p.undo->closeGroup();
        label->setText(QString("a much longer label that has to wrap over several lines "
                               "within two hundred points"));
        const double tall = TextShape::labelHeight(label->text(), 200);
        QCOMPARE(label->rect().height(), tall);
        p.undo->undo();
        QCOMPARE(label->rect().topLeft(), QPointF(50, 50));
        QCOMPARE(label->rect().height(), tall);
        p.undo->redo();
        QCOMPARE(label->rect().height(), tall);
    }

    // A frame that shows the shot larger (the laptop's screen) widens a label with it: the
    // text grows by as much, so the label keeps its lines and stays readable over what it
    // marks; the plain frame again brings it back to its own size.
    void labelScalesWithTheShotItLiesOn() {
        Palette p;
        auto label = std::static_pointer_cast<DrawableText>(p.add(std::make_shared<DrawableText>(
            p.undo, QRectF(50, 50, 200, 40), new DrawableColor(NamedColors::red()),
            QString("a note long enough to wrap over a few lines"))));
        p.viewOf<TextShapeView>(label); // the view keeps the height fitted to the text
        // At width 200 this text takes more than one line, and that list is the one the scaled
        // label must keep.
        const QStringList lines = TextShape::labelLines(label->text(), 200);
        QVERIFY(lines.size() > 1);
        const double height = label->rect().height();
        QCOMPARE(height, TextShape::labelHeight(label->text(), 200));

        // The height of the drawn ink, in pixels.
        const auto inkHeight = [&] {
            const QRectF r = label->rect();
            QImage image(r.size().toSize() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(QPointF(20, 20) - r.topLeft());
            TextShape::paintLabel(painter, *label);
            painter.end();
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 150 && c.green() < 100) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            return bottom - top + 1;
        };
        const int ink = inkHeight();

        // A device frame enlarges the shot; scale is the shot's width divided by 400.
        p.ctx.chooseDevice(Devices::MacBookPro2023);
        const double scale = p.ctx.canvasManager()->shotRect().width() / 400;
        QVERIFY(scale > 4);
        QVERIFY(qFuzzyCompare(label->textScale(), scale));
        QVERIFY(qFuzzyCompare(label->rect().width(), 200 * scale));
        QVERIFY(qFuzzyCompare(label->rect().height(), height * scale));
        // The scaled width divided by scale is 200 again, so the text wraps into the same lines.
        QCOMPARE(TextShape::labelLines(label->text(), label->rect().width() / scale), lines);
        const double grown = double(inkHeight()) / ink;
        // The drawn ink must grow by the same factor, within 10%.
        QVERIFY2(std::abs(grown - scale) < scale * 0.1, qPrintable(QString::number(grown)));

        // With no device frame, the text scale, the height and the ink return to their first
        // values.
        p.ctx.chooseDevice(Devices::None);
        QVERIFY(qFuzzyCompare(label->textScale(), 1.0));
        QVERIFY(std::abs(label->rect().height() - height) < 1e-6);
        QCOMPARE(inkHeight(), ink);
    }

    void textWidthKnobs_data() {
        QTest::addColumn<bool>("left");
        QTest::addColumn<QSizeF>("translation");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        // Columns give the knob, the drag offset, and the expected x and width. In "left
        // narrower", a 30 drag right moves x to 30 and cuts the width to 170. The vertical 17 is
        // ignored, as in "vertical only", where the width stays 200.
        QTest::newRow("right wider") << false << QSizeF(50, 0) << 0.0 << 250.0;
        QTest::newRow("left across") << true << QSizeF(250, 0) << 250.0 << 50.0;
        QTest::newRow("left narrower") << true << QSizeF(30, 17) << 30.0 << 170.0;
        QTest::newRow("vertical only") << false << QSizeF(0, 60) << 0.0 << 200.0;
    }
    void textWidthKnobs() {
        QFETCH(bool, left);
        QFETCH(QSizeF, translation);
        QFETCH(double, x);
        QFETCH(double, width);
        Palette p;
        auto label = p.add(
            std::make_shared<DrawableText>(p.undo, QRectF(0, 0, 200, 40), new DrawableColor()));
        p.ctx.selectShape(label);
        TextShape* text = p.viewOf<TextShapeView>(label)->textShape();
        const int steps = p.undo->undoCount();
        // Knob centres are asked of the TextShape, so the drag starts exactly on the knob.
        const QPointF knob = left ? text->leftKnobCentre() : text->rightKnobCentre();
        p.dragOn(knob, knob + QPointF(translation.width(), translation.height()));
        QCOMPARE(label->rect().x(), x);
        QCOMPARE(label->rect().y(), 0.0);
        QCOMPARE(label->rect().width(), width);
        // The height is fitted again at the new width.
        QCOMPARE(label->rect().height(), TextShape::labelHeight(label->text(), width));
        // Resizing the width adds no undo step.
        QCOMPARE(p.undo->undoCount(), steps);
    }

    void unselectedLabelHasNoGrabbableKnobs() {
        Palette p;
        auto label = p.add(
            std::make_shared<DrawableText>(p.undo, QRectF(50, 50, 200, 40), new DrawableColor()));
        TextShape* text = p.viewOf<TextShapeView>(label)->textShape();
        // Unselected, the edit overlay is fully hidden, and a drag from where the right knob would
        // be leaves the size alone.
        QCOMPARE(text->editOverlayOpacity(), 0.0);
        const QRectF before = label->rect();
        p.dragOn(text->rightKnobCentre(), text->rightKnobCentre() + QPointF(80, 0));
        QCOMPARE(label->rect().size(), before.size());
        // The label itself still moves.
        p.dragOn({100, 60}, {130, 70});
        // A drag on the label's body moves it by the full (30,10).
        QCOMPARE(label->rect().topLeft(), before.topLeft() + QPointF(30, 10));
    }

    void blurAreaLetsOtherToolsDrawOverIt() {
        Palette p;
        const ShapePtr blur = p.add(
            p.draw(std::make_shared<BlurBrush>(DrawableColorType::stroke), {50, 50}, {250, 200}));
        auto* view = p.viewOf<BlurShapeView>(blur);
        // Select tool: a drag on the area moves it.
        QVERIFY(view->isInteractive());
        p.dragOn({100, 100}, {120, 110});
        // The area (50,50)-(250,200) is 200×150; a 20,10 drag moves it to (70,60).
        QCOMPARE(blur->rect(), QRectF(70, 60, 200, 150));
        // Rectangle tool, area not selected: the drag draws a rectangle instead.
        p.ctx.deselectShape();
        p.ctx.selectBrush(std::make_shared<RectBrush>(DrawableColorType::stroke));
        QVERIFY(!view->isInteractive());
        p.dragOn({100, 100}, {150, 150});
        QCOMPARE(blur->rect(), QRectF(70, 60, 200, 150));
        // The set now holds the blur and the newly drawn rect, and the new rect is selected.
        QCOMPARE(p.shapes->shapeSet().size(), 2);
        auto drawn = std::dynamic_pointer_cast<DrawableRect>(p.shapes->selectedShape());
        QVERIFY(drawn);
        QCOMPARE(drawn->rect(), QRectF(100, 100, 50, 50));
        // Rectangle tool, area selected: it moves again.
        p.ctx.selectShape(blur);
        QVERIFY(view->isInteractive());
        // (220,190) lies inside the moved area, 70..270 by 60..210.
        p.dragOn({220, 190}, {230, 200});
        QCOMPARE(blur->rect(), QRectF(80, 70, 200, 150));
        QCOMPARE(p.shapes->shapeSet().size(), 2);
        // Blur tool: a drag on the area moves it, elsewhere marks a new one.
        p.ctx.deselectShape();
        p.ctx.selectBrush(std::make_shared<BlurBrush>(DrawableColorType::stroke));
        // (200,200) lies inside the area, 80..280 by 70..220, so the area moves by 10,10. (350,20)
        // lies outside it, so that drag marks a third shape.
        p.dragOn({200, 200}, {210, 210});
        QCOMPARE(blur->rect(), QRectF(90, 80, 200, 150));
        p.dragOn({350, 20}, {390, 60});
        QCOMPARE(p.shapes->shapeSet().size(), 3);
    }

    void selectedBlurFrameIsReachableAboveLaterShapes() {
        Palette p;
        const ShapePtr blur = p.add(
            p.draw(std::make_shared<BlurBrush>(DrawableColorType::stroke), {50, 50}, {150, 150}));
        const ShapePtr cover = p.add(
            p.draw(std::make_shared<RectBrush>(DrawableColorType::fill), {100, 100}, {200, 200}));
        // The blur comes first in drawing order, so the rectangle lies above it where the two
        // overlap, 100..150 on both axes.
        QVERIFY(p.shapes->shapesInDrawingOrder().first() == blur);
        p.ctx.selectShape(blur);
        // The blur's bottom-right knob lies on the rectangle: the knob wins.
        p.dragOn({150, 150}, {170, 180});
        QCOMPARE(blur->rect(), QRectF(50, 50, 120, 130));
        QCOMPARE(cover->rect(), QRectF(100, 100, 100, 100));
        // Inside the blur area, the later rectangle still takes the pointer.
        p.dragOn({120, 120}, {130, 130});
        QCOMPARE(cover->rect(), QRectF(110, 110, 100, 100));
    }

    void outlineRectTakesThePointerOnItsBorder() {
        Palette p;
        const ShapePtr outline = p.add(
            p.draw(std::make_shared<RectBrush>(DrawableColorType::stroke), {50, 50}, {150, 150}));
        const ShapePtr filled = p.add(
            p.draw(std::make_shared<RectBrush>(DrawableColorType::fill), {200, 50}, {300, 150}));
        auto* outlineView = p.viewOf<BoxShapeView>(outline);
        auto* filledView = p.viewOf<BoxShapeView>(filled);
        // The outline's content is only near its border: (100,51) is 1 inside the top edge, and
        // the centre (100,100) is not contained. The filled rect contains its centre.
        QVERIFY(outlineView->contentContains({100, 51}));
        QVERIFY(!outlineView->contentContains({100, 100}));
        QVERIFY(filledView->contentContains({250, 100}));
        // Dragging the border of the outline moves it with one undo step.
        p.dragOn({100, 51}, {110, 61});
        // The border drag moves the outline by (10,10) as one undo step, so a single undo restores
        // (50,50).
        QCOMPARE(outline->rect(), QRectF(60, 60, 100, 100));
        p.undo->undo();
        QCOMPARE(outline->rect(), QRectF(50, 50, 100, 100));
    }
};

// Generates main(), which creates the application and runs each private slot of TestToolViews.
QTEST_MAIN(TestToolViews)
#include "tst_annotation_views.moc"
