#include "../common/OpenPalettes.h"
#include "app/AppContext.h"
#include "backgrounds/BackgroundPicker.h"
#include "canvas/CroppingMask.h"
#include "canvas/InspectorSlots.h"
#include "canvas/PropertiesInspector.h"
#include "canvas/ScaleCtrl.h"
#include "canvas/SliderRow.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "platform/Spring.h"
#include "shared/Config.h"
#include "shared/FocusRing.h"
#include "shared/InspectorRow.h"
#include "shared/Panels.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>

using Keys = QList<int>;
using Prepare = std::function<void(ImagePaletteContext*)>;
Q_DECLARE_METATYPE(Prepare)

namespace {

ImagePaletteContext* makeContext() {
    QImage pixels(QSize(400, 200), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(qRgb(20, 120, 220));
    auto* source = new ImageSource(pixels);
    source->setScaleFactor(2);
    return new ImagePaletteContext(
        "canvas " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), source,
        QDateTime::currentDateTime());
}

// A control as the test names it: its object name, "tile" for a background tile, or its
// inspector row's caption and its kind ("Inset field", "Inset slider", "Inset Radius up").
QString nameOf(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    if (qobject_cast<const BackgroundTile*>(w)) return QStringLiteral("tile");
    if (qobject_cast<const ScaleCtrl*>(w)) return QStringLiteral("zoom");
    if (!w->objectName().isEmpty()) return w->objectName();
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const auto* row = qobject_cast<const SliderRow*>(p);
        if (!row) continue;
        const QString caption = row->findChild<QLabel*>()->text();
        if (w == row->field()) return caption + " field";
        if (w == row->slider()) return caption + " slider";
        if (row->stepper() && w == row->stepper()->upButton()) return caption + " up";
        if (row->stepper() && w == row->stepper()->downButton()) return caption + " down";
    }
    return QString::fromLatin1(w->metaObject()->className());
}

QStringList repeated(const QString& name, int times) {
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << name;
    return list;
}

// Every stop of a new palette over a shot, from the toolbar round to the last slider.
QStringList paletteStops(bool withInsetRadius) {
    QStringList stops{"closeButton", "Pin",        "selectTool", "rectGlyph", "circleGlyph",
                      "lineGlyph",   "arrowGlyph", "blurGlyph",  "textTool",  "colorButton",
                      "cropButton",  "saveButton", "copyButton", "zoom"};
    stops << repeated("tile", 36);
    stops << "QComboBox" << "Padding field" << "Padding slider" << "Inset field" << "Inset slider";
    if (withInsetRadius)
        stops << "Inset Radius up" << "Inset Radius down" << "Inset Radius field"
              << "Inset Radius slider";
    stops << "Radius field" << "Radius slider" << "Shadow field" << "Shadow slider";
    return stops;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<AppContext> m_app;

    CanvasPanel* open(const Prepare& prepare = {}) {
        ImagePaletteContext* ctx = makeContext();
        fitPaletteSize(ctx, 1000, 800);
        if (prepare) prepare(ctx);
        CanvasPanel* window = presentPalette(m_app.get(), ctx);
        if (!QTest::qWaitForWindowActive(window)) return nullptr;
        return window;
    }

    static ImagePalette* root(QWidget* window) { return window->findChild<ImagePalette*>(); }

    // The focused control shows a whole ring inside its window, unless it draws its own.
    static bool ringShown(QString* why) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return *why = QStringLiteral("no focus"), false;
        // Fields show their own frame, lists their current item.
        if (qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QAbstractItemView*>(focus))
            return true;
        FocusRing* ring = FocusRing::current();
        if (!ring || ring->target() != focus || !ring->isVisible())
            return *why = QStringLiteral("no ring on ") + nameOf(focus), false;
        const QRect target(focus->mapTo(focus->window(), QPoint(0, 0)), focus->size());
        const QRect window = focus->window()->rect();
        if (!ring->geometry().contains(target & window) || !window.contains(ring->geometry()))
            return *why = QStringLiteral("ring cut or off its control: ") + nameOf(focus), false;
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        InspectorSlots::registerFactory(QStringLiteral("Backgrounds"),
                                        [](ImagePaletteContext* ctx, QWidget* parent) {
                                            return static_cast<QWidget*>(new Backgrounds(ctx, parent));
                                        });
    }

    void init() {
        m_app = std::make_unique<AppContext>(nullptr, nullptr);
        m_app->setConfig(new Config(m_app.get()));
        m_app->setImageConfig(new ImageConfig(m_app.get()));
    }

    void cleanup() {
        TestPalettes::deleteAll();
        m_app.reset();
    }

    // Tab and Backtab reach every control of a palette and of its popovers in reading order,
    // with the image area's controls shown while they hold the focus, and a whole ring round
    // each stop. Space or Return on a focused button does what a click does.
    void tabReachesEveryControl_data() {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QStringList>("expected"); // the focused control after each key

        const QStringList stops = paletteStops(false);
        QTest::newRow("Tab round the palette")
            << Prepare() << Keys(stops.size() + 1, Qt::Key_Tab) << (stops + QStringList{stops[0]});
        QStringList back = stops;
        std::reverse(back.begin(), back.end());
        QTest::newRow("Backtab round the palette")
            << Prepare() << Keys(stops.size(), Qt::Key_Backtab) << back;
        // A row that comes later still takes its place in the column's order.
        const QStringList withRadius = paletteStops(true);
        QTest::newRow("inset radius row in its place")
            << Prepare([](ImagePaletteContext* ctx) { ctx->device()->setInset(20); })
            << Keys(withRadius.size(), Qt::Key_Tab) << withRadius;
        // Space opens the popover with its first item focused; Tab goes round its items; Esc
        // brings the focus back to the button it opened from.
        QTest::newRow("rectangle popover")
            << Prepare() << Keys{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space,
                                 Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Tab}
            << QStringList{"closeButton", "Pin",       "selectTool", "rectGlyph",  "rectStroke",
                           "rectFill",    "rectStroke", "rectGlyph", "circleGlyph"};
        QTest::newRow("ellipse popover, Return")
            << Prepare() << (Keys(5, Qt::Key_Tab) << Qt::Key_Return << Qt::Key_Tab << Qt::Key_Escape)
            << (stops.mid(0, 5) << "circleStroke" << "circleFill" << "circleGlyph");
        QTest::newRow("zoom menu, Return")
            << Prepare() << (Keys(14, Qt::Key_Tab) << Qt::Key_Return << Qt::Key_Escape)
            << (stops.mid(0, 14) << "QComboBoxListView" << "zoom");
        QTest::newRow("colour popover")
            << Prepare()
            << (Keys(10, Qt::Key_Tab) << Qt::Key_Return << Qt::Key_Tab << Qt::Key_Escape)
            << (stops.mid(0, 10) << "swatch0" << "swatch1" << "colorButton");
    }

    void tabReachesEveryControl() {
        QFETCH(Prepare, prepare);
        QFETCH(Keys, keys);
        QFETCH(QStringList, expected);
        CanvasPanel* window = open(prepare);
        QVERIFY(window);
        ImageView* view = root(window)->imageView();
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(!view->controlsShown()); // the pointer is elsewhere

        QStringList focused;
        for (int i = 0; i < keys.size() && i < expected.size(); ++i) {
            QWidget* target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClick(target, Qt::Key(keys[i]));
            QWidget* now = QApplication::focusWidget();
            focused << nameOf(now);
            if (focused.last() != expected[i]) break;
            QString why;
            QVERIFY2(ringShown(&why), qPrintable(why));
            const bool inControls =
                view->isAncestorOf(now) && !root(window)->inspectorColumn()->isAncestorOf(now);
            if (inControls) QVERIFY(view->controlsShown());
        }
        QCOMPARE(focused.join(u','), expected.mid(0, focused.size()).join(u','));
        QCOMPARE(focused.size(), expected.size());
    }

    // Crop mode worked from the keyboard: Tab to the crop button, Space, a drag, then Return
    // (or Esc) ends it and hands the focus back to the crop button, ring and all. A second
    // Return then works the crop button again; it never reaches the palette's Close button,
    // and the palette stays open with the cut. Started with a click, crop mode hands the focus
    // back to the canvas, where Return does nothing.
    void cropByKeyboardKeepsThePaletteOpen_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("endKey");
        QTest::addColumn<QString>("after"); // the focused control once crop mode ends
        QTest::newRow("Return confirms") << true << int(Qt::Key_Return) << "cropButton";
        QTest::newRow("Esc cancels") << true << int(Qt::Key_Escape) << "cropButton";
        QTest::newRow("started with a click") << false << int(Qt::Key_Return) << "ImageView";
    }

    void cropByKeyboardKeepsThePaletteOpen() {
        QFETCH(bool, byKeyboard);
        QFETCH(int, endKey);
        QFETCH(QString, after);
        QPointer<CanvasPanel> window = open();
        QVERIFY(window);
        ImagePaletteContext* ctx = root(window)->ctx();
        ImageView* view = root(window)->imageView();
        const QStringList stops = paletteStops(false);
        const qsizetype crop = stops.indexOf("cropButton");
        QWidget* cropButton = nullptr;
        if (byKeyboard) {
            for (qsizetype i = 0; i <= crop; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            cropButton = QApplication::focusWidget();
            QCOMPARE(nameOf(cropButton), QStringLiteral("cropButton"));
            QTest::keyClick(cropButton, Qt::Key_Space);
        } else {
            view->setControlsReachable(true);
            cropButton = view->findChild<QWidget*>("cropButton");
            QTest::mouseClick(cropButton, Qt::LeftButton);
            view->setControlsReachable(false);
        }
        QVERIFY(ctx->canvasManager()->isCropping());
        auto* mask = view->findChild<CroppingMask*>();
        QVERIFY(mask);
        QCOMPARE(QApplication::focusWidget(), mask);

        // A drag over the middle of the shot, which lies in the middle of the image area.
        const QPoint middle = mask->rect().center();
        QTest::mousePress(mask, Qt::LeftButton, {}, middle - QPoint(30, 20));
        QTest::mouseMove(mask, middle);
        QTest::mouseMove(mask, middle + QPoint(30, 20));
        QTest::mouseRelease(mask, Qt::LeftButton, {}, middle + QPoint(30, 20));
        QVERIFY(mask->state()->hasArea());
        const double before = ctx->device()->width();

        QTest::keyClick(mask, Qt::Key(endKey));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ctx->canvasManager()->isCropping());
        const double cut = ctx->device()->width();
        QCOMPARE(cut < before, endKey == Qt::Key_Return);
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(nameOf(focus), after);
        if (byKeyboard) {
            QString why;
            QVERIFY2(ringShown(&why), qPrintable(why));
        }

        // The second Return does what Return does on that control: crop mode again from the
        // crop button, nothing on the canvas.
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(window && window->isVisible() && !window->isClosed());
        QVERIFY(QApplication::focusWidget() != root(window)->findChild<QWidget*>("closeButton"));
        QCOMPARE(ctx->canvasManager()->isCropping(), byKeyboard);
        QCOMPARE(ctx->device()->width(), cut);
    }

    // A press in an empty part of a palette (the image area's margin, the column below the
    // inspector) makes it the active window, so the next Tab goes round its controls.
    void pressInTheMarginActivatesThePalette_data() {
        QTest::addColumn<bool>("inColumn");
        QTest::newRow("image area's margin") << false;
        QTest::newRow("below the inspector") << true;
    }

    void pressInTheMarginActivatesThePalette() {
        QFETCH(bool, inColumn);
        CanvasPanel* window = open();
        QVERIFY(window);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        ImagePalette* palette = root(window);
        QWidget* target = inColumn ? palette->inspectorColumn() : palette->imageView();
        const QPoint at = inColumn ? QPoint(100, target->height() - 10) : QPoint(5, 300);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(palette->isAncestorOf(QApplication::focusWidget()));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_palette_keyboard.moc"
