/*
 * Qt Test suite that drives palette windows end to end: opening one from a capture, the rules that
 * size a palette and fit its canvas, pinning and the drag handle, the zoom picker, scroll, drag
 * and pinch gestures, eased layout changes, the release of everything a closed palette owned, and
 * saving and copying, including their failure paths. Before each test, init builds a fresh
 * AppContext whose Config stores files in a temporary folder, and it empties that folder. After
 * each test, cleanup deletes every palette and then the context. initTestCase turns spring
 * animations off and routes alerts into m_alerts, so tests can assert on the exact alert text.
 * Most tests open palettes through open(), which backs each one with a single-colour image at 2x.
 */
#include "../common/InputProbe.h"
#include "../common/OpenPalettes.h"
#include "app/AppContext.h"
#include "canvas/ScaleCtrl.h"
#include "capture/SelectionContext.h"
#include "code/CodeSource.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DrawableBlur.h"
#include "document/ImagePaletteContext.h"
#include "document/Preset.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "palette/DragHandler.h"
#include "palette/ImageCanvas.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "palette/PinButton.h"
#include "palette/SaveCopyDock.h"
#include "platform/DrawingInputs.h"
#include "platform/GaussianBlur.h"
#include "platform/ImageCodecs.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"
#include "presets/AspectRatioPanel.h"
#include "shared/Alert.h"
#include "shared/ChangeAnimation.h"
#include "shared/Config.h"
#include "shared/Panels.h"
#include "shared/WindowPlacement.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

// Registered so a QTest data column can carry the storage format of each row.
Q_DECLARE_METATYPE(ImageStorageFormat)
using LayoutChange = std::function<void(ImagePaletteContext*)>;
// Registered so data rows can carry a callback that changes a context's layout; each row of
// layoutChangeFitsCanvas applies its callback once.
Q_DECLARE_METATYPE(LayoutChange)

namespace {

// Builds a context whose image has twice the given point size in pixels, with scale factor 2; for
// example, {200, 100} gives a 400 x 200 image. The image is filled with one known colour. An empty
// id becomes "canvas " followed by a fresh upper-case UUID without braces, so two calls never
// share an id.
ImagePaletteContext* makeContext(QSizeF points, const QString& id = QString()) {
    // Doubling here pairs with setScaleFactor(2) below.
    QImage pixels((points * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(qRgb(20, 120, 220));
    auto* source = new ImageSource(pixels);
    source->setScaleFactor(2);
    return new ImagePaletteContext(
        id.isEmpty() ? "canvas " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                     : id,
        source, QDateTime::currentDateTime());
}

// File names in the folder, hidden ones included and sorted by name; tests count these to prove
// how many files a save wrote.
QStringList files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// While it lives, every band of the canvas needs a bitmap too large to allocate: no save or
// copy can draw one.
struct BandsThatCannotBeDrawn : InputProbe {
    // The painter callback runs whenever the probe sees a band being drawn, and it asks
    // DrawingInputs for the oversized image below.
    BandsThatCannotBeDrawn()
        : InputProbe([](QPainter&) {
              DrawingInputs::image(QStringLiteral("too large"), [] {
                  // 1 << 27 is 134,217,728 pixels, at 4 bytes each 512 MiB for a single row.
                  return QImage(1 << 27, 1, QImage::Format_ARGB32_Premultiplied);
              });
          }) {}
};

} // namespace

// Each test gets a fresh AppContext and an emptied storage folder. Alerts raised during a test
// pile up in m_alerts until the next init.
class TestPalette : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init and destroyed in cleanup, after the palettes that were presented with it.
    std::unique_ptr<AppContext> m_app;
    // Each entry has the form "message | informative text", which the failure tests match by
    // prefix and by substring.
    QStringList m_alerts;

    // Opens a palette for a shot of the given point size. The size rule runs against a 1000 x 800
    // bound, and the palette is then presented through the app context.
    CanvasPanel* open(QSizeF points = {200, 100}) {
        ImagePaletteContext* ctx = makeContext(points);
        fitPaletteSize(ctx, 1000, 800);
        return presentPalette(m_app.get(), ctx);
    }
    // Assumes the window holds an ImagePalette; ctxOf dereferences the result without a check.
    static ImagePalette* root(QWidget* window) { return window->findChild<ImagePalette*>(); }
    static ImagePaletteContext* ctxOf(QWidget* window) { return root(window)->ctx(); }

private Q_SLOTS:
    // With springs off, every geometry change lands at once. The tests that check easing turn
    // springs on with a scope guard that turns them off again.
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        setAlertHandler([this](const QString& m, const QString& i) { m_alerts << m + " | " + i; });
    }

    // The Config is parented to the context, so it goes with it; the failure tests rely on this
    // when they detach it and put it back.
    void init() {
        m_alerts.clear();
        m_app = std::make_unique<AppContext>(nullptr, nullptr);
        auto* config = new Config(m_app.get());
        config->setStorageLocation(m_dir.path());
        m_app->setConfig(config);
        m_app->setImageConfig(new ImageConfig(m_app.get()));
        // m_dir lives for the whole run, so files from earlier tests are removed here and every
        // test starts with none.
        for (const QString& f : files(m_dir.path()))
            QFile::remove(m_dir.path() + "/" + f);
    }

    // Palettes are deleted first, then the context they were opened with.
    void cleanup() {
        TestPalettes::deleteAll();
        m_app.reset();
    }

    // openPalette does nothing until the selection has both a capture result and a display; from
    // then on, each call opens a new palette.
    void openPaletteForACapture() {
        SelectionContext selection(m_app.get());
        m_app->openPalette(&selection); // no result: nothing
        QImage shot(1800, 1200, QImage::Format_ARGB32_Premultiplied);
        shot.fill(qRgb(200, 10, 10));
        // 1800 x 1200 pixels at a scale of 2 is a shot of 900 x 600 points.
        selection.setResult(std::make_shared<CaptureResult>(shot, 2.0f));
        m_app->openPalette(&selection); // no display: nothing
        // No top-level widget may be null after the calls that did nothing.
        QVERIFY(!QApplication::topLevelWidgets().contains(nullptr));
        // Counts only visible CanvasPanels among the top-level widgets.
        auto palettes = [] {
            QList<CanvasPanel*> list;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CanvasPanel*>(w); p && p->isVisible()) list << p;
            return list;
        };
        QCOMPARE(palettes().size(), 0);

        CaptureDisplay display;
        display.frame = QRectF(0, 0, 900, 600);
        selection.setDisplay(display);
        // Two calls with the same selection must give two palettes with distinct ids.
        m_app->openPalette(&selection);
        m_app->openPalette(&selection);
        const QList<CanvasPanel*> open = palettes();
        QCOMPARE(open.size(), 2);
        ImagePaletteContext* ctx = ctxOf(open[0]);
        QVERIFY(ctx->windowID().startsWith("canvas "));
        // "canvas " is 7 characters and a UUID without braces is 36, so 43 in all.
        QCOMPARE(ctx->windowID().size(), 43);
        QVERIFY(ctx->windowID() != ctxOf(open[1])->windowID());
        QCOMPARE(open[0]->identifier(), ctx->windowID());
        QCOMPARE(ctx->source()->scaleFactor(), 2.0);
        // The theme colour is the colour the shot was filled with.
        QCOMPARE(ctx->source()->themeColor(), std::optional<QColor>(QColor(200, 10, 10)));
        // 630 is 0.7 of the 900-point display width, which matches the bound the size rule gets in
        // fitPaletteSizeRule.
        QCOMPARE(ctx->paletteSize(), QSizeF(630, 460));             // 900 x 600 points of shot
        QCOMPARE(ctx->canvasManager()->canvasScale(), 630.0 / 900); // the width is the tighter side
        QCOMPARE(collectionBehavior(open[0]), 257);
    }

    // Traced through the rows: the palette width follows the content width, but no less than 550
    // and no more than 630, and its height is 460 in every row. When content is wider or taller
    // than that room, the scale shrinks to a whole percentage. For 900 x 800, min(630 / 900, 460 /
    // 800) = min(0.7, 0.575), which gives 0.57.
    void fitPaletteSizeRule_data() {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<QSizeF>("palette");
        QTest::addColumn<double>("scale"); // 0 = unchanged
        // A 900 x 600 point display: wanted 630 x 420.
        QTest::newRow("small shot") << QSizeF(200, 100) << QSizeF(550, 460) << 0.0;
        // 460 / 800 = 57.5 %: the zoom is a whole percentage, the largest that fits.
        QTest::newRow("tall and wide") << QSizeF(900, 800) << QSizeF(630, 460) << 0.57;
        // 600 points fits within 630, so the width is kept and the zoom is untouched.
        QTest::newRow("fits") << QSizeF(600, 300) << QSizeF(600, 460) << 0.0;
        // 630 / 1260 is exactly 0.5.
        QTest::newRow("only too wide") << QSizeF(1260, 100) << QSizeF(630, 460) << 0.5;
    }

    // The bound is 900 * 0.7 by 600 * 0.7, that is 630 x 420. A scale of 0 in a row means the rule
    // must leave the scale as makeContext built it.
    void fitPaletteSizeRule() {
        QFETCH(QSizeF, content);
        QFETCH(QSizeF, palette);
        QFETCH(double, scale);
        // Owned here and never presented: this checks only the size rule.
        std::unique_ptr<ImagePaletteContext> ctx(makeContext(content));
        const double before = ctx->canvasManager()->canvasScale();
        fitPaletteSize(ctx.get(), 900 * 0.7, 600 * 0.7);
        QCOMPARE(ctx->paletteSize(), palette);
        QCOMPARE(ctx->canvasManager()->canvasScale(), scale == 0 ? before : scale);
    }

    // After a change of frame, ratio or preset the palette shows its whole canvas, centred, at
    // a whole percentage and never above 100 %, as large as the image area allows; a zoom or
    // pan made before the change is dropped.
    void layoutChangeFitsCanvas_data() {
        QTest::addColumn<QSizeF>("shot");
        QTest::addColumn<LayoutChange>("change");
        // Wraps a device choice as a layout change.
        const auto device = [](Devices kind) {
            return LayoutChange([kind](ImagePaletteContext* ctx) { ctx->chooseDevice(kind); });
        };
        // Wraps a custom aspect ratio as a layout change.
        const auto ratio = [](double w, double h) {
            return LayoutChange([w, h](ImagePaletteContext* ctx) {
                selectAspectRatio(ctx, AspectRatio::custom(w, h));
            });
        };
        QTest::newRow("laptop frame") << QSizeF(900, 600) << device(Devices::MacBookPro2023);
        QTest::newRow("laptop frame, small shot")
            << QSizeF(200, 100) << device(Devices::MacBookPro2023);
        // Adding a frame and then removing it counts as a layout change too; the canvas must still
        // be refitted afterwards.
        QTest::newRow("laptop frame and back") << QSizeF(900, 600) << LayoutChange([](auto* ctx) {
            ctx->chooseDevice(Devices::MacBookPro2023);
            ctx->chooseDevice(Devices::None);
        });
        QTest::newRow("wide ratio") << QSizeF(800, 600) << ratio(1500, 500);
        QTest::newRow("tall ratio") << QSizeF(800, 600) << ratio(1, 3);
        QTest::newRow("ratio on a small shot") << QSizeF(200, 100) << ratio(16, 9);
        // Undoing the ratio must refit the canvas just as choosing it did.
        QTest::newRow("ratio undone") << QSizeF(800, 600) << LayoutChange([](auto* ctx) {
            selectAspectRatio(ctx, AspectRatio::custom(1500, 500));
            ctx->undoManager()->undo();
        });
        // A preset changes ratio, padding and inset in one step.
        QTest::newRow("preset") << QSizeF(800, 600) << LayoutChange([](auto* ctx) {
            Preset preset;
            preset.setAspectRatio(AspectRatio::custom(1, 2));
            preset.setPadding(300);
            preset.setInset(60);
            ctx->applyPreset(&preset);
        });
    }

    // Presents a palette, then zooms to 2 and pans by (300, -40) before the change. The change
    // must discard both, and the checks below then find the canvas whole, centred and at a clean
    // zoom.
    void layoutChangeFitsCanvas() {
        QFETCH(QSizeF, shot);
        QFETCH(LayoutChange, change);
        ImagePaletteContext* ctx = makeContext(shot);
        fitPaletteSize(ctx, 900 * 0.7, 600 * 0.7);
        CanvasPanel* window = presentPalette(m_app.get(), ctx);
        ImageView* view = root(window)->imageView();
        CanvasManager* canvas = ctx->canvasManager();
        // A zoom of 2 is above the start scale, so a result that kept it would fail the scale
        // check below.
        canvas->setCanvasScale(2);
        canvas->setXform(QTransform::fromTranslate(300, -40));

        change(ctx);

        const double scale = canvas->canvasScale();
        const QRectF area(view->rect());
        const QRectF shown = view->canvasRectInView();
        // On failure, the message prints the canvas size and position as the view sees them.
        QVERIFY2(area.contains(shown), qPrintable(QStringLiteral("canvas %1 x %2 at %3, %4")
                                                      .arg(shown.width())
                                                      .arg(shown.height())
                                                      .arg(shown.x())
                                                      .arg(shown.y())));
        // Centred to within 1 point on each axis.
        QVERIFY(std::abs(shown.center().x() - area.center().x()) < 1);
        QVERIFY(std::abs(shown.center().y() - area.center().y()) < 1);
        QVERIFY(scale <= CanvasManager::startScale());
        // An exact comparison with no tolerance: scale * 100 must already be a whole number.
        QCOMPARE(std::round(scale * 100), scale * 100 + 0.0);
        // The picker text shows a whole percentage, with no decimal point.
        QVERIFY(!view->scaleCtrl()->currentText().contains(u'.'));
        // No smaller than it must be: zoomed out, the canvas reaches near the area's edges.
        if (scale < 1)
            QVERIFY(std::max(shown.width() / area.width(), shown.height() / area.height()) > 0.85);
    }

    // The palette is 980 x 660: an image view 750 wide plus a 230-wide inspector column, with both
    // 660 tall. rootSize gives the chrome around the image area: 430 x 200 unpinned and 200 x 200
    // pinned, so pinning takes 230 off the width.
    void layoutFollowsPinning() {
        CanvasPanel* window = open();
        ImagePalette* palette = root(window);
        QCOMPARE(palette->size(), QSize(550 + 430, 460 + 200));
        QCOMPARE(palette->imageView()->size(), QSize(750, 660));
        QVERIFY(palette->inspectorColumn());
        QCOMPARE(palette->inspectorColumn()->height(), 660);
        // QPointer becomes null once the column is deleted, which shows that pinning destroys the
        // column rather than hiding it.
        QPointer<QWidget> firstColumn = palette->inspectorColumn();
        QCOMPARE(ImagePalette::rootSize({0, 0}, false), QSizeF(430, 200));
        QCOMPARE(ImagePalette::rootSize({0, 0}, true), QSizeF(200, 200));

        // Pinned, 550 + 200 = 750 wide, with the window resized to match.
        togglePin(palette->ctx(), window);
        QCOMPARE(palette->size(), QSize(550 + 200, 660));
        QCOMPARE(window->size(), palette->size());
        QVERIFY(!palette->inspectorColumn());
        QVERIFY(!firstColumn); // the column and its state are gone
        togglePin(palette->ctx(), window);
        // Unpinning builds a new column and restores the 980 width.
        QCOMPARE(palette->size(), QSize(980, 660));
        QVERIFY(palette->inspectorColumn());
    }

    // A selected shape is set up so that the test can see pinning deselect it. The extra 4096 bit
    // shows which bits of the collection behaviour the pin sets and which it clears.
    void pinningActsOnThePalettesOwnWindow() {
        CanvasPanel* window = open();
        CanvasPanel* other = open();
        ImagePaletteContext* ctx = ctxOf(window);
        auto shape =
            std::make_shared<DrawableBlur>(ctx->undoManager(), QRectF(0, 0, 10, 10), nullptr);
        ctx->addShape(shape);
        ctx->shapeManager()->setSelectedShape(shape);
        QCOMPARE(collectionBehavior(window), 257);
        setCollectionBehavior(window, 257 | 4096);

        // Press the pin button of the first palette, whichever window is active.
        other->activateWindow();
        PinButton* pin = window->findChild<PinButton*>();
        QVERIFY(pin);
        // The click goes to the first window's button while the second window is active; only the
        // first palette may change.
        QTest::mouseClick(pin, Qt::LeftButton);
        QVERIFY(ctx->isPinned());
        QVERIFY(window->isFloating());
        QVERIFY(window->isMovableByBackground());
        QCOMPARE(collectionBehavior(window), 257); // exactly, other bits replaced
        QVERIFY(!ctx->shapeManager()->selectedShape());
        QVERIFY(!other->isFloating());
        QVERIFY(!ctxOf(other)->isPinned());
        // The pin button shows at full opacity while pinned.
        QCOMPARE(pin->displayedOpacity(), 1.0);

        setCollectionBehavior(window, 257 | 4096);
        QTest::mouseClick(pin, Qt::LeftButton);
        QVERIFY(!ctx->isPinned());
        QVERIFY(!window->isFloating());
        QVERIFY(!window->isMovableByBackground());
        QCOMPARE(collectionBehavior(window), 4096); // only the two palette bits cleared
        // The third click pins again, which sets the value back to exactly 257.
        QTest::mouseClick(pin, Qt::LeftButton);
        QCOMPARE(collectionBehavior(window), 257);

        togglePin(ctx, nullptr); // no window: nothing changes
        // The third click left the context pinned, and it stays so.
        QVERIFY(ctx->isPinned());
    }

    // Hovering the grip makes the window movable by its background, and leaving takes that away
    // unless the palette is pinned. Each state has its own look: hover scales by 1.1, a press by
    // 0.8 with spacing 3, release gives padding 12, and leave gives opacity 0.2.
    void dragHandleGovernsMovability() {
        CanvasPanel* window = open();
        ImagePaletteContext* ctx = ctxOf(window);
        DragHandler* grip = window->findChild<DragHandler*>();
        QVERIFY(grip);
        // The same point serves as local, scene and global position; the grip only needs to see an
        // enter.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(grip, &enter);
        QVERIFY(window->isMovableByBackground());
        QCOMPARE(grip->currentLook().scale, 1.1);
        QTest::mousePress(grip, Qt::LeftButton);
        QCOMPARE(grip->currentLook().scale, 0.8);
        QCOMPARE(grip->currentLook().spacing, 3.0);
        QTest::mouseRelease(grip, Qt::LeftButton);
        QCOMPARE(grip->currentLook().padding, 12.0);
        QApplication::sendEvent(grip, &leave);
        QVERIFY(!window->isMovableByBackground());
        QCOMPARE(grip->currentLook().opacity, 0.2);

        // Once pinned, an enter followed by a leave must not clear the movability.
        togglePin(ctx, window);
        QApplication::sendEvent(grip, &enter);
        QApplication::sendEvent(grip, &leave);
        QVERIFY(window->isMovableByBackground()); // pinned keeps it
    }

    // percentText drops a fractional part that is zero and keeps at most two decimals: 150 gives
    // "150", 137.5 gives "137.5" and 33.333 gives "33.33".
    void zoomPicker() {
        QCOMPARE(ScaleCtrl::percentText(150), QString("150"));
        QCOMPARE(ScaleCtrl::percentText(137.5), QString("137.5"));
        QCOMPARE(ScaleCtrl::percentText(33.333), QString("33.33"));
        QCOMPARE(ScaleCtrl::percentText(5), QString("5"));

        std::unique_ptr<ImagePaletteContext> ctx(makeContext({100, 100}));
        CanvasManager* canvas = ctx->canvasManager();
        ScaleCtrl picker(ctx.get());
        // Twelve fixed levels, with 100% selected at the start zoom.
        QCOMPARE(picker.count(), 12);
        QCOMPARE(picker.currentText(), QString("100%"));

        // A zoom between levels adds its own entry at index 0, so the count becomes 13.
        canvas->setCanvasScale(1.375);
        QCOMPARE(picker.count(), 13);
        QCOMPARE(picker.currentIndex(), 0);
        QCOMPARE(picker.currentText(), QString("137.5%"));
        // The extra entry is rewritten in place for the new zoom rather than added again.
        canvas->setCanvasScale(0.3333333);
        QCOMPARE(picker.itemText(0), QString("33.33%"));
        // A zoom that reads as a level is that level: exactly 1 (a fit can land there) and a
        // rounding off 0.5 show the level's entry, not a second entry of the same text.
        for (const double level : {1.0, 0.49999999999}) {
            // Both values leave the list at its twelve levels, with no extra entry.
            canvas->setCanvasScale(level);
            QCOMPARE(picker.count(), 12);
            QCOMPARE(picker.currentText(), level == 1.0 ? QString("100%") : QString("50%"));
        }

        // With the list back at twelve entries, index 3 is the 50% level.
        Q_EMIT picker.activated(3); // "50%"
        QCOMPARE(canvas->canvasScale(), 0.5);
        canvas->setCanvasScale(1.0);
        // Choosing "100%" at exactly 1 still sets the start value: a change that is seen.
        QSignalSpy changed(canvas, &CanvasManager::canvasScaleChanged);
        // Picking 100% at a zoom of exactly 1 still sets 1.000000000000001, so canvasScaleChanged
        // fires exactly once.
        Q_EMIT picker.activated(picker.findText("100%"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(canvas->canvasScale(), 1.000000000000001);
    }

    // The zoom a palette opens at, reached as the app's openers reach it on a 1920 x 1080
    // screen at each factor: the size rule against 0.7 of the screen, then the palette made to
    // fit the screen's pixels. The picker shows that zoom's entry selected, or its percentage
    // in an entry of its own: some text, and never two entries of it.
    void zoomPickerShowsEveryOpeningScale_data() {
        // Four factors times four kinds gives sixteen rows, named, for example, "window at 1.3".
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("kind");
        for (const double factor : {1.0, 1.3, 1.8, 2.0})
            for (const char* kind : {"window", "display", "clipboard", "code"})
                QTest::addRow("%s at %g", kind, factor) << factor << QString::fromLatin1(kind);
    }

    // For each source of the row's kind, the test builds a context, applies the size rule against
    // 0.7 of the screen in points, then fits the palette into the screen's paintable room. It then
    // checks that the picker selects exactly one entry reading that zoom.
    void zoomPickerShowsEveryOpeningScale() {
        QFETCH(double, factor);
        QFETCH(QString, kind);
        const QSize pixels(1920, 1080);
        // The screen in points, rounded: at 1.3, 1920 / 1.3 = 1476.9 becomes 1477 and 1080 / 1.3 =
        // 830.8 becomes 831.
        const QSizeF screen(qRound(pixels.width() / factor), qRound(pixels.height() / factor));
        // The room the palette has to fit into, taken from the full screen rectangle in pixels at
        // the row's factor.
        const QSizeF room = largestPaintedWithin({QRect(QPoint(), pixels), {}, factor}).size();
        using Make = std::function<Source*()>;
        // Returns a maker for an image source of the given pixel size and scale. The pixels stay
        // unfilled because only size and scale enter the zoom.
        const auto picture = [](QSize size, double scale) {
            return Make([size, scale] {
                auto* source = new ImageSource(QImage(size, QImage::Format_ARGB32_Premultiplied));
                source->setScaleFactor(scale);
                return source;
            });
        };
        QList<Make> sources;
        // Widths from 150 to 1920 in steps of 67 give 27 values, and heights from 100 to 1080 in
        // steps of 89 give 12, so there are 324 window shots plus the settings window.
        if (kind == "window") {
            // Windows of every shape (their frame included), taken at the screen's factor.
            for (int w = 150; w <= pixels.width(); w += 67)
                for (int h = 100; h <= pixels.height(); h += 89)
                    sources << picture({w, h}, factor);
            // The settings window: 600 points wide, one page's height.
            sources << picture((QSizeF(602, 390) * factor).toSize(), factor);
        } else if (kind == "display") {
            // One shot of the whole screen at the screen's factor.
            sources << picture(pixels, factor);
        } else if (kind == "clipboard") {
            // Three sizes at scales 1 and 2 give six clipboard images.
            for (const double scale : {1.0, 2.0})
                for (const QSize size : {QSize(640, 480), QSize(1200, 300), QSize(2400, 1600)})
                    sources << picture(size, scale);
        } else {
            // A 150-character line plus its newline; the code rows use one short line, three and
            // two hundred long lines, and three hundred short ones.
            const QString line = QString(150, u'x') + u'\n';
            for (const QString& code : {QStringLiteral("int x = 1;"), line.repeated(3),
                                        QStringLiteral("f();\n").repeated(300), line.repeated(200)})
                sources << [code] { return new CodeSource(code); };
        }
        // Each maker yields a fresh source, owned by the context built for it and destroyed with
        // it at the end of each pass.
        for (const Make& make : std::as_const(sources)) {
            Source* source = make();
            const QSizeF size(source->width(), source->height());
            std::unique_ptr<ImagePaletteContext> ctx(
                new ImagePaletteContext("canvas", source, QDateTime::currentDateTime()));
            fitPaletteSize(ctx.get(), screen.width() * 0.7, screen.height() * 0.7);
            // Code cards get an inset of 20 after the size rule and before the palette is fitted
            // into the room.
            if (kind == "code") ctx->device()->setInset(20);
            fitPaletteInto(ctx.get(), room);
            const double scale = ctx->canvasManager()->canvasScale();
            ScaleCtrl picker(ctx.get());
            // The label the zoom should show, built with the same formatting as the picker uses.
            const QString shown = ScaleCtrl::percentText(scale * 100) + u'%';
            int entries = 0;
            // Counts the entries whose text equals the expected label; a duplicate entry would
            // make this 2.
            for (int i = 0; i < picker.count(); ++i)
                entries += picker.itemText(i) == shown;
            // On failure, the message prints the source size, the zoom to 17 significant digits,
            // the selected text and the number of matching entries.
            QVERIFY2(picker.currentText() == shown && entries == 1,
                     qPrintable(QStringLiteral("%1 x %2 points open at %3 and the picker shows "
                                               "\"%4\" selected; %5 entries read \"%6\"")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(scale, 0, 'g', 17)
                                    .arg(picker.currentText())
                                    .arg(entries)
                                    .arg(shown)));
        }
    }

    // The picker's label is drawn once and copied while it reads the same: after a zoom, it
    // shows what a picker drawing it for the first time does.
    void zoomPickerLabelFollowsTheZoom() {
        // The picker kept across the zoom change must redraw its label exactly as a picker built
        // after the change draws it.
        std::unique_ptr<ImagePaletteContext> ctx(makeContext({100, 100}));
        ScaleCtrl kept(ctx.get());
        kept.resize(80, 24);
        const QImage before = kept.grab().toImage();
        ctx->canvasManager()->setCanvasScale(1.375);
        const QImage drawn = kept.grab().toImage();
        ScaleCtrl fresh(ctx.get());
        fresh.resize(80, 24);
        // The label must differ from before, proving it was redrawn and not reused from the
        // earlier drawing.
        QVERIFY(drawn != before);
        QCOMPARE(drawn, fresh.grab().toImage());
    }

    // While the view is not hovered, scrolling is ignored. While hovered, plain scrolls add up as
    // a pan: 10 - 4 = 6 and 20 + 5 = 25. Zoom scrolls react only to vertical motion: +40
    // multiplies the zoom by 1.1 and -40 by 0.9.
    void scrollPansAndZoomsOnlyWhileHovered() {
        CanvasPanel* window = open();
        ImageView* view = root(window)->imageView();
        CanvasManager* canvas = ctxOf(window)->canvasManager();
        const double start = canvas->canvasScale();

        view->handleScroll({10, 20}, false);
        QCOMPARE(canvas->xform().dx(), 0.0); // not hovered

        view->setHovering(true);
        view->handleScroll({10, 20}, false);
        view->handleScroll({-4, 5}, false);
        QCOMPARE(canvas->xform().dx(), 6.0);
        QCOMPARE(canvas->xform().dy(), 25.0);
        view->handleScroll({30, 0}, true);
        QCOMPARE(canvas->canvasScale(), start);
        view->handleScroll({0, 40}, true);
        QVERIFY(qAbs(canvas->canvasScale() - start * 1.1) < 1e-12);
        view->handleScroll({0, -40}, true);
        QVERIFY(qAbs(canvas->canvasScale() - start * 1.1 * 0.9) < 1e-12);
    }

    // The pan reaches the model at once while the view's mapping follows on a spring. QTRY_COMPARE
    // waits until the drawn position catches up, and the scope guard switches springs off again
    // even if a check fails.
    void wheelPanGlides()
    {
        CanvasPanel* window = open();
        ImageView* view = root(window)->imageView();
        const QPointF before = view->canvasToView().map(QPointF(0, 0));
        setSpringAnimationsEnabled(true);
        const auto restore = qScopeGuard([] { setSpringAnimationsEnabled(false); });
        view->setHovering(true);
        view->handleScroll({0, 40}, false);
        // The model's offset already holds the full 40.
        QCOMPARE(ctxOf(window)->canvasManager()->xform().dy(), 40.0);
        QVERIFY(view->canvasToView().map(QPointF(0, 0)).y() < before.y() + 40); // on its way
        QTRY_COMPARE(view->canvasToView().map(QPointF(0, 0)).y(), before.y() + 40);
    }

    // A press and move pan through the draggable transform and clear the selection. The release
    // commits the offset measured from the press to the release point: (140 - 100, 80 - 100) =
    // (40, -20). The draggable transform then resets.
    void dragsPanTheCanvasUnlessPinned() {
        CanvasPanel* window = open();
        ImagePaletteContext* ctx = ctxOf(window);
        ImageView* view = root(window)->imageView();
        CanvasManager* canvas = ctx->canvasManager();
        auto shape =
            std::make_shared<DrawableBlur>(ctx->undoManager(), QRectF(0, 0, 10, 10), nullptr);
        ctx->addShape(shape);
        ctx->shapeManager()->setSelectedShape(shape);

        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(view, QPoint(130, 90));
        QCOMPARE(canvas->draggableTransform().dx(), 30.0);
        QVERIFY(!ctx->shapeManager()->selectedShape());
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(140, 80));
        QCOMPARE(canvas->xform().dx(), 40.0);
        QCOMPARE(canvas->xform().dy(), -20.0);
        QVERIFY(canvas->draggableTransform().isIdentity());

        ctx->shapeManager()->setSelectedShape(shape);
        // The margin point lies outside the canvas, so this is a tap rather than a drag.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 300)); // a tap in the margin
        QVERIFY(!ctx->shapeManager()->selectedShape());

        // Pinned, a drag across the canvas must leave the offset at the 40 it already had.
        togglePin(ctx, window);
        const QPoint centre = view->canvasRectInView().center().toPoint();
        QTest::mousePress(view, Qt::LeftButton, {}, centre);
        QTest::mouseMove(view, centre + QPoint(50, 50));
        QTest::mouseRelease(view, Qt::LeftButton, {}, centre + QPoint(50, 50));
        QCOMPARE(canvas->xform().dx(), 40.0);
    }

    // A change made with a spring eases on screen; one made without jumps. Files never ease.
    void layoutChangesEaseOnScreen() {
        // Canvas width is the shot width plus padding on both sides: 200 + 2 * 40 = 280, and later
        // 200 + 2 * 100 = 400.
        CanvasPanel* window = open();
        ImagePaletteContext* ctx = ctxOf(window);
        ImageView* view = root(window)->imageView();
        CanvasManager* canvas = ctx->canvasManager();
        canvas->setPadding(40);
        QCOMPARE(view->displayedGeometry().canvasWidth, 280.0);

        setSpringAnimationsEnabled(true);
        const auto restore = qScopeGuard([] { setSpringAnimationsEnabled(false); });
        // Under a spring, the model takes the new width at once while the displayed geometry eases
        // toward it.
        withAnimation(Springs::canvas, [&] { canvas->setPadding(100); });
        QCOMPARE(canvas->canvasWidth(), 400.0);
        QVERIFY(view->displayedGeometry().canvasWidth < 300); // still on its way
        // Rendering reads the model and ignores the easing, so a render at scale 1 is already 400
        // wide.
        QCOMPARE(CanvasRenderer::renderImage(ctx, 1).image.width(), 400);
        QTRY_COMPARE(view->displayedGeometry().canvasWidth, 400.0);

        // The shadow eases under the spring; the padding change that follows without a spring must
        // stop that easing and land at once.
        withAnimation(Springs::canvas, [&] { ctx->device()->setShadowRadius(15); });
        canvas->setPadding(0); // no spring: at once, and it ends the easing
        QCOMPARE(view->displayedGeometry(), CanvasRenderer::Geometry::of(ctx));
    }

    // The zoom follows the magnification relative to the scale at the start of the pinch: 2 * 1.25
    // = 2.5 during the gesture, and 2 * 0.5 = 1 at the end. Moving shapes is blocked while the
    // pinch is in progress.
    void pinchZoomsFromItsStart() {
        CanvasPanel* window = open();
        ImagePaletteContext* ctx = ctxOf(window);
        ImageView* view = root(window)->imageView();
        CanvasManager* canvas = ctx->canvasManager();
        canvas->setCanvasScale(2);
        view->handlePinch(1.5, {0.2, 0.3});
        QCOMPARE(view->gestureState(), GestureProgress::started);
        QVERIFY(!ctx->shapeManager()->canMoveShape());
        // The anchor comes from the first pinch update.
        QCOMPARE(canvas->canvasScaleAnchor(), QPointF(0.2, 0.3));
        view->handlePinch(1.6, {});
        QCOMPARE(canvas->canvasScale(), 2.0); // the first two updates change nothing
        view->handlePinch(1.25, {});
        QCOMPARE(canvas->canvasScale(), 2.5);
        view->endPinch(0.5);
        QCOMPARE(canvas->canvasScale(), 1.0);
        QVERIFY(ctx->shapeManager()->canMoveShape());
        QCOMPARE(view->gestureState(), GestureProgress::inactive);
    }

    // A closed palette leaves nothing behind: not its context, canvas, frame or source, nor
    // a shape that its undo history still referred to. The caches that only serve palettes
    // empty once the last one has gone, not before.
    void closingAPaletteReleasesEverythingItOwned_data() {
        // One row for each way a palette is opened: a capture, a clipboard image and a code card.
        QTest::addColumn<QString>("kind");
        QTest::newRow("capture") << "capture";
        QTest::newRow("clipboard image") << "clipboard";
        QTest::newRow("code card") << "code";
    }

    // One palette closes while another stays open. Every object the closed one owned must be
    // deleted, and the shared blur cache must outlive the closed palette but empty once the last
    // palette has gone.
    void closingAPaletteReleasesEverythingItOwned() {
        QFETCH(QString, kind);
        // Unlike the counter in openPaletteForACapture, this one counts hidden panels as well.
        auto palettes = [] {
            QList<CanvasPanel*> list;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CanvasPanel*>(w)) list << p;
            return list;
        };
        QPointer<CanvasPanel> other = open(); // keeps the process busy until it closes too
        QImage shot(600, 400, QImage::Format_ARGB32_Premultiplied);
        shot.fill(qRgb(30, 160, 90));
        SelectionContext selection(m_app.get());
        if (kind == "capture") {
            // A scale of 1 this time, so the 600 x 400 shot is 600 x 400 points.
            selection.setResult(std::make_shared<CaptureResult>(shot, 1.0f));
            CaptureDisplay display;
            display.frame = QRectF(0, 0, 900, 600);
            selection.setDisplay(display);
            m_app->openPalette(&selection);
        } else if (kind == "clipboard") {
            QVERIFY(m_app->openClipboardPalette(new ImageSource(shot)));
        } else {
            m_app->openCodePalette("int main() { return 0; }");
        }
        QCOMPARE(palettes().size(), 2);
        QPointer<CanvasPanel> window =
            palettes().constFirst() == other ? palettes().constLast() : palettes().constFirst();
        // QPointers turn null when their objects are deleted, which is what the checks after
        // closing rely on.
        QPointer<ImagePaletteContext> ctx = ctxOf(window);
        QPointer<CanvasManager> canvas = ctx->canvasManager();
        QPointer<Device> device = ctx->device();
        QPointer<Source> source = ctx->source();
        QPointer<UndoManager> undo = ctx->undoManager();
        // A weak_ptr does not keep the shape alive, so it expires only when the context and the
        // undo history let go of it.
        std::weak_ptr<DrawableShape> shape;
        {
            // Built inside a block so that the test's own shared_ptr is gone before the close.
            auto blur =
                std::make_shared<DrawableBlur>(ctx->undoManager(), QRectF(10, 10, 40, 30), nullptr);
            ctx->addShape(blur);
            ctx->selectShape(blur);
            shape = blur;
        }
        // Adding the shape left an undo entry that refers to it.
        QVERIFY(undo->canUndo());
        QImage flat(64, 64, QImage::Format_ARGB32_Premultiplied);
        flat.fill(Qt::gray);
        // The cache key of the blurred image identifies the cached result; a later call that
        // returns the same key was served from the cache.
        const qint64 blurred =
            GaussianBlur::cachedBlur(flat, 3, GaussianBlur::Edges::opaque).cacheKey();

        window->findChild<Toolbar*>()->close();
        QTRY_VERIFY(!window);
        QTRY_VERIFY(!ctx);
        QVERIFY(!canvas && !device && !source && !undo);
        QVERIFY(shape.expired());
        // After a short wait, the cache must still hold the blur, because the other palette
        // remains open.
        QTest::qWait(20);
        QCOMPARE(GaussianBlur::cachedBlur(flat, 3, GaussianBlur::Edges::opaque).cacheKey(),
                 blurred);

        other->close();
        QTRY_VERIFY(!other);
        // With no palette left, the cache has been emptied, so the same request produces a new
        // image with a different key.
        QTRY_VERIFY(GaussianBlur::cachedBlur(flat, 3, GaussianBlur::Edges::opaque).cacheKey() !=
                    blurred);
    }

    // Closing the toolbar closes only the palette it belongs to; the other stays visible.
    void closeButtonClosesItsOwnPalette() {
        QPointer<CanvasPanel> first = open();
        QPointer<CanvasPanel> second = open();
        Toolbar* bar = first->findChild<Toolbar*>();
        bar->close();
        QTRY_VERIFY(!first);
        QVERIFY(second && second->isVisible());
        Toolbar* orphan = second->findChild<Toolbar*>();
        second->close();
        QVERIFY(orphan); // pending deletion: the button of a gone window does nothing
    }

    // One row for each storage format the save must write.
    void saveWritesOneFileAndClosesOnlyItsPalette_data() {
        QTest::addColumn<ImageStorageFormat>("format");
        QTest::newRow("png") << ImageStorageFormat::png;
        QTest::newRow("jpg") << ImageStorageFormat::jpg;
        QTest::newRow("webp") << ImageStorageFormat::webp;
    }

    // The 200 x 100 palette saves an 800 x 600 image. Only the saving palette emits saved, and it
    // closes afterwards; the other palette stays open and emits nothing.
    void saveWritesOneFileAndClosesOnlyItsPalette() {
        QFETCH(ImageStorageFormat, format);
        m_app->imageConfig()->setFormatOnStorage(format);
        QPointer<CanvasPanel> saving = open({200, 100}); // canvas 400 x 300 points at 2x
        QPointer<CanvasPanel> other = open({300, 300});
        ImageCanvas* canvas = root(saving)->imageView()->canvas();
        QSignalSpy saved(canvas, &ImageCanvas::saved);
        QSignalSpy otherSaved(root(other)->imageView()->canvas(), &ImageCanvas::saved);

        // The save starts from the dock's button, as a user would start it.
        root(saving)->imageView()->dock()->saveButton()->click();
        QVERIFY(saving); // stays until the file is really written
        QTRY_COMPARE(saved.count(), 1);
        QTRY_VERIFY(!saving);
        QVERIFY(other && other->isVisible());
        QCOMPARE(otherSaved.count(), 0);
        QVERIFY(m_alerts.isEmpty());

        const QStringList written = files(m_dir.path());
        QCOMPARE(written.size(), 1);
        QVERIFY2(written[0].startsWith("Tessarin-") && written[0].endsWith("." + extension(format)),
                 qPrintable(written[0]));
        const QString path = m_dir.path() + "/" + written[0];
        // The saved signal carries the full path of the written file.
        QCOMPARE(saved.first().first().toString(), path);
        QImage image;
        // WebP is decoded through ImageCodecs; the other formats through QImageReader, which must
        // also report the 144 dpi resolution.
        if (format == ImageStorageFormat::webp) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            image = ImageCodecs::decodeWebP(f.readAll());
        } else {
            image = QImageReader(path).read();
            QCOMPARE(image.dotsPerMeterX(), ImageCodecs::dotsPerMeter144Dpi);
        }
        // 400 x 300 points at 2x is 800 x 600 pixels.
        QCOMPARE(image.size(), QSize(800, 600));
    }

    // Each row names a failure to cause and a fragment the alert text must contain.
    void failedSaveKeepsThePaletteOpenAndSaysWhy_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "folder"
                                        << "does not exist";
        QTest::newRow("no settings") << "settings"
                                     << "settings";
        QTest::newRow("canvas too large") << "size"
                                          << "too large";
        // PNG would hold it at two thirds of a pixel per point; WebP not even at half.
        QTest::newRow("canvas too large for WebP")
            << "webp" << "WebP holds at most 16,383 pixels a side. PNG or JPEG can hold it";
        // Only this row creates the probe that makes every band fail to draw.
        QTest::newRow("a band that cannot be drawn") << "band"
                                                     << "not enough memory";
    }

    // Each failure must raise exactly one alert and one saveFailed signal, leave the palette open
    // and idle, and write no file. After the cause is undone, a second save must succeed and close
    // the palette.
    void failedSaveKeepsThePaletteOpenAndSaysWhy() {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QPointer<CanvasPanel> window = open();
        ImagePaletteContext* ctx = ctxOf(window);
        // Kept in a QPointer so the settings row can detach the Config and put it back later; the
        // Config stays alive because the context is its parent.
        QPointer<Config> config = m_app->config();
        // Empty unless the band row asks for the probe; it is reset before the second save.
        std::optional<BandsThatCannotBeDrawn> bands;
        if (failure == "band")
            bands.emplace();
        else if (failure == "folder")
            config->setStorageLocation(m_dir.path() + "/missing");
        else if (failure == "settings")
            m_app->setConfig(nullptr);
        else if (failure == "webp") {
            m_app->imageConfig()->setFormatOnStorage(ImageStorageFormat::webp);
            // 200 + 2 * 17000 = 34,200 points wide, which is 17,100 pixels even at half a pixel
            // per point, more than WebP's 16,383.
            ctx->canvasManager()->setPadding(17000);
        } else
            ctx->canvasManager()->setPadding(40000); // too large even at half a pixel per point
        // The canvas that must report the failure.
        ImageCanvas* canvas = root(window)->imageView()->canvas();
        QSignalSpy failed(canvas, &ImageCanvas::saveFailed);
        // The save is started on the context directly rather than through the dock.
        ctx->downloadCanvas();
        QTRY_COMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts[0].startsWith("Could not save the image | ") &&
                     m_alerts[0].contains(reason),
                 qPrintable(m_alerts[0]));
        QCOMPARE(failed.count(), 1);
        QTest::qWait(20);
        QVERIFY(window && window->isVisible());
        // The saving flag and the busy flag must both be cleared, or the second save could not
        // start.
        QVERIFY(!ctx->isSaving());
        QVERIFY(!canvas->isBusy());
        QVERIFY(files(m_dir.path()).isEmpty());

        // The work is still there: put things right and save again.
        bands.reset();
        // Puts the detached Config back and points it at the real folder again.
        m_app->setConfig(config);
        config->setStorageLocation(m_dir.path());
        ctx->canvasManager()->setPadding(100);
        ctx->downloadCanvas();
        QTRY_VERIFY(!window);
        QCOMPARE(files(m_dir.path()).size(), 1);
    }

    // Each row gives the storage format chosen, the shot size and the PNG size expected on the
    // clipboard.
    void copyFillsTheClipboardFromThePostingPalette_data() {
        QTest::addColumn<ImageStorageFormat>("saveFormat");
        QTest::addColumn<QSizeF>("shot");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("PNG chosen")
            << ImageStorageFormat::png << QSizeF(200, 100) << QSize(800, 600);
        // 8,400 points tall: 16,800 pixels at the shot's own 2x, which WebP cannot hold and
        // PNG can; the clipboard's PNG is drawn at that scale whatever a save would take.
        QTest::newRow("WebP chosen, taller than WebP holds")
            << ImageStorageFormat::webp << QSizeF(20, 8200) << QSize(440, 16800);
    }
    // The copy puts a PNG on the clipboard, closes only the copying palette and writes no file.
    // For 20 x 8200 points with 100 of padding, (20 + 200) * 2 = 440 and (8200 + 200) * 2 = 16,800
    // pixels.
    void copyFillsTheClipboardFromThePostingPalette() {
        QFETCH(ImageStorageFormat, saveFormat);
        QFETCH(QSizeF, shot);
        QFETCH(QSize, pixels);
        m_app->imageConfig()->setFormatOnStorage(saveFormat);
        // The storage format chosen above must not limit what the clipboard receives.
        QPointer<CanvasPanel> copying = open(shot);
        QPointer<CanvasPanel> other = open({300, 300});
        QSignalSpy copied(root(copying)->imageView()->canvas(), &ImageCanvas::copied);
        root(copying)->imageView()->dock()->copyButton()->click();
        QTRY_COMPARE(copied.count(), 1);
        QTRY_VERIFY(!copying);
        QVERIFY(other && other->isVisible());
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime && mime->hasFormat("image/png"));
        QImage fromPng;
        QVERIFY(fromPng.loadFromData(mime->data("image/png"), "PNG"));
        QCOMPARE(fromPng.size(), pixels);
        QVERIFY(files(m_dir.path()).isEmpty());
    }

    // The same failure causes as the save test, for a copy.
    void failedCopyKeepsThePaletteOpen_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("canvas too large") << "size"
                                          << "too large";
        QTest::newRow("a band that cannot be drawn") << "band"
                                                     << "not enough memory";
    }

    // A failed copy must alert once, emit copyFailed once and keep the palette open. The text
    // placed on the clipboard beforehand must survive.
    void failedCopyKeepsThePaletteOpen() {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QPointer<CanvasPanel> window = open();
        std::optional<BandsThatCannotBeDrawn> bands;
        if (failure == "band")
            bands.emplace();
        else
            ctxOf(window)->canvasManager()->setPadding(40000);
        // The clipboard's text before the copy, checked again afterwards.
        QGuiApplication::clipboard()->setText("before");
        QSignalSpy failed(root(window)->imageView()->canvas(), &ImageCanvas::copyFailed);
        ctxOf(window)->copyCanvas();
        QTRY_COMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts[0].startsWith("Could not copy the image | ") &&
                     m_alerts[0].contains(reason),
                 qPrintable(m_alerts[0]));
        QCOMPARE(failed.count(), 1);
        QTest::qWait(20);
        QVERIFY(window && window->isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }
};

// Builds the application object and runs each private slot in turn. The .moc include supplies the
// meta-object code for the Q_OBJECT class, since that class is declared in this .cpp file.
QTEST_MAIN(TestPalette)
#include "tst_palette_window.moc"
