/*
 * Tests the inspector's SliderRow for inset, inset radius, corner radius, shadow and padding,
 * together with number parsing and formatting in the user's locale. Each test builds a fresh
 * context with makePalette, edits through a row, and calls endEvent before counting undo steps.
 * Across the data, slider drags and keyboard steps become exactly one undo step, while typed
 * values and field steppers add none. After undo, redo or a replaced device, the row's tempValue
 * and its slider show the model's value again. Values are clamped to each row's range, and sliders
 * keep whole numbers.
 */
#include "../common/CanvasFixture.h"

#include "canvas/SliderRow.h"
#include "document/AspectRatio.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "shared/InspectorRow.h"

#include <QLineEdit>
#include <QLocale>
#include <QtTest>

namespace {
// One slider drag through the given positions, as the row sees it.
void drag(SliderRow& row, std::initializer_list<double> positions) {
    // dragBegan, each sliderMoved and dragEnded form one drag; the tests expect it to leave one
    // undo step whatever the intermediate positions.
    row.dragBegan();
    for (double p : positions)
        row.sliderMoved(p);
    row.dragEnded();
}
} // namespace

class TestControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- Numbers as every field shows and reads them: in the user's locale.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void decimalText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // At most three decimals, no thousands separators, and -0.0001 comes out as "0", not "-0".
        QTest::newRow("whole") << "C" << 300.0 << "300";
        QTest::newRow("fraction") << "C" << 12.5 << "12.5";
        QTest::newRow("three decimals") << "C" << 1.0 / 3 << "0.333";
        QTest::newRow("no grouping") << "C" << 12345.0 << "12345";
        QTest::newRow("negative zero") << "C" << -0.0001 << "0";
        QTest::newRow("German fraction") << "de_DE" << 12.5 << "12,5";
        QTest::newRow("German three decimals") << "de_DE" << 1.0 / 3 << "0,333";
        QTest::newRow("German, no grouping") << "de_DE" << 12345.0 << "12345";
        QTest::newRow("German whole") << "de_DE" << 300.0 << "300";
        QTest::newRow("German negative zero") << "de_DE" << -0.0001 << "0";
    }
    void decimalText() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QLocale::setDefault(QLocale(locale));
        QTEST(formatDecimal(value), "text");
    }

    // A German user types a decimal comma; a point typed out of habit is still a decimal
    // point, since German cannot read "1.5" otherwise. Read as 1250, "1,250" was clamped to
    // the radius limit.
    void numbersTypedInTheUsersLocale_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma before three digits") << "1,250" << 1.25 << "1,25";
        QTest::newRow("decimal comma") << "2,5" << 2.5 << "2,5";
        QTest::newRow("decimal point") << "1.5" << 1.5 << "1,5";
        // In German "1.250" is 1250 with a group separator, which the radius row clamps to 200.
        QTest::newRow("grouped thousands") << "1.250" << 200.0 << "200";
        QTest::newRow("spaces around") << " 7,5 " << 7.5 << "7,5";
    }
    void numbersTypedInTheUsersLocale() {
        QFETCH(QString, typed);
        QFETCH(double, radius);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto ctx = makePalette();
        SliderRow row(SliderRows::radius, ctx.get());
        row.field()->commitText(typed);
        endEvent(*ctx);
        QCOMPARE(ctx->device()->topLeadingRadius(), radius);
        QTEST(row.field()->text(), "shown");
    }

    // Typed key by key or pasted whole, text is read as written or refused, and a refusal
    // shows the value again. QDoubleSpinBox dropped a comma where English groups no thousands,
    // by refusing the key or by removing it afterwards, and "2,5" became 25.
    void typedTextIsReadAsWritten_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("shown");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        // English cannot read "2,5" as a number, since a comma there only groups thousands, so it
        // is refused; "1,000" is 1000 and clamps to 200.
        QTest::newRow("English, comma before one digit") << english << "2,5" << false << 0.0 << "";
        QTest::newRow("English, groups of two") << english << "12,34,5" << false << 0.0 << "";
        QTest::newRow("English, letters") << english << "2x5" << false << 0.0 << "";
        QTest::newRow("English, grouped thousands") << english << "1,000" << true << 200.0 << "200";
        QTest::newRow("English, decimal point") << english << "2.5" << true << 2.5 << "2.5";
        QTest::newRow("German, decimal comma") << german << "2,5" << true << 2.5 << "2,5";
        QTest::newRow("German, decimal point") << german << "2.5" << true << 2.5 << "2,5";
        QTest::newRow("German, points between digits") << german << "1.2.3" << false << 0.0 << "";
        QTest::newRow("German, groups of two") << german << "12,34,5" << false << 0.0 << "";
    }
    void typedTextIsReadAsWritten() {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, read);
        QFETCH(double, radius);
        QFETCH(QString, shown);
        QLocale::setDefault(locale);
        // Each row runs twice: once typed key by key into the QLineEdit and confirmed with Return,
        // and once committed as whole text. Both must give the same result.
        for (const bool byKeys : {true, false}) {
            auto ctx = makePalette();
            SliderRow row(SliderRows::radius, ctx.get());
            const double before = ctx->device()->topLeadingRadius();
            const QString beforeText = row.field()->text();
            if (byKeys) {
                auto* edit = row.field()->findChild<QLineEdit*>();
                edit->selectAll();
                QTest::keyClicks(edit, typed);
                QCOMPARE(edit->text(), typed); // no key dropped on the way
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                row.field()->commitText(typed);
            }
            endEvent(*ctx);
            // A refused text leaves the radius and the field's text as they were before.
            QCOMPARE(ctx->device()->topLeadingRadius(), read ? radius : before);
            QCOMPARE(row.field()->text(), read ? shown : beforeText);
        }
    }

    void fieldIgnoresText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("infinite") << "inf";
    }
    void fieldIgnoresText() {
        QFETCH(QString, text);
        auto ctx = makePalette();
        SliderRow row(SliderRows::shadow, ctx.get());
        row.field()->commitText(text);
        // The shadow starts at 5; text that cannot be read as a finite number changes neither the
        // model nor the row.
        QCOMPARE(ctx->device()->shadowRadius(), 5.0);
        QCOMPARE(row.tempValue(), 5.0);
    }

    // --- Padding.
    void paddingDragIsOneUndoStep() {
        auto ctx = makePalette();
        const ShapePtr shape = placeShape(*ctx, QRectF(150, 150, 40, 40));
        SliderRow row(SliderRows::padding, ctx.get());
        QCOMPARE(ctx->undoManager()->undoCount(), 0); // coming on screen changes nothing
        QCOMPARE(shape->rect().topLeft(), QPointF(150, 150));

        // Padding starts at 100 on a 1000 x 800 canvas. At 180 each side gains 80, so the canvas
        // is 1160 x 960 and the shape moves by 80, from 150 to 230.
        drag(row, {120, 150.5, 180});
        QCOMPARE(ctx->canvasManager()->canvasSize(), QSizeF(1160, 960));
        QCOMPARE(shape->rect().topLeft(), QPointF(230, 230));
        endEvent(*ctx);
        QCOMPARE(ctx->undoManager()->undoCount(), 1);

        // Undo must restore the shape as well as the padding, and both the row's value and the
        // slider must follow.
        ctx->undoManager()->undo();
        QCOMPARE(ctx->canvasManager()->padding(), 100.0);
        QCOMPARE(shape->rect().topLeft(), QPointF(150, 150));
        QCOMPARE(row.tempValue(), 100.0); // the slider follows the model
        QCOMPARE(row.slider()->currentValue(), 100.0);
        ctx->undoManager()->redo();
        QCOMPARE(ctx->canvasManager()->padding(), 180.0);
        QCOMPARE(shape->rect().topLeft(), QPointF(230, 230));
        ctx->undoManager()->undo();
        QCOMPARE(ctx->canvasManager()->padding(), 100.0);
    }

    void paddingTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("padding");
        QTest::addColumn<QString>("shown");
        // Padding is clamped to 0..300. A typed fraction is stored as typed but shown as a whole
        // number, and typing adds no undo step.
        QTest::newRow("above range") << "450" << 300.0 << "300";
        QTest::newRow("below range") << "-20" << 0.0 << "0";
        QTest::newRow("fraction shown whole") << "12.7" << 12.7 << "12";
    }
    void paddingTyped() {
        QFETCH(QString, typed);
        QFETCH(double, padding);
        auto ctx = makePalette();
        const ShapePtr shape = placeShape(*ctx, QRectF(150, 150, 40, 40));
        SliderRow row(SliderRows::padding, ctx.get());
        row.field()->commitText(typed);
        endEvent(*ctx);
        QCOMPARE(ctx->canvasManager()->padding(), padding);
        QTEST(row.field()->text(), "shown");
        QCOMPARE(ctx->undoManager()->undoCount(), 0);
        // The annotation keeps its place relative to the centre.
        QCOMPARE(shape->rect().left(), 150 + (padding - 100));
    }

    void paddingTypedAsShownStillApplies() {
        auto ctx = makePalette();
        SliderRow row(SliderRows::padding, ctx.get());
        row.field()->commitText("12.7");
        QCOMPARE(row.field()->text(), QString("12"));
        // Typed as a user types: the number the field already shows.
        auto* edit = row.field()->findChild<QLineEdit*>();
        edit->selectAll();
        // The field shows "12" while the padding is 12.7; typing the same text still commits and
        // sets the padding to 12.
        QTest::keyClicks(edit, "12");
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(ctx->canvasManager()->padding(), 12.0);
        // Showing a value from the model is not a commit.
        ctx->canvasManager()->setPadding(40);
        QCOMPARE(ctx->canvasManager()->padding(), 40.0);
        QCOMPARE(row.field()->text(), QString("40"));
    }

    void paddingKeyboardStepIsAnEditOfItsOwn() {
        auto ctx = makePalette();
        const ShapePtr shape = placeShape(*ctx, QRectF(150, 150, 40, 40));
        SliderRow row(SliderRows::padding, ctx.get());
        // One keyboard step adds 1 to the padding, moves the shape by 1 in both directions, and
        // leaves one undo step.
        row.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        endEvent(*ctx);
        QCOMPARE(ctx->canvasManager()->padding(), 101.0);
        QCOMPARE(shape->rect().topLeft(), QPointF(151, 151));
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
        ctx->undoManager()->undo();
        QCOMPARE(shape->rect().topLeft(), QPointF(150, 150));
    }

    void paddingPressAndReleaseOnTheHandle() {
        auto ctx = makePalette();
        SliderRow row(SliderRows::padding, ctx.get());
        InspectorSlider* slider = row.slider();
        slider->setSliderDown(true);
        // The slider works in hundredths: 160 * 100 means a padding of 160, applied to the model
        // while the handle is still down.
        slider->setValue(int(160 * 100));
        QCOMPARE(ctx->canvasManager()->padding(), 160.0);
        QCOMPARE(ctx->undoManager()->undoCount(), 0); // nothing until the release
        slider->setSliderDown(false);
        endEvent(*ctx);
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
    }

    // --- Inset.
    void insetDragKeepsShapesCentred() {
        auto ctx = makePalette();
        const ShapePtr shape = placeShape(*ctx, QRectF(300, 200, 50, 50));
        SliderRow row(SliderRows::inset, ctx.get());
        // Inset goes from 0 through 40 and 25.5 to 10; only the final 10 counts for the shape's
        // move.
        drag(row, {40, 25.5, 10});
        endEvent(*ctx);
        QCOMPARE(ctx->device()->inset(), 10.0);
        QCOMPARE(shape->rect().topLeft(), QPointF(310, 210)); // half of +20, never accumulated
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
        ctx->undoManager()->undo();
        QCOMPARE(ctx->device()->inset(), 0.0);
        QCOMPARE(shape->rect().topLeft(), QPointF(300, 200));
        // The row shows the restored inset after undo.
        QCOMPARE(row.tempValue(), 0.0);
        ctx->undoManager()->redo();
        QCOMPARE(ctx->device()->inset(), 10.0);
        QCOMPARE(shape->rect().topLeft(), QPointF(310, 210));
    }

    void insetReleasedWhereItBegan() {
        auto ctx = makePalette();
        SliderRow row(SliderRows::inset, ctx.get());
        // A drag that ends at its starting value still leaves one undo step, and undoing it gives
        // inset 0 and the 1000 x 800 canvas back.
        drag(row, {30, 0});
        endEvent(*ctx);
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
        ctx->undoManager()->undo();
        QCOMPARE(ctx->device()->inset(), 0.0);
        QCOMPARE(ctx->canvasManager()->canvasSize(), QSizeF(1000, 800));
    }

    void insetValues_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("inset");
        // Typed inset is clamped to 0..100 and keeps fractions, while a slider drag truncates to
        // whole numbers (12.7 becomes 12). Only the drag leaves an undo step.
        QTest::newRow("typed above range") << true << 150.0 << 100.0;
        QTest::newRow("typed below range") << true << -3.0 << 0.0;
        QTest::newRow("typed fraction") << true << 12.5 << 12.5;
        QTest::newRow("slider whole numbers") << false << 12.7 << 12.0;
    }
    void insetValues() {
        QFETCH(bool, typed);
        QFETCH(double, value);
        auto ctx = makePalette();
        SliderRow row(SliderRows::inset, ctx.get());
        if (typed)
            row.commitValue(value);
        else
            drag(row, {value});
        endEvent(*ctx);
        QTEST(ctx->device()->inset(), "inset");
        QCOMPARE(ctx->undoManager()->undoCount(), typed ? 0 : 1);
    }

    // Typing moves each annotation once, by half the whole change, like the slider does.
    void typedInsetUnderRatioMatchesSlider() {
        auto typedCtx = makePalette();
        auto dragCtx = makePalette();
        QList<ShapePtr> shapes;
        for (auto* ctx : {typedCtx.get(), dragCtx.get()}) {
            // A 16:9 ratio makes the canvas change differ in width and height, so the expected
            // position moves by half of each change separately.
            ctx->applyAspectRatio(AspectRatio::custom(16, 9));
            shapes << placeShape(*ctx, QRectF(400, 100, 30, 30));
        }
        SliderRow typedRow(SliderRows::inset, typedCtx.get());
        SliderRow dragRow(SliderRows::inset, dragCtx.get());
        const QSizeF before = typedCtx->canvasManager()->canvasSize();
        typedRow.commitValue(40);
        drag(dragRow, {40});
        const QSizeF after = typedCtx->canvasManager()->canvasSize();
        QCOMPARE(dragCtx->canvasManager()->canvasSize(), after);
        const QPointF expected(400 + (after.width() - before.width()) / 2,
                               100 + (after.height() - before.height()) / 2);
        QCOMPARE(shapes[0]->rect().topLeft(), expected);
        QCOMPARE(shapes[1]->rect().topLeft(), expected);
    }

    // --- Inset radius.
    void insetRadiusValues_data() {
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("insetRadius");
        QTest::addColumn<double>("corners");
        // Inset radius is clamped to 0..300. Each corner radius is the inset radius minus the
        // inset, never below 0: 15 with inset 20 gives 0, and 30 gives 10.
        QTest::newRow("above range") << 0.0 << 500.0 << 300.0 << 300.0;
        QTest::newRow("below range") << 0.0 << -5.0 << 0.0 << 0.0;
        QTest::newRow("inside the inset") << 20.0 << 15.0 << 15.0 << 0.0;
        QTest::newRow("beyond the inset") << 20.0 << 30.0 << 30.0 << 10.0;
    }
    void insetRadiusValues() {
        QFETCH(double, inset);
        QFETCH(double, typed);
        auto ctx = makePalette();
        ctx->updateInset(inset, true);
        SliderRow row(SliderRows::insetRadius, ctx.get());
        row.commitValue(typed);
        endEvent(*ctx);
        QTEST(ctx->device()->insetRadius(), "insetRadius");
        QFETCH(double, corners);
        Device* d = ctx->device();
        for (double r : {d->topLeadingRadius(), d->topTrailingRadius(), d->btmTrailingRadius(),
                         d->btmLeadingRadius()})
            QCOMPARE(r, corners);
        QCOMPARE(ctx->undoManager()->undoCount(), 0);
    }

    void insetRadiusStepperAddsNoUndo() {
        auto ctx = makePalette();
        ctx->updateInset(4, true);
        SliderRow row(SliderRows::insetRadius, ctx.get());
        // One stepper step raises the inset radius from 10 to 11 and the corners to 11 - 4 = 7,
        // without an undo step.
        row.field()->stepBy(1);
        endEvent(*ctx);
        QCOMPARE(ctx->device()->insetRadius(), 11.0);
        QCOMPARE(ctx->device()->topLeadingRadius(), 7.0);
        QCOMPARE(ctx->undoManager()->undoCount(), 0);
    }

    void insetRadiusDragUndo() {
        auto ctx = makePalette();
        ctx->updateInset(4, true);
        SliderRow row(SliderRows::insetRadius, ctx.get());
        // The drag stops at 30.6, stored as 30, so the corners are 30 - 4 = 26. Undo returns to 10
        // and 6.
        drag(row, {20, 30.6});
        endEvent(*ctx);
        QCOMPARE(ctx->device()->insetRadius(), 30.0);
        QCOMPARE(ctx->device()->topLeadingRadius(), 26.0);
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
        ctx->undoManager()->undo();
        QCOMPARE(ctx->device()->insetRadius(), 10.0);
        QCOMPARE(ctx->device()->topLeadingRadius(), 6.0);
        QCOMPARE(row.tempValue(), 10.0);
        QCOMPARE(row.slider()->currentValue(), 10.0);
    }

    // --- Corner radius and shadow: the same slider pattern, aimed at the frame.
    void radiusDragUndoRedo() {
        auto ctx = makePalette();
        SliderRow row(SliderRows::radius, ctx.get());
        // Corners start at 10; 60.9 truncates to 60, and all four corners take the value.
        drag(row, {20, 45, 60.9});
        endEvent(*ctx);
        Device* d = ctx->device();
        auto corners = [d] {
            return QList<double>{d->topLeadingRadius(), d->topTrailingRadius(),
                                 d->btmTrailingRadius(), d->btmLeadingRadius()};
        };
        QCOMPARE(corners(), QList<double>(4, 60));
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
        ctx->undoManager()->undo();
        QCOMPARE(corners(), QList<double>(4, 10));
        QCOMPARE(row.tempValue(), 10.0);
        ctx->undoManager()->redo();
        QCOMPARE(corners(), QList<double>(4, 60));
    }

    void radiusFollowsInsetRadius() {
        auto ctx = makePalette();
        SliderRow row(SliderRows::radius, ctx.get());
        // With inset 5 and inset radius 25, the radius row shows 25 - 5 = 20 without being edited.
        ctx->updateInset(5, true);
        ctx->setInsetRadius(25);
        QCOMPARE(row.tempValue(), 20.0);
        QCOMPARE(row.slider()->currentValue(), 20.0);
    }

    void shadowDragUndoRedo() {
        auto ctx = makePalette();
        SliderRow row(SliderRows::shadow, ctx.get());
        // The shadow starts at 5, and 12.8 truncates to 12.
        drag(row, {9, 12.8});
        endEvent(*ctx);
        QCOMPARE(ctx->device()->shadowRadius(), 12.0);
        QCOMPARE(ctx->undoManager()->undoCount(), 1);
        ctx->undoManager()->undo();
        QCOMPARE(ctx->device()->shadowRadius(), 5.0);
        QCOMPARE(row.tempValue(), 5.0);
        ctx->undoManager()->redo();
        QCOMPARE(ctx->device()->shadowRadius(), 12.0);
    }

    void typedOutOfRangeComesBackClamped_data() {
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("stored");
        // Radius is clamped to 0..200 and shadow to 0..20. Typed fractions are kept, and typing
        // adds no undo step.
        QTest::newRow("radius above") << false << 500.0 << 200.0;
        QTest::newRow("radius below") << false << -5.0 << 0.0;
        QTest::newRow("radius fraction") << false << 33.25 << 33.25;
        QTest::newRow("shadow above") << true << 50.0 << 20.0;
        QTest::newRow("shadow below") << true << -5.0 << 0.0;
    }
    void typedOutOfRangeComesBackClamped() {
        QFETCH(bool, shadow);
        QFETCH(double, typed);
        auto ctx = makePalette();
        SliderRow radius(SliderRows::radius, ctx.get());
        SliderRow shadowRow(SliderRows::shadow, ctx.get());
        if (shadow)
            shadowRow.commitValue(typed);
        else
            radius.commitValue(typed);
        endEvent(*ctx);
        QTEST(shadow ? ctx->device()->shadowRadius() : ctx->device()->btmLeadingRadius(), "stored");
        QCOMPARE(ctx->undoManager()->undoCount(), 0);
    }

    // --- Every row, through its own slider: a keyboard step is one undo step, and undoing it
    // takes the model and the row back.
    void everyRowStepsAsOneUndoStep_data() {
        QTest::addColumn<int>("row");
        const char* names[] = {"inset", "inset radius", "radius", "shadow", "padding"};
        for (int row = 0; row < 5; ++row)
            QTest::newRow(names[row]) << row;
    }
    void everyRowStepsAsOneUndoStep() {
        QFETCH(int, row);
        // rows and model are index-aligned, so model[row] reads the value that rows[row] edits.
        const SliderRowDescription* rows[] = {&SliderRows::inset, &SliderRows::insetRadius,
                                              &SliderRows::radius, &SliderRows::shadow,
                                              &SliderRows::padding};
        auto ctx = makePalette();
        Device* d = ctx->device();
        const std::function<double()> model[] = {
            [d] { return d->inset(); }, [d] { return d->insetRadius(); },
            [d] { return d->btmTrailingRadius(); }, [d] { return d->shadowRadius(); },
            [&ctx] { return ctx->canvasManager()->padding(); }};
        SliderRow control(*rows[row], ctx.get());
        const double before = model[row]();
        QCOMPARE(ctx->undoManager()->undoCount(), 0);

        control.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        endEvent(*ctx);
        // A single step adds exactly 1 to the model value.
        QCOMPARE(model[row](), before + 1);
        QCOMPARE(ctx->undoManager()->undoCount(), 1);

        ctx->undoManager()->undo();
        endEvent(*ctx);
        QCOMPARE(model[row](), before);
        QCOMPARE(control.tempValue(), before);
        QCOMPARE(control.slider()->currentValue(), before);
        QCOMPARE(ctx->undoManager()->undoCount(), 0);
    }

    void rowsFollowANewFrame() {
        auto ctx = makePalette();
        SliderRow shadow(SliderRows::shadow, ctx.get());
        SliderRow radius(SliderRows::radius, ctx.get());
        SliderRow inset(SliderRows::inset, ctx.get());
        drag(shadow, {12});
        drag(radius, {40});
        drag(inset, {30});
        endEvent(*ctx);
        // The context gets a new device of kind None. The rows must show its values (shadow 5,
        // radius 10, inset 0) rather than the edited ones.
        ctx->canvasManager()->setDevice(makeDevice(Devices::None, ctx->source()));
        QCOMPARE(shadow.tempValue(), 5.0);
        QCOMPARE(radius.tempValue(), 10.0);
        QCOMPARE(inset.tempValue(), 0.0);
        // Edits now reach the new frame.
        drag(shadow, {3});
        QCOMPARE(ctx->device()->shadowRadius(), 3.0);
    }
};

QTEST_MAIN(TestControls)
#include "tst_canvas_controls.moc"
