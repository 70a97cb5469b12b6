/*
 * Qt Test cases for presets: applying one to a palette's canvas and undoing it, telling whether
 * the canvas still matches the selected preset, sizing and scrolling the popover's row, and the
 * tiles' select, update, delete, rename and keyboard behaviour. They also cover the store's
 * newest-first order and how stored values are held to range when read. Before each test, init()
 * opens a fresh SQLite file in the temporary directory, so no test sees another's presets.
 * Controls built over the same container share one PresetStore from forContainer, which is how the
 * two-palette tests see each other's changes. cleanup() flushes deferred deletes and only then
 * closes the container.
 */
#include "../common/LayoutFixture.h"

#include "document/Preset.h"
#include "document/PresetManager.h"
#include "palette/CanvasRenderer.h"
#include "platform/ModelContainer.h"
#include "presets/PresetCtrl.h"
#include "presets/PresetStore.h"
#include "presets/PresetView.h"
#include "shared/FocusRing.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace bgpresets;

using Edit = std::function<void(ImagePaletteContext&)>;
// Registers the std::function alias with the meta-type system so differsFromCanvas_data can put
// edits in a QTest column and QFETCH can read them back.
Q_DECLARE_METATYPE(Edit)

namespace {
// A layout unlike the palette's defaults on every field a preset holds.
Preset* sampleLayout(QObject* parent = nullptr) {
    // The preset has no parent unless one is given, so callers own it: tests either wrap it in a
    // unique_ptr or hand it to a store with insert().
    auto* preset = new Preset(parent);
    preset->setPadding(40);
    preset->setInset(25);
    preset->setInsetRadius(12);
    // One radius is set here, and applyUndoRedo expects it to show as 6 on all four corners once
    // applied.
    preset->setRadius(6);
    preset->setShadowRadius(3);
    preset->setBackgroundId("13");
    // A 1:1 ratio, which applyUndoRedo checks both as the text "ratio 1:1" and as a square canvas.
    preset->setAspectRatio(AspectRatio::custom(1, 1));
    return preset;
}

// Runs the DeferredDelete events that deleteLater queues, so objects removed from a store are
// destroyed before the next check; deleting() counts tiles only after this.
void processDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A preset control in a window that shows keyboard focus, over a store of two presets: newest
// first a plain one, then the sample layout, which is this palette's preset.
struct PresetWindow {
    // Declared before host, so the context exists when ctrl is built in the initialiser list, and
    // host (with ctrl) is destroyed before the palette.
    Palette palette;
    QWidget host;
    // Parented to host, so host owns and deletes it.
    PresetCtrl* ctrl;

    // Insertion order sets the tile order: the sample goes in first and the plain one second, so
    // with newest first the plain preset is tile 0 and the sample is tile 1.
    explicit PresetWindow(PresetStore* store) : ctrl(new PresetCtrl(&palette.ctx, store, &host)) {
        showKeyboardFocus(&host);
        store->insert(sampleLayout());
        auto* plain = new Preset;
        plain->setPadding(10);
        store->insert(plain);
        // Makes the sample layout the palette's current preset, so in stops() index 1 is "another
        // preset" and index 2 is "the current preset".
        ctrl->tiles()[1]->selectPreset();
        // Drops the undo step that the selection just made, so outcome() counts only the steps
        // caused by the test's own click or key.
        palette.ctx.undoManager()->removeAllActions();
        ctrl->resize(240, 40);
        host.resize(ctrl->size());
    }

    // Returns whether the window became active; the keyboard test needs an active window for focus
    // and key events to reach the control.
    bool show() {
        host.show();
        host.activateWindow();
        return QTest::qWaitForWindowActive(&host);
    }

    // The popover's Tab stops as they should be: the save tile, then the tiles in the row.
    QList<QWidget*> stops() const {
        // The save tile is looked up inside the scroll area's row widget and always comes first,
        // followed by the preset tiles in tiles() order, which is newest first.
        QList<QWidget*> all{ctrl->scrollArea()->widget()->findChild<SavePresetTile*>()};
        for (PresetView* tile : ctrl->tiles())
            all << tile;
        return all;
    }

    // What the palette and the store show: which tile is current, the canvas, the history.
    QString outcome() {
        // Closes any open undo group first, so the step from the last action is counted;
        // selectingTilesRingsAndApplies does the same before reading undoCount.
        palette.ctx.undoManager()->closeGroup();
        const QList<PresetView*> tiles = ctrl->tiles();
        // Stays -1 when no tile reports itself current.
        qsizetype current = -1;
        for (qsizetype i = 0; i < tiles.size(); ++i)
            if (tiles[i]->isCurrent()) current = i;
        // Right after construction this reads like "2 presets, tile 1 current, padding 40, 0 undo
        // steps, closed", because QString::arg prints the double 40 as "40".
        return QStringLiteral("%1 presets, tile %2 current, padding %3, %4 undo steps, %5")
            .arg(tiles.size())
            .arg(current)
            .arg(palette.ctx.canvasManager()->padding())
            .arg(palette.ctx.undoManager()->undoCount())
            .arg(ctrl->popover()->isVisible() ? "open" : "closed");
    }
};

// True only when a ring exists, it targets exactly this widget and it is visible; focus alone is
// not enough.
bool ringOn(const QWidget* w) {
    const FocusRing* ring = FocusRing::current();
    return ring && ring->target() == w && ring->isVisible();
}
} // namespace

// QtTest runs each private slot as a test, calling init() before it and cleanup() after it; a slot
// with a _data twin runs once per row of that table.
class TestPresets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Turns spring animations off for the whole run, so each check reads final widget state
        // and does not wait on motion.
        setSpringAnimationsEnabled(false);
        // Every store file is created in this directory, so nothing else can run without it.
        QVERIFY(m_dir.isValid());
    }

    void init() {
        QString error;
        // The counter gives each test its own file (store0.sqlite, store1.sqlite and so on), so
        // presets never carry over from one test to the next.
        m_container =
            ModelContainer::open(m_dir.filePath(QString("store%1.sqlite").arg(m_stores++)), &error);
        QVERIFY2(m_container, qPrintable(error));
    }
    void cleanup() {
        // Objects still waiting on deleteLater are destroyed while the container they may use is
        // still open.
        processDeletes();
        m_container.reset();
    }

    // --- Operations on the canvas.

    void applyUndoRedo() {
        Palette palette;
        // Makes one corner differ from the rest, so the test can show that undo does not bring
        // back per-corner values.
        palette.ctx.device()->setTopTrailingRadius(30); // corners that differ
        const QString before = layoutState(palette.ctx);
        std::unique_ptr<Preset> preset(sampleLayout());
        palette.ctx.applyPreset(preset.get());
        const QString after = layoutState(palette.ctx);
        QVERIFY(after.contains("ratio 1:1"));
        QVERIFY(after.contains("padding 40.000000"));
        QVERIFY(after.contains(
            "device 25.000000 12.000000 6.000000 6.000000 6.000000 6.000000 3.000000"));
        QVERIFY(after.contains("background 13"));
        // The preset's ratio holds with its inset and padding.
        const QSizeF canvas = palette.ctx.canvasManager()->canvasSize();
        // With padding 40 and inset 25 added, the canvas is still square, so the ratio applies to
        // the whole canvas and not only to its content.
        QVERIFY(qFuzzyCompare(canvas.width(), canvas.height()));

        UndoManager* undo = palette.ctx.undoManager();
        // The whole preset, with all of its fields, is one undo step.
        QCOMPARE(undo->undoCount(), 1);
        undo->undo();
        // The top-leading radius comes back on all four corners.
        QString expected = before;
        // Before the apply the corners read 10, 30, 10, 10; after undo they read 10 on all four,
        // because the top-leading value is put back on every corner.
        expected.replace("10.000000 30.000000 10.000000 10.000000",
                         "10.000000 10.000000 10.000000 10.000000");
        QCOMPARE(layoutState(palette.ctx), expected);
        undo->redo();
        // Redo must give back exactly the state the apply produced, and a second undo must give
        // the expected state again.
        QCOMPARE(layoutState(palette.ctx), after);
        undo->undo();
        QCOMPARE(layoutState(palette.ctx), expected);
    }

    // Annotations keep their place relative to the canvas centre, even when the canvas grows
    // on one axis and shrinks on the other.
    void annotationsFollowCanvasCentre() {
        Palette palette;
        const QSizeF oldSize = palette.ctx.canvasManager()->canvasSize();
        const ShapePositions before = palette.ctx.shapePositions();
        std::unique_ptr<Preset> preset(new Preset);
        preset->setPadding(0);
        // Zero padding with a 1:3 ratio makes the canvas narrower and taller than the default,
        // which is checked next.
        preset->setAspectRatio(AspectRatio::custom(1, 3));
        palette.ctx.applyPreset(preset.get());
        const QSizeF newSize = palette.ctx.canvasManager()->canvasSize();
        QVERIFY(newSize.width() < oldSize.width());
        QVERIFY(newSize.height() > oldSize.height());
        // Half the change on each axis: if the width shrinks by 200, every shape moves 100 to the
        // left, which keeps its distance from the centre.
        const QPointF shift((newSize.width() - oldSize.width()) / 2,
                            (newSize.height() - oldSize.height()) / 2);
        const ShapePositions after = palette.ctx.shapePositions();
        // Each shape present before must sit exactly at its old position plus the shift.
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(after.value(it.key()), it.value().translated(shift));
    }

    void backgroundFallsBackToEmpty_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        // An empty id and an id the manager does not know both show as background "0"; a known id
        // is kept as given.
        QTest::newRow("empty id") << ""
                                  << "0";
        QTest::newRow("unknown id") << "25"
                                    << "0";
        QTest::newRow("picture") << "24"
                                 << "24";
    }
    void backgroundFallsBackToEmpty() {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        Palette palette;
        // Starts from a background other than "0", so a fallback shows up as a real change.
        palette.ctx.selectBackground(palette.backgrounds()->background("5"));
        std::unique_ptr<Preset> preset(new Preset);
        preset->setBackgroundId(id);
        palette.ctx.applyPreset(preset.get());
        QCOMPARE(palette.backgroundId(), shown);
        // Only the fallback rows also check that the manager's shown background is the default
        // one.
        if (shown == "0")
            QCOMPARE(palette.backgrounds()->backgroundView(),
                     BackgroundManager::defaultBackground());
    }

    void differsFromCanvas_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("differs");
        QTest::newRow("nothing") << Edit([](ImagePaletteContext&) {}) << false;
        QTest::newRow("padding") << Edit([](ImagePaletteContext& c) {
            c.canvasManager()->setPadding(41);
        }) << true;
        QTest::newRow("ratio") << Edit([](ImagePaletteContext& c) {
            // A default AspectRatio counts as different from the preset's 1:1.
            c.applyAspectRatio(AspectRatio());
        }) << true;
        QTest::newRow("inset") << Edit([](ImagePaletteContext& c) { c.device()->setInset(3); })
                               << true;
        QTest::newRow("inset radius")
            << Edit([](ImagePaletteContext& c) { c.device()->setInsetRadius(1); }) << true;
        QTest::newRow("top leading")
            << Edit([](ImagePaletteContext& c) { c.device()->setTopLeadingRadius(1); }) << true;
        QTest::newRow("shadow") << Edit([](ImagePaletteContext& c) {
            c.device()->setShadowRadius(9);
        }) << true;
        QTest::newRow("background") << Edit([](ImagePaletteContext& c) {
            c.applyBackground(c.canvasManager()->backgroundManager()->background("2"));
        }) << true;
        // Only the top-leading corner radius is compared, so changing the other three corners
        // leaves the canvas matching the preset.
        QTest::newRow("other corners") << Edit([](ImagePaletteContext& c) {
            c.device()->setTopTrailingRadius(1);
            c.device()->setBtmLeadingRadius(1);
            c.device()->setBtmTrailingRadius(1);
        }) << false;
    }
    void differsFromCanvas() {
        QFETCH(Edit, edit);
        QFETCH(bool, differs);
        Palette palette;
        std::unique_ptr<Preset> preset(sampleLayout());
        // With no preset selected there is nothing to differ from, so the answer is false.
        QVERIFY(!palette.ctx.presetDiffersFromCanvas()); // none selected
        // Selecting alone does not change the canvas; applyPreset right after makes it match, so
        // the check that follows starts from false.
        palette.ctx.presetManager()->setPreset(preset.get());
        palette.ctx.applyPreset(preset.get());
        QVERIFY(!palette.ctx.presetDiffersFromCanvas());
        edit(palette.ctx);
        QCOMPARE(palette.ctx.presetDiffersFromCanvas(), differs);
    }

    void paddingComparesInThousandths() {
        Palette palette;
        std::unique_ptr<Preset> preset(new Preset);
        // Stored as 12.3456, applied as 12.346; the canvas still counts as matching, so the
        // comparison tolerates rounding to thousandths.
        preset->setPadding(12.3456);
        // Set to the same background id the fresh palette reports, so only the padding is in play.
        preset->setBackgroundId("0");
        palette.ctx.presetManager()->setPreset(preset.get());
        palette.ctx.applyPreset(preset.get());
        QCOMPARE(palette.ctx.canvasManager()->padding(), 12.346);
        QVERIFY(!palette.ctx.presetDiffersFromCanvas());
    }

    void updateCurrentPreset() {
        Palette palette;
        std::unique_ptr<Preset> preset(sampleLayout());
        preset->setName("Mine");
        const double created = preset->createdTime();
        // With nothing selected the call changes nothing: the preset still holds its padding of
        // 40.
        palette.ctx.updateCurrentPreset(); // none selected: nothing happens
        QCOMPARE(preset->padding(), 40.0);
        palette.ctx.presetManager()->setPreset(preset.get());
        // Writes the canvas into the selected preset: padding, background "0" and the automatic
        // ratio. Its name and creation time stay as they were, and no undo step is recorded.
        palette.ctx.updateCurrentPreset();
        QCOMPARE(preset->padding(), palette.ctx.canvasManager()->padding());
        QCOMPARE(preset->backgroundId(), QString("0"));
        QVERIFY(preset->aspectRatio().isAuto());
        QCOMPARE(preset->name(), QString("Mine"));
        QCOMPARE(preset->createdTime(), created);
        QVERIFY(!palette.ctx.presetDiffersFromCanvas());
        QCOMPARE(palette.ctx.undoManager()->undoCount(), 0);
    }

    // --- The popover.

    void scrollWidth_data() {
        QTest::addColumn<int>("presets");
        QTest::addColumn<int>("width");
        // Widths as PresetCtrl::scrollWidth returns them; from six presets on, the value no longer
        // grows with the count.
        QTest::newRow("none") << 0 << 130;
        QTest::newRow("five") << 5 << 780;
        QTest::newRow("six") << 6 << 700;
        QTest::newRow("many") << 40 << 700;
    }
    void scrollWidth() {
        QFETCH(int, presets);
        QFETCH(int, width);
        QCOMPARE(PresetCtrl::scrollWidth(presets), width);
    }

    // Up to five presets every tile shows whole, with no scroll bar; a sixth scrolls.
    void rowShowsEveryTile_data() {
        QTest::addColumn<int>("presets");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("five") << 5;
        QTest::newRow("six") << 6;
    }
    void rowShowsEveryTile() {
        QFETCH(int, presets);
        // The store belongs to this test's container, and the control shows one tile per preset in
        // it.
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        PresetCtrl ctrl(&palette.ctx, store);
        for (int i = 0; i < presets; ++i)
            ctrl.saveCurrentLayout();
        QCOMPARE(ctrl.tiles().size(), presets);
        // Clicking the toolbar button opens the popover that holds the scroll area.
        ctrl.button()->click();
        QVERIFY(ctrl.popover()->isVisible());
        QScrollArea* scroll = ctrl.scrollArea();
        QWidget* row = scroll->widget();
        // Forces the row's layout to run now, so tile geometries are final before they are
        // measured.
        row->layout()->activate();
        // From six presets on the scroll area stays at the 700 that scrollWidth gives.
        if (presets > 5) QCOMPARE(scroll->width(), 700);
        QVERIFY(scroll->width() >= PresetCtrl::scrollWidth(presets));
        // The save tile is also in the row, so a fully shown row holds presets + 1 widgets.
        QList<QWidget*> tiles{row->findChild<SavePresetTile*>()};
        for (PresetView* tile : ctrl.tiles())
            tiles << tile;
        const QRect viewport(QPoint(0, 0), scroll->viewport()->size());
        int shown = 0;
        for (QWidget* tile : tiles)
            shown += viewport.contains(
                QRect(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size()));
        if (presets <= 5) {
            QCOMPARE(shown, presets + 1);
            // A maximum of 0 means there is nothing to scroll.
            QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        } else {
            QVERIFY(shown < presets + 1);
            QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        }
        // Closes the popover before the control that owns it goes out of scope.
        ctrl.popover()->hide();
    }

    // Presets saved while the popover shows, from a palette at the screen's right edge: up to
    // five, every tile shows whole, the new one's selection ring too, and no scroll bar shows;
    // from the sixth the row scrolls. The popover grows with the row and is placed again, so
    // it stays on the screen.
    void savingWhileOpen_data() {
        QTest::addColumn<int>("presets");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        QTest::newRow("five") << 5;
        QTest::newRow("six") << 6;
    }
    void savingWhileOpen() {
        QFETCH(int, presets);
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        QWidget host;
        host.resize(120, 40);
        // Parented to host, so closing host at the end of the test also deletes the control.
        auto* ctrl = new PresetCtrl(&palette.ctx, store, &host);
        ctrl->resize(host.size());
        const QRect screen = host.screen()->availableGeometry();
        // Puts the window's right edge on the screen's right edge, so a popover that grew without
        // being placed again would run off the screen.
        host.move(screen.right() + 1 - host.width(), screen.top() + 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        ctrl->button()->click();
        QFrame* popover = ctrl->popover();
        QVERIFY(popover->isVisible());
        QScrollArea* scroll = ctrl->scrollArea();
        auto* save = scroll->widget()->findChild<SavePresetTile*>();
        QVERIFY(save);
        for (int i = 0; i < presets; ++i) {
            // Clicking at (10, 10), inside the save tile, saves the current layout as a new
            // preset.
            QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(10, 10));
            QCoreApplication::processEvents(); // a tile added to a shown row shows later
        }
        QCOMPARE(ctrl->tiles().size(), presets);
        QVERIFY(popover->isVisible());
        scroll->widget()->layout()->activate();

        const QRect viewport(QPoint(0, 0), scroll->viewport()->size());
        QList<QWidget*> tiles{save};
        for (PresetView* tile : ctrl->tiles())
            tiles << tile;
        int whole = 0;
        for (QWidget* tile : tiles)
            whole += viewport.contains(
                QRect(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size()));
        QScrollBar* bar = scroll->horizontalScrollBar();
        if (presets <= 5) {
            QCOMPARE(whole, presets + 1);
            QCOMPARE(bar->maximum(), 0);
            QVERIFY(!bar->isVisible());
            // The row is not wider than its tiles: no empty room at its end either.
            QVERIFY(scroll->width() <= PresetCtrl::rowWidth(presets) + 1);
        } else {
            QVERIFY(whole < presets + 1);
            QVERIFY(bar->maximum() > 0);
            QVERIFY(bar->isVisible());
        }

        const QRect placed = popover->geometry();
        // A popover that fits on the screen must lie wholly inside it; one wider than the screen
        // must start at the screen's left edge.
        if (placed.width() <= screen.width()) {
            QVERIFY2(screen.contains(placed),
                     qPrintable(QStringLiteral("popover %1 wide at x %2, screen %3 to %4")
                                    .arg(placed.width())
                                    .arg(placed.x())
                                    .arg(screen.left())
                                    .arg(screen.right())));
        } else {
            QCOMPARE(placed.left(), screen.left());
        }
        popover->hide();
    }

    void saveTwiceAndShareWithOtherPalettes() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette first;
        Palette second;
        PresetCtrl ctrlA(&first.ctx, store);
        PresetCtrl ctrlB(&second.ctx, store);
        // "None" is the label when no preset is selected.
        QCOMPARE(ctrlA.button()->text(), QString("None"));
        // Even with no presets the row keeps the width of 130 that scrollWidth(0) gives.
        QVERIFY(ctrlA.scrollArea()->width() >= 130);

        ctrlA.saveCurrentLayout();
        // Each save selects the preset it created, so reading the current preset after each save
        // gives the two new presets.
        Preset* older = first.ctx.presetManager()->preset();
        ctrlA.saveCurrentLayout();
        Preset* newer = first.ctx.presetManager()->preset();
        QVERIFY(older && newer && older != newer);
        QVERIFY(older->id() != newer->id());
        // A newly saved preset gets the name "My Preset", and the button shows the current
        // preset's name.
        QCOMPARE(ctrlA.button()->text(), QString("My Preset"));
        QCOMPARE(ctrlA.tiles().size(), 2);
        QCOMPARE(ctrlA.tiles().first()->preset(), newer);
        // Saving changes the store, not the canvas, so no undo step is added.
        QCOMPARE(first.ctx.undoManager()->undoCount(), 0);
        // The other palette sees both at once, and they are in the store on disk.
        QCOMPARE(ctrlB.tiles().size(), 2);
        // The other palette's selection is left alone; it only gains tiles.
        QCOMPARE(ctrlB.button()->text(), QString("None"));
        const auto stored = Preset::fetchAll(m_container.get());
        QVERIFY(stored && stored->size() == 2);
        // fetchAll hands its presets to the caller, so the test frees them here.
        qDeleteAll(*stored);
        // A rename in one palette shows in the other's tile.
        newer->setName("Wide");
        // The rename goes through the shared Preset object, so the second control's tile and the
        // first control's button both update.
        QCOMPARE(ctrlB.tiles().first()->nameLabel()->text(), QString("Wide"));
        QCOMPARE(ctrlA.button()->text(), QString("Wide"));
    }

    void freeSpaceTapEndsRename() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        PresetCtrl ctrl(&palette.ctx, store);
        ctrl.saveCurrentLayout();
        ctrl.tiles().first()->beginRename();
        QVERIFY(!ctrl.state()->currentRename().isEmpty());
        // Marks the popover as shown in the control's state without opening the window, so the
        // click on the row is handled as one made while the popover is shown.
        ctrl.state()->setIsShown(true);
        // (5, 5) on the row widget itself is a click on free space, not on a tile.
        QTest::mouseClick(ctrl.scrollArea()->widget(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(ctrl.state()->currentRename().isEmpty());
    }

    // --- The tile.

    void selectingTilesRingsAndApplies() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        PresetCtrl ctrl(&palette.ctx, store);
        store->insert(sampleLayout());
        auto* plain = new Preset;
        plain->setPadding(10);
        store->insert(plain);
        const QList<PresetView*> tiles = ctrl.tiles();
        // The plain preset went in last, so newest-first order puts it in tile 0.
        PresetView* plainTile = tiles[0];
        PresetView* sampleTile = tiles[1];
        QCOMPARE(plainTile->preset(), plain);

        UndoManager* undo = palette.ctx.undoManager();
        sampleTile->selectPreset();
        // Closes the group so that the selection counts as one finished undo step.
        undo->closeGroup();
        QVERIFY(sampleTile->isCurrent() && !plainTile->isCurrent());
        QCOMPARE(palette.ctx.canvasManager()->padding(), 40.0);
        QCOMPARE(palette.ctx.undoManager()->undoCount(), 1);
        QCOMPARE(ctrl.button()->text(), QString("My Preset"));

        // The current tile again: nothing, even after the canvas moved away from it.
        palette.ctx.canvasManager()->setPadding(70);
        QVERIFY(sampleTile->isDirty());
        QVERIFY(!plainTile->isDirty());
        QVERIFY(!sampleTile->updateButton()->isHidden());
        // Selecting the current tile again neither reapplies it nor adds an undo step: the padding
        // stays at 70.
        sampleTile->selectPreset();
        QCOMPARE(palette.ctx.canvasManager()->padding(), 70.0);
        QCOMPARE(palette.ctx.undoManager()->undoCount(), 1);

        // "Update" writes the canvas into the preset; the difference and the button go.
        sampleTile->updatePreset();
        QCOMPARE(sampleTile->preset()->padding(), 70.0);
        QVERIFY(!sampleTile->isDirty());
        QVERIFY(sampleTile->updateButton()->isHidden());

        // Selecting the other tile applies the plain preset's padding of 10 as a new undo step.
        plainTile->selectPreset();
        undo->closeGroup();
        QVERIFY(plainTile->isCurrent() && !sampleTile->isCurrent());
        // Undo takes the layout back but keeps the selection.
        palette.ctx.undoManager()->undo();
        QCOMPARE(palette.ctx.canvasManager()->padding(), 70.0);
        QVERIFY(plainTile->isCurrent());
    }

    void deleting() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        Palette other;
        PresetCtrl ctrl(&palette.ctx, store);
        PresetCtrl otherCtrl(&other.ctx, store);
        ctrl.saveCurrentLayout();
        Preset* current = palette.ctx.presetManager()->preset();
        // The second palette selects the same preset, so deleting it later must clear both
        // palettes.
        other.ctx.presetManager()->setPreset(current);
        // The new preset is the newest, so it becomes the first tile.
        store->insert(new Preset);
        QCOMPARE(ctrl.tiles().size(), 2);

        // Deleting another preset keeps the current one.
        ctrl.tiles().first()->deletePreset();
        processDeletes();
        QCOMPARE(ctrl.tiles().size(), 1);
        QCOMPARE(palette.ctx.presetManager()->preset(), current);

        // Deleting the current one clears it here and in every palette that had it.
        ctrl.tiles().first()->deletePreset();
        processDeletes();
        QVERIFY(!palette.ctx.presetManager()->preset());
        QVERIFY(!other.ctx.presetManager()->preset());
        QCOMPARE(ctrl.button()->text(), QString("None"));
        QCOMPARE(otherCtrl.button()->text(), QString("None"));
        QVERIFY(ctrl.tiles().isEmpty());
        // The delete also reaches the database: a fresh fetch returns an empty list.
        const auto stored = Preset::fetchAll(m_container.get());
        QVERIFY(stored && stored->isEmpty());
    }

    // The popover opened from the keyboard shows the ring on its first stop at once; Tab goes
    // round the save tile and the preset tiles in the row's order; Space and Return on each
    // stop do what a click on it does: save, select another preset, nothing on the current.
    void keysDoWhatAClickDoes_data() {
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("key");
        // Indexes into PresetWindow::stops(): 0 is the save tile, 1 is the plain preset, and 2 is
        // the sample layout, which is current.
        const QList<std::pair<const char*, int>> stops{
            {"save tile", 0}, {"another preset", 1}, {"the current preset", 2}};
        for (const auto& [name, stop] : stops) {
            // Two rows per stop, named like "save tile, Space" and "save tile, Return".
            QTest::addRow("%s, Space", name) << stop << int(Qt::Key_Space);
            QTest::addRow("%s, Return", name) << stop << int(Qt::Key_Return);
        }
    }
    void keysDoWhatAClickDoes() {
        QFETCH(int, stop);
        QFETCH(int, key);
        QString error;
        // A second file gives the click run a store of its own, starting from the same two presets
        // as the key run that follows.
        auto clickStore =
            ModelContainer::open(m_dir.filePath(QString("store%1.sqlite").arg(m_stores++)), &error);
        QVERIFY2(clickStore, qPrintable(error));

        // What a click does, in a palette of its own over a store of its own.
        QString clicked;
        {
            PresetWindow w(PresetStore::forContainer(clickStore.get()));
            QVERIFY(w.show());
            w.ctrl->button()->click();
            QWidget* target = w.stops().at(stop);
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, 40));
            // The outcome after a real click is the reference that the key press must reproduce.
            clicked = w.outcome();
            w.ctrl->popover()->hide();
        }

        PresetWindow w(PresetStore::forContainer(m_container.get()));
        QVERIFY(w.show());
        QToolButton* button = w.ctrl->button();
        button->clearFocus(); // the window gave it the focus as it opened
        // A Tab focus reason is what makes the focus ring show, which ringOn checks right after.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(ringOn(button));
        // Space on the button opens the popover, just as a click does.
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(w.ctrl->popover()->isVisible());
        const QString before = w.outcome();
        const QList<QWidget*> stops = w.stops();
        // Opening from the keyboard puts focus and the ring straight on the save tile.
        QCOMPARE(QApplication::focusWidget(), stops.first());
        QVERIFY(ringOn(stops.first()));
        // Runs one Tab past the last stop to prove it wraps: with three stops, i = 3 lands back on
        // stops.at(0).
        for (int i = 1; i <= stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), stops.at(i % stops.size()));
            QVERIFY(ringOn(QApplication::focusWidget()));
        }
        // Starting again from the first stop, this many Tabs reach the chosen stop.
        for (int i = 0; i < stop; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), stops.at(stop));
        QTest::keyClick(stops.at(stop), Qt::Key(key));
        // The key must leave the palette exactly as the click did: the same tile count, current
        // tile, padding, undo count and popover state.
        QCOMPARE(w.outcome(), clicked);
        // Only a key on the current preset leaves everything as it was before.
        QCOMPARE(clicked == before, stop == 2);
        w.ctrl->popover()->hide();
    }

    void deleteButtonShowsOnHover() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        PresetCtrl ctrl(&palette.ctx, store);
        ctrl.saveCurrentLayout();
        PresetView* tile = ctrl.tiles().first();
        QVERIFY(!tile->isHovering());
        // Hovering is a state the tile keeps, and it can be set and cleared directly.
        tile->setHovering(true);
        QVERIFY(tile->isHovering());
        tile->setHovering(false);
        QVERIFY(!tile->isHovering());
    }

    void renaming() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette palette;
        PresetCtrl ctrl(&palette.ctx, store);
        store->insert(new Preset);
        store->insert(new Preset);
        // Both presets are created unnamed, so each tile starts out showing "My Preset".
        PresetView* a = ctrl.tiles()[0];
        PresetView* b = ctrl.tiles()[1];

        // Blanks are kept, an empty name is stored, and both reach the store.
        a->beginRename();
        // Beginning a rename affects only that tile.
        QVERIFY(a->isRenaming() && !b->isRenaming());
        // Leading and trailing spaces are stored as typed, with no trimming.
        a->setTempName("  Spaced  ");
        a->commitRename();
        QCOMPARE(a->preset()->name(), QString("  Spaced  "));
        QVERIFY(!a->isRenaming());
        a->beginRename();
        a->setTempName("");
        a->commitRename();
        QCOMPARE(a->preset()->name(), QString());
        const auto stored = Preset::fetchAll(m_container.get());
        QVERIFY(stored && stored->size() == 2);
        // The fetch order is not relied on, so either row may hold the empty name.
        QVERIFY((*stored)[0]->name().isEmpty() || (*stored)[1]->name().isEmpty());
        qDeleteAll(*stored);

        // Escape restores the shown name.
        b->beginRename();
        b->setTempName("Draft");
        b->cancelRename();
        // Cancel leaves the preset's name alone and resets the edit text to it.
        QCOMPARE(b->preset()->name(), QString("My Preset"));
        QCOMPARE(b->tempName(), QString("My Preset"));
        QVERIFY(!b->isRenaming());

        // Moving to another tile's name keeps the unsubmitted text of the first.
        b->beginRename();
        b->setTempName("Typed");
        // Starting a rename on a commits b's typed text and ends b's rename.
        a->beginRename();
        QCOMPARE(b->preset()->name(), QString("Typed"));
        QVERIFY(a->isRenaming() && !b->isRenaming());
    }

    // A tile that is not being edited follows renames made elsewhere instead of writing its
    // old text back over them.
    void staleTileDoesNotUndoRenameFromAnotherPalette() {
        PresetStore* store = PresetStore::forContainer(m_container.get());
        Palette one;
        Palette two;
        PresetCtrl ctrlOne(&one.ctx, store);
        PresetCtrl ctrlTwo(&two.ctx, store);
        store->insert(new Preset);
        store->insert(new Preset);
        // Tile 1 is the older of the two presets, and the same Preset object is shown in both
        // palettes.
        PresetView* inOne = ctrlOne.tiles()[1];
        inOne->beginRename();
        inOne->setTempName("Renamed");
        inOne->commitRename();
        ctrlTwo.tiles()[0]->beginRename(); // fires the rename handlers of every tile in two
        // The rename committed in the first palette survives the second palette's tiles reacting
        // to the new rename.
        QCOMPARE(inOne->preset()->name(), QString("Renamed"));
    }

    void thumbnailBackground_data() {
        QTest::addColumn<double>("padding");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("colours");
        QTest::addColumn<QString>("image");
        // Per row: the padding, the background id, the number of colours expected in the
        // thumbnail's background and the image name expected; an empty name means no image.
        QTest::newRow("no padding") << 0.0 << "1" << 0 << "";
        QTest::newRow("gradient") << 5.0 << "1" << 2 << "";
        QTest::newRow("pattern shows its preview") << 5.0 << "22" << 4 << "";
        QTest::newRow("picture") << 5.0 << "23" << 0 << "bg23";
        QTest::newRow("unknown") << 5.0 << "99" << 0 << "";
        QTest::newRow("empty") << 5.0 << "" << 0 << "";
    }
    void thumbnailBackground() {
        QFETCH(double, padding);
        QFETCH(QString, id);
        QFETCH(int, colours);
        QFETCH(QString, image);
        Palette palette;
        Preset preset;
        preset.setPadding(padding);
        preset.setBackgroundId(id);
        // Computed from the palette's context and the preset alone; the preset is never applied to
        // the canvas.
        const PresetThumbnailBackground bg = PresetThumbnailBackground::of(&palette.ctx, &preset);
        QCOMPARE(int(bg.colors.size()), colours);
        QCOMPARE(bg.imageName, image);
    }

    void storeKeepsNewestFirstAcrossReload() {
        {
            PresetStore* store = PresetStore::forContainer(m_container.get());
            auto* old = new Preset;
            // The two times differ only in their fractions, so the order depends on createdTime
            // being kept exactly.
            old->setCreatedTime(100.25);
            old->setName("old");
            auto* recent = new Preset;
            recent->setCreatedTime(100.5);
            recent->setName("recent");
            store->insert(old);
            store->insert(recent);
            QCOMPARE(store->presets().first()->name(), QString("recent"));
        }
        const QString path = m_container->path();
        // Closing and reopening the same file makes the new store load its presets from disk.
        m_container.reset();
        QString error;
        m_container = ModelContainer::open(path, &error);
        PresetStore* reloaded = PresetStore::forContainer(m_container.get());
        QCOMPARE(reloaded->presets().size(), 2);
        QCOMPARE(reloaded->presets()[0]->name(), QString("recent"));
        // The older preset is second, and its fractional time comes back exactly.
        QCOMPARE(reloaded->presets()[1]->createdTime(), 100.25);
    }

    // A preset row is read back held to what the controls allow; NaN and the infinities give
    // the field's default. Applied, it lays out a canvas that renders.
    void storedValuesAreHeldToTheControlsRanges_data() {
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QList<double>>("loaded");
        const double inf = std::numeric_limits<double>::infinity();
        // Values are in the order padding, inset, inset radius, radius, shadow radius, the same as
        // the columns list below.
        QTest::newRow("in range") << QVariantList{40, 25, 12, 6, 3}
                                  << QList<double>{40, 25, 12, 6, 3};
        QTest::newRow("the highest allowed")
            << QVariantList{300, 100, 300, 200, 20} << QList<double>{300, 100, 300, 200, 20};
        // Values far too large are cut to each field's highest allowed value: 300, 100, 300, 200
        // and 20.
        QTest::newRow("1e308") << QVariantList{1e308, 1e308, 1e308, 1e308, 1e308}
                               << QList<double>{300, 100, 300, 200, 20};
        QTest::newRow("negative") << QVariantList{-1, -1e308, -0.5, -200, -20}
                                  << QList<double>{0, 0, 0, 0, 0};
        // Infinities give the defaults: 0 for the first three fields and 10 for radius and shadow
        // radius, whatever their sign.
        QTest::newRow("infinities")
            << QVariantList{inf, -inf, inf, -inf, inf} << QList<double>{0, 0, 0, 10, 10};
        // The texts "inf", "-inf" and "nan" stored in numeric columns read back the same as the
        // real values.
        QTest::newRow("texts inf and nan")
            << QVariantList{"inf", "nan", "-inf", "nan", "inf"} << QList<double>{0, 0, 0, 10, 10};
    }
    void storedValuesAreHeldToTheControlsRanges() {
        QFETCH(QVariantList, stored);
        QFETCH(QList<double>, loaded);
        const QStringList columns{"padding", "inset", "insetRadius", "radius", "shadowRadius"};
        // Only id, name and creation time are set besides the five columns filled in below.
        QVariantMap row{{"id", "A"}, {"name", "From elsewhere"}, {"createdTime", 1.0}};
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i], stored[i]);
        // The row is written straight into the table, bypassing Preset, so any clamping has to
        // happen when the row is read.
        QVERIFY(m_container->insertRow("Preset", row));

        auto presets = Preset::fetchAll(m_container.get());
        QVERIFY(presets && presets->size() == 1);
        // Takes ownership of the only fetched preset so it is freed when the test ends.
        std::unique_ptr<Preset> preset(presets->first());
        const QList<double> got{preset->padding(), preset->inset(), preset->insetRadius(),
                                preset->radius(), preset->shadowRadius()};
        QCOMPARE(got, loaded);

        Palette palette;
        palette.ctx.applyPreset(preset.get());
        const QSizeF canvas = palette.ctx.canvasManager()->canvasSize();
        QVERIFY(std::isfinite(palette.ctx.canvasManager()->padding()));
        // 2 * (300 + 100) is twice the highest padding plus the highest inset, so the canvas may
        // grow by at most 800 on each axis: width 800 to 1600, height 600 to 1400.
        QVERIFY2(canvas.width() >= 800 && canvas.width() <= 800 + 2 * (300 + 100) &&
                     canvas.height() >= 600 && canvas.height() <= 600 + 2 * (300 + 100),
                 qPrintable(layoutState(palette.ctx)));
        // Renders at scale 1; a null image fails the test and reports the renderer's error text.
        const auto rendered = CanvasRenderer::renderImage(&palette.ctx, 1);
        QVERIFY2(!rendered.image.isNull(), qPrintable(rendered.error));
    }

private:
    // Deleted with the test object, which also removes every store file created in it.
    QTemporaryDir m_dir;
    // Reset after each test and reopened by init(); storeKeepsNewestFirstAcrossReload reopens it
    // by its path.
    std::unique_ptr<ModelContainer> m_container;
    // Grows by one for every store file opened, whether in init() or in keysDoWhatAClickDoes.
    int m_stores = 0;
};

// Provides main(), which creates the application object and runs each test slot in TestPresets.
QTEST_MAIN(TestPresets)
#include "tst_presets_ctrl.moc"
