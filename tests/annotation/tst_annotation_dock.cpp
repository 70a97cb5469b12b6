// The tool dock and its colour picker: which tool each control makes current, the popover
// flags, the crop switch, the colours the dock shows and what picking a colour does.
#include "../common/Shots.h"
#include "annotation/core/AnnotationColor.h"
#include "annotation/core/ToolDock.h"
#include "annotation/core/ToolDockColorPicker.h"
#include "annotation/tools/ToolDockTools.h"
#include "code/CodeSource.h"
#include "document/CanvasManager.h"
#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/SaveCopyDock.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"
#include "shared/NamedColors.h"

#include <QAbstractButton>
#include <QAction>
#include <QtTest>

namespace {

// Test fixture: a context over the given source, plus a tool dock with the standard tools and a
// save-and-copy dock, shown at once so visibility and grabs work. `ctx` is built in the
// initializer list and the dock only in the body, so the dock is always made after the context it
// is given.
struct Dock {
    // The default source is a 300x200 shot, made anew for each Dock built without one. The null
    // date stands for the capture time.
    explicit Dock(Source* source = shot(300, 200)) : ctx("canvas dock", source, QDateTime()) {
        dock = new ToolDock(&ctx, standardDockTools(), nullptr, new SaveCopyDock(&ctx, nullptr));
        dock->show();
    }
    // Runs before `ctx` is destroyed, so the dock, which holds `&ctx`, goes first.
    ~Dock() { delete dock; }

    // Looks for the named control in the dock first. Only if the dock has none does it look in the
    // rectangle, ellipse and colour-picker popovers, in that order, and the first match wins. If
    // nothing is found it records a failure naming the control and returns without clicking;
    // otherwise it left-clicks the control's centre.
    void click(const char* name) {
        QWidget* item = dock->findChild<QWidget*>(QLatin1String(name));
        if (!item) {
            // Each `popover()` result is dereferenced as it is, so all three popovers must exist
            // on the dock.
            for (const QString& popover :
                 {DockToolNames::rect, DockToolNames::circle, ToolbarState::colorPicker})
                if (!item) item = dock->popover(popover)->findChild<QWidget*>(QLatin1String(name));
        }
        QVERIFY2(item, name);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    }
    // Null while the select tool is current, as eachControlMakesANewToolOfItsKind checks.
    BrushPtr brush() const { return ctx.brushManager()->brush(); }
    // A red, fill-type 30x30 shape at (10, 10). Closing the group makes its adding an undo step of
    // its own, apart from whatever the test does next.
    ShapePtr addShape() {
        auto shape = std::make_shared<DrawableShape>(ctx.undoManager(), QRectF(10, 10, 30, 30),
                                                     new DrawableColor(NamedColors::red()));
        ctx.addShape(shape);
        ctx.undoManager()->closeGroup();
        return shape;
    }

    // Declared before `dock`, so the context is built first and destroyed last.
    ImagePaletteContext ctx;
    ToolDock* dock;
};

using DockChange = std::function<void(Dock&)>;

} // namespace

// Lets DockChange lambdas travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(DockChange)

class TestDock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With springs off, animated values take their end values at once, so checks right after a
    // click need no waiting.
    void initTestCase() { setSpringAnimationsEnabled(false); }

    // The line glyph gives a LineBrush with a red fill colour and stops the canvas from panning.
    // Each click on a glyph makes a new brush, even for the tool already current. The blur brush
    // is stroke-typed and the text brush fill-typed.
    void eachControlMakesANewToolOfItsKind() {
        Dock d;
        d.click("lineGlyph");
        const BrushPtr first = d.brush();
        QVERIFY(std::dynamic_pointer_cast<LineBrush>(first));
        QCOMPARE(first->drawableColor()->type(), DrawableColorType::fill);
        QCOMPARE(first->drawableColor()->color(), NamedColors::red());
        QVERIFY(!d.ctx.canMoveCanvas());
        d.click("lineGlyph");
        QVERIFY(std::dynamic_pointer_cast<LineBrush>(d.brush()));
        // Compares the shared pointers: the second click on the line glyph made a different brush
        // object.
        QVERIFY(d.brush() != first);

        d.click("arrowGlyph");
        QVERIFY(std::dynamic_pointer_cast<ArrowBrush>(d.brush()));
        d.click("blurGlyph");
        QVERIFY(std::dynamic_pointer_cast<BlurBrush>(d.brush()));
        QCOMPARE(d.brush()->drawableColor()->type(), DrawableColorType::stroke);
        d.click("textTool");
        QVERIFY(std::dynamic_pointer_cast<TextBrush>(d.brush()));
        QCOMPARE(d.brush()->drawableColor()->type(), DrawableColorType::fill);
        QVERIFY(d.dock->isCurrent(DockToolNames::text));
        QVERIFY(!d.dock->isCurrent(DockToolNames::line));

        // The select tool clears the brush and lets the canvas move again.
        d.click("selectTool");
        QVERIFY(!d.brush());
        QVERIFY(d.ctx.canMoveCanvas());
    }

    // Each row gives a name prefix for the glyph and its Fill and Stroke controls (e.g. "rect"
    // gives "rectGlyph", "rectFill", "rectStroke"), the popover's key and the tool's name.
    void variantPopoversChooseWithoutClosing_data() {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("popover");
        QTest::addColumn<QString>("tool");
        QTest::newRow("rectangle") << "rect" << DockToolNames::rect << DockToolNames::rect;
        QTest::newRow("ellipse") << "circle" << DockToolNames::circle << DockToolNames::circle;
    }
    void variantPopoversChooseWithoutClosing() {
        QFETCH(QString, glyph);
        QFETCH(QString, popover);
        QFETCH(QString, tool);
        Dock d;
        d.click(qPrintable(glyph + "Glyph"));
        QVERIFY(d.dock->state()->isShown(popover));
        QVERIFY(d.dock->state()->isAnyPopoverShown());
        QVERIFY(d.dock->popover(popover)->isVisible());
        QVERIFY(!d.brush()); // the glyph only opens its popover

        // Found by click() in the dock or, failing that, in the popover the glyph opened.
        d.click(qPrintable(glyph + "Fill"));
        QVERIFY(d.dock->isCurrent(tool, DrawableColorType::fill));
        QVERIFY(!d.dock->isCurrent(tool, DrawableColorType::stroke));
        const BrushPtr filled = d.brush();
        d.click(qPrintable(glyph + "Stroke"));
        QVERIFY(d.dock->isCurrent(tool, DrawableColorType::stroke));
        // Changing variant makes a new brush; the popover stays up and its flag stays set.
        QVERIFY(d.brush() != filled);
        QVERIFY(d.dock->popover(popover)->isVisible());
        QVERIFY(d.dock->state()->isShown(popover));

        // Dismissing the popover writes the flag back; the tool stays.
        d.dock->popover(popover)->hide();
        // Hiding the widget directly, not through the state, still clears the state's flags.
        QVERIFY(!d.dock->state()->isShown(popover));
        QVERIFY(!d.dock->state()->isAnyPopoverShown());
        QVERIFY(d.dock->isCurrent(tool));
    }

    // The select button's background shows only while the select tool is current and no popover is
    // up. It is sampled as the grey value at (3, 17) of the button's grab: a lower value means the
    // background is there.
    void selectButtonBackgroundOnlyWhenNothingElseIsUp() {
        Dock d;
        QWidget* select = d.dock->findChild<QWidget*>("selectTool");
        // The plate shows through; the background darkens it a little.
        const auto shade = [&] { return qGray(select->grab().toImage().pixel(3, 17)); };
        // A new dock: select tool current, no popover, so `lit` is taken with the background
        // shown.
        const int lit = shade();
        d.dock->openPopover(DockToolNames::circle);
        const int plain = shade();
        QVERIFY(lit < plain);
        // Clearing the flag through the state, not the widget, brings the background back.
        d.dock->state()->setShown(DockToolNames::circle, false);
        QCOMPARE(shade(), lit);
        // A current tool also counts as something else being up.
        d.click("lineGlyph");
        QCOMPARE(shade(), plain);
    }

    // For an image shot, the crop button toggles cropping on and off and leaves nothing to undo.
    // For a code source the button is hidden, but the divider before the actions stays visible.
    void cropSwitchOnlyForImageShots() {
        Dock shot;
        QWidget* crop = shot.dock->findChild<QWidget*>("cropButton");
        QVERIFY(shot.dock->hasCropButton() && crop->isVisible());
        shot.click("cropButton");
        QVERIFY(shot.ctx.canvasManager()->isCropping());
        shot.click("cropButton");
        QVERIFY(!shot.ctx.canvasManager()->isCropping());
        QVERIFY(!shot.ctx.undoManager()->canUndo());

        // A code source, for which the dock offers no crop button.
        Dock card(new CodeSource(QStringLiteral("int x = 1;")));
        QVERIFY(!card.dock->hasCropButton());
        QVERIFY(!card.dock->findChild<QWidget*>("cropButton")->isVisible());
        QVERIFY(card.dock->findChild<QWidget*>("actionsDivider")->isVisible());
    }

    // The save and copy buttons come from the SaveCopyDock given to the constructor, yet their
    // parent widget is the dock itself, and both are shown.
    void saveAndCopyLiveInTheDock() {
        Dock d;
        for (const char* name : {"saveButton", "copyButton"}) {
            auto* button = d.dock->findChild<QAbstractButton*>(name);
            QVERIFY(button);
            QCOMPARE(button->parentWidget(), d.dock);
            QVERIFY(button->isVisible());
        }
    }

    // The active icon colour follows the canvas colour while nothing is selected, and the selected
    // shape's colour while one is. Inactive icons use alpha 128 of 255.
    void activeGlyphsTakeTheCurrentAnnotationColour() {
        Dock d;
        d.ctx.canvasManager()->setColor(NamedColors::green());
        QCOMPARE(d.dock->iconColor(true), NamedColors::green());
        QCOMPARE(d.dock->iconColor(false).alpha(), 128);
        const ShapePtr shape = d.addShape();
        d.ctx.selectShape(shape);
        QCOMPARE(d.dock->iconColor(true), NamedColors::red());
        // Recolouring the selected shape moves the current annotation colour with it.
        shape->applyColor(NamedColors::blue());
        QCOMPARE(currentAnnotationColor(&d.ctx), NamedColors::blue());
        d.ctx.deselectShape();
        QCOMPARE(d.dock->iconColor(true), NamedColors::green());
    }

    // The picker has 13 swatches. With nothing selected, a swatch sets only the canvas colour.
    // With a shape selected, it also recolours the shape, in one undo step.
    void pickingAColour() {
        Dock d;
        UndoManager* undo = d.ctx.undoManager();
        CanvasManager* canvas = d.ctx.canvasManager();
        QCOMPARE(annotationSwatches().size(), 13);
        const QColor blue = NamedColors::blue();
        const QColor black = NamedColors::black();

        d.click("colorButton");
        QVERIFY(d.dock->state()->showColorPickerPopover());
        QVERIFY(d.dock->popover(ToolbarState::colorPicker)->isVisible());

        // Nothing selected: only the canvas colour changes, with no undo.
        d.click("swatch10");
        // Closes any open group so that canUndo reflects finished steps only.
        undo->closeGroup();
        QCOMPARE(canvas->color(), blue);
        QVERIFY(!undo->canUndo());

        // A selected shape is recoloured with undo; the canvas colour has no undo.
        const ShapePtr shape = d.addShape();
        d.ctx.selectShape(shape);
        // Counted after the shape's own adding step.
        const int steps = undo->undoCount();
        d.click("swatch0");
        undo->closeGroup();
        QCOMPARE(shape->drawableColor()->color(), black);
        QCOMPARE(canvas->color(), black);
        QCOMPARE(undo->undoCount(), steps + 1);
        // Undo restores the shape's colour and its fill type, but not the canvas colour, which is
        // outside undo.
        undo->undo();
        QCOMPARE(shape->drawableColor()->color(), NamedColors::red());
        QCOMPARE(shape->drawableColor()->type(), DrawableColorType::fill);
        QCOMPARE(canvas->color(), black);
        // The same colour again still makes a step.
        d.click("swatch3");
        undo->closeGroup();
        QCOMPARE(undo->undoCount(), steps + 1);

        // Picking leaves the popover up.
        QVERIFY(d.dock->popover(ToolbarState::colorPicker)->isVisible());
        QVERIFY(d.dock->state()->isAnyPopoverShown());
    }

    // The plate is drawn once and copied: a change of colours or size draws it again.
    void plateFollowsItsColoursAndSize() {
        Dock d;
        // Waits for exposure so that grabs show what the dock actually paints.
        QTest::qWaitForWindowExposed(d.dock);
        const auto plateAt = [&](QPoint p) { return d.dock->grab().toImage().pixelColor(p); };
        // Horizontally centred, 12 points above the bottom: a point inside the plate.
        const QPoint inside(d.dock->width() / 2, d.dock->height() - 12);
        const QColor before = plateAt(inside);
        QPalette dark = d.dock->palette();
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        d.dock->setPalette(dark);
        // After the dark palette, the plate must be more than 60 lightness darker; on failure the
        // message shows both colours.
        QVERIFY2(plateAt(inside).lightness() < before.lightness() - 60,
                 qPrintable(QStringLiteral("%1 -> %2")
                                .arg(before.name(QColor::HexArgb),
                                     plateAt(inside).name(QColor::HexArgb))));
        // Wider: the plate reaches its new right end.
        const int width = d.dock->width();
        // 80 wider; the sample lies 40 past the old right end, at mid-height, where only a redrawn
        // plate reaches. An alpha above 100 means the plate was painted there.
        d.dock->resize(width + 80, d.dock->height());
        const QPoint beyond(width + 40, d.dock->height() / 2);
        QVERIFY2(plateAt(beyond).alpha() > 100, qPrintable(plateAt(beyond).name(QColor::HexArgb)));
    }

    // The dock's controls are drawn once and copied while their look stays: after a change,
    // a dock that drew them before shows what one drawing them for the first time does.
    void keptControlsFollowTheirLook_data() {
        // `prepare` runs before the `before` grab, and `change` after it.
        QTest::addColumn<DockChange>("prepare");
        QTest::addColumn<DockChange>("change");
        // For rows with no preparation.
        const DockChange nothing = [](Dock&) {};
        QTest::newRow("a tool chosen") << nothing << DockChange([](Dock& d) {
            d.click("lineGlyph");
        });
        QTest::newRow("back to selecting")
            << DockChange([](Dock& d) { d.click("lineGlyph"); })
            << DockChange([](Dock& d) { d.click("selectTool"); });
        // A colour applied while the arrow tool is current.
        QTest::newRow("a colour picked")
            << DockChange([](Dock& d) { d.click("arrowGlyph"); })
            << DockChange([](Dock& d) { applyAnnotationColor(&d.ctx, NamedColors::blue()); });
        QTest::newRow("a dark palette") << nothing << DockChange([](Dock& d) {
            QPalette dark = d.dock->palette();
            dark.setColor(QPalette::Window, QColor(30, 30, 30));
            dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
            d.dock->setPalette(dark);
        });
    }

    // `kept` is grabbed once between prepare and change, so it has cached controls. `fresh` runs
    // both steps with no grab between them. After the change, `kept` must look different from
    // before and match `fresh` pixel for pixel.
    void keptControlsFollowTheirLook() {
        QFETCH(DockChange, prepare);
        QFETCH(DockChange, change);
        Dock kept;
        // Exposure first, so the first grab really draws and caches the controls.
        QVERIFY(QTest::qWaitForWindowExposed(kept.dock));
        prepare(kept);
        const QImage before = kept.dock->grab().toImage();
        change(kept);
        Dock fresh;
        prepare(fresh);
        change(fresh);
        const QImage drawn = kept.dock->grab().toImage();
        QVERIFY(drawn != before);
        QCOMPARE(drawn, fresh.dock->grab().toImage());
    }

    // The dock's undo and redo actions work on the context's history: undo removes the shape that
    // addShape added as one step, and redo restores it.
    void undoKeysReachThePalette() {
        Dock d;
        const ShapePtr shape = d.addShape();
        d.dock->undoAction()->trigger();
        QVERIFY(!d.ctx.shapeManager()->shapeSet().contains(shape->id()));
        d.dock->redoAction()->trigger();
        QVERIFY(d.ctx.shapeManager()->shapeSet().contains(shape->id()));
        QCOMPARE(d.dock->undoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(d.dock->redoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    }
};

// Creates the application object and runs TestDock's slots; the moc include below is needed for
// the Q_OBJECT classes in this file.
QTEST_MAIN(TestDock)
#include "tst_annotation_dock.moc"
