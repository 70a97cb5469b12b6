// The capture commands end to end on the harness's X server: the masks they show, what
// confirming and cancelling them hands to the palette opener, and the full-screen road.
#include "../common/CaptureTestWindows.h"

#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "capture/WindowSelectionMask.h"
#include "platform/ModelContainer.h"
#include "shared/Alert.h"
#include "shared/Panels.h"

#include "../common/X11WaitBudget.h"
#include "../common/XdoTool.h"
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>

namespace {
const QColor kRed(220, 30, 40);
const QColor kGreen(20, 200, 60);
const QColor kBlue(30, 60, 220);

struct Opened {
    std::shared_ptr<CaptureResult> result;
    QMap<quint32, std::shared_ptr<WindowCaptureResult>> windowResults;
    std::optional<CaptureDisplay> display;
};

QList<MyPanel*> openMasks() {
    QList<MyPanel*> masks;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<MyPanel*>(w);
            panel && !panel->isClosed() && panel->identifier() == kMaskIdentifier)
            masks.append(panel);
    return masks;
}

bool allPixels(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != color.rgb()) return false;
    return true;
}
} // namespace

class TestX11CaptureMasks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void areaMaskCapturesFramedPixels();
    void windowMaskCapturesWindowUnderPointer();
    void cancelOpensNothing_data();
    void cancelOpensNothing();
    void fullScreenOpensDisplay();
    void ownWindowInFrontIsTaken();
    void realInputThroughTheServer();
    void escOverAnAlertCancelsTheMaskFirst_data();
    void escOverAnAlertCancelsTheMaskFirst();

private:
    QTemporaryDir m_dir;
    AppContext* m_app = nullptr;
    TestWindows m_windows;
    QList<ShownWindow> m_shown; // red, then green partly over it
    QList<Opened> m_opened;
};

void TestX11CaptureMasks::initTestCase() {
    m_app = new AppContext(ModelContainer::open(m_dir.filePath("s.sqlite"), nullptr), nullptr);
    setPaletteOpenerForTesting([this](AppContext*, SelectionContext* ctx) {
        m_opened.append({ctx->result(), ctx->windowResults(), ctx->display()});
    });
    m_shown = m_windows.show({{"Red", kRed, {100, 100, 200, 150}, false},
                              {"Green", kGreen, {250, 180, 200, 150}, false}});
    QCOMPARE(m_shown.size(), 2);
}

void TestX11CaptureMasks::cleanup() {
    for (MyPanel* mask : openMasks())
        mask->close();
    QCoreApplication::processEvents();
    m_opened.clear();
    m_app->setIsSelecting(false);
}

void TestX11CaptureMasks::cleanupTestCase() {
    setPaletteOpenerForTesting({});
    m_windows.stop();
    delete m_app;
}

void TestX11CaptureMasks::areaMaskCapturesFramedPixels() {
    QCursor::setPos(640, 500);
    m_app->captureArea();
    m_app->captureArea(); // a second press before the mask is up is ignored
    QVERIFY(m_app->isSelecting());
    QTRY_COMPARE(openMasks().size(), 1);
    m_app->captureWindow(); // and so is the window command while a mask is open
    QTest::qWait(200);
    QCOMPARE(openMasks().size(), 1);

    MyPanel* panel = openMasks().first();
    QCOMPARE(panel->geometry(), QRect(0, 0, 1280, 800));
    auto* mask = qobject_cast<SelectionMask*>(panel->content());
    QVERIFY(mask);
    QVERIFY(QTest::qWaitForWindowExposed(panel, kWindowManagerBudget));

    // Drag (120, 110) to (180, 170) over the red client area, then nudge it by its
    // bottom-right knob, and confirm with Return.
    QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(120, 110));
    QTest::mouseMove(mask, QPoint(121, 111));
    QTest::mouseMove(mask, QPoint(150, 150));
    QTest::mouseMove(mask, QPoint(180, 170));
    QTest::mouseRelease(mask, Qt::LeftButton, {}, QPoint(180, 170));
    QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(180, 170));
    QTest::mouseMove(mask, QPoint(181, 171));
    QTest::mouseMove(mask, QPoint(185, 175));
    QTest::mouseMove(mask, QPoint(190, 180));
    QTest::mouseRelease(mask, Qt::LeftButton, {}, QPoint(190, 180));
    QCOMPARE(mask->model().context()->selection()->area(), QRectF(120, 110, 70, 70));
    QTest::keyClick(mask, Qt::Key_Return);
    QVERIFY(!m_app->isSelecting());

    QTRY_COMPARE(m_opened.size(), 1);
    const Opened& o = m_opened.first();
    QVERIFY(o.result && o.result->image);
    QCOMPARE(o.result->scaleFactor, 1.0f);
    QCOMPARE(o.result->image->size(), QSize(70, 70));
    QVERIFY(allPixels(*o.result->image, kRed));
    QVERIFY(o.display);
    QTRY_VERIFY(openMasks().isEmpty());
    // Once the palette has read it, the context lets go of the capture.
    QTRY_VERIFY(m_app->findChildren<SelectionContext*>().isEmpty());
}

void TestX11CaptureMasks::windowMaskCapturesWindowUnderPointer() {
    // Over the part of red that green covers: green is in front, so green is chosen.
    const QPoint overlap = m_shown[1].client.topLeft() + QPoint(20, 20);
    QCursor::setPos(overlap);
    m_app->captureWindow();
    QTRY_COMPARE(openMasks().size(), 1);
    MyPanel* panel = openMasks().first();
    auto* mask = qobject_cast<WindowSelectionMask*>(panel->content());
    QVERIFY(mask);
    QVERIFY(QTest::qWaitForWindowExposed(panel, kWindowManagerBudget));

    const std::optional<CaptureWindow> hovered = mask->windowUnderMouse();
    QVERIFY(hovered);
    QCOMPARE(hovered->windowID, m_shown[1].id);
    mask->updateHover();
    auto* ctx = panel->content()->findChild<SelectionContext*>();
    QVERIFY(ctx);
    QCOMPARE(ctx->selection()->area(), hovered->frame);

    // Moving off every window clears the highlight.
    QCursor::setPos(1200, 700);
    mask->updateHover();
    QCOMPARE(ctx->selection()->area(), QRectF(0, 0, 0, 0));

    QCursor::setPos(overlap);
    QTest::keyClick(mask, Qt::Key_Return);
    QVERIFY(!m_app->isSelecting());
    QTRY_COMPARE(m_opened.size(), 1);
    const Opened& o = m_opened.first();
    QCOMPARE(o.windowResults.size(), 1);
    QCOMPARE(o.windowResults.firstKey(), m_shown[1].id);
    QCOMPARE(std::static_pointer_cast<CaptureResult>(o.windowResults.first()), o.result);
    QCOMPARE(o.result->image->size(), hovered->nativeFrame.size());
    // The client area inside the frame is all green, and no mask or cursor is in it.
    const QRect client(m_shown[1].client.topLeft() - hovered->nativeFrame.topLeft(),
                       m_shown[1].client.size());
    QVERIFY(allPixels(o.result->image->copy(client), kGreen));
}

void TestX11CaptureMasks::cancelOpensNothing_data() {
    QTest::addColumn<bool>("windowRoad");
    QTest::newRow("area") << false;
    QTest::newRow("window") << true;
}

void TestX11CaptureMasks::cancelOpensNothing() {
    QFETCH(bool, windowRoad);
    QCursor::setPos(m_shown[0].client.center());
    windowRoad ? m_app->captureWindow() : m_app->captureArea();
    QTRY_COMPARE(openMasks().size(), 1);
    QWidget* mask = openMasks().first()->content();
    // The selection context and the pictures it froze go with the mask.
    QPointer<SelectionContext> context = mask->findChild<SelectionContext*>();
    QVERIFY(context);
    std::weak_ptr<CaptureResult> frozen =
        windowRoad ? context->backdrop() : context->fullScreenResult();
    QVERIFY(windowRoad || !frozen.expired());
    QTest::keyClick(mask, Qt::Key_Escape);
    QVERIFY(!m_app->isSelecting());
    QTRY_VERIFY(openMasks().isEmpty());
    QTRY_VERIFY(!context);
    QVERIFY(frozen.expired());
    QVERIFY(m_app->findChildren<SelectionContext*>().isEmpty());
    QTest::qWait(100);
    QVERIFY(m_opened.isEmpty());
}

void TestX11CaptureMasks::fullScreenOpensDisplay() {
    QCursor::setPos(640, 500);
    m_app->setIsSelecting(true); // a mask elsewhere does not hold the full-screen road back
    m_app->captureFullScreen();
    QTRY_COMPARE(m_opened.size(), 1);
    QVERIFY(m_app->isSelecting());
    const Opened& o = m_opened.first();
    QCOMPARE(o.result->image->size(), QSize(1280, 800));
    QCOMPARE(o.result->image->pixel(m_shown[0].client.topLeft() + QPoint(5, 5)), kRed.rgb());
    QVERIFY(openMasks().isEmpty());
}

// A palette of ours in front of another program's window is what the user points at: it is
// offered and captured like any window, and the mask itself never is.
void TestX11CaptureMasks::ownWindowInFrontIsTaken() {
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, kBlue);
    content->setPalette(palette);
    content->setFixedSize(160, 120);
    QPointer<CanvasPanel> ours = makeCanvasWindow(QStringLiteral("canvas test"), content);
    const auto close = qScopeGuard([&ours] {
        if (ours) ours->close();
    });
    ours->move(m_shown[1].client.topLeft() + QPoint(10, 10));
    presentWindow(ours);
    QVERIFY(QTest::qWaitForWindowExposed(ours, kWindowManagerBudget));
    QTRY_VERIFY(stackingOrder().value(0) == quint32(ours->winId()));
    QTest::qWait(100);

    QCursor::setPos(ours->geometry().center());
    m_app->captureWindow();
    QTRY_COMPARE(openMasks().size(), 1);
    MyPanel* panel = openMasks().first();
    auto* mask = qobject_cast<WindowSelectionMask*>(panel->content());
    QVERIFY(QTest::qWaitForWindowExposed(panel, kWindowManagerBudget));
    auto* ctx = panel->content()->findChild<SelectionContext*>();
    QVERIFY(ctx);
    for (const CaptureWindow& w : ctx->windows())
        QVERIFY(w.windowID != quint32(panel->winId()));
    const std::optional<CaptureWindow> hovered = mask->windowUnderMouse();
    QVERIFY(hovered);
    QCOMPARE(hovered->windowID, quint32(ours->winId()));

    QTest::keyClick(mask, Qt::Key_Return);
    QTRY_COMPARE(m_opened.size(), 1);
    const QImage& image = *m_opened.first().result->image;
    QCOMPARE(image.size(), hovered->nativeFrame.size());
    QVERIFY(allPixels(image.copy(image.rect().adjusted(2, 2, -2, -2)), kBlue));
}

// The same roads driven by the X server's own input (xdotool), so the keyboard grab, the
// pointer delivery and the double click of a panel outside the window manager are covered.
void TestX11CaptureMasks::realInputThroughTheServer() {
    QCursor::setPos(640, 500);
    m_app->captureArea();
    QTRY_COMPARE(openMasks().size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(openMasks().first(), kWindowManagerBudget));
    QTest::qWait(200);
    xdotool({"mousemove", "130",       "120",   "mousedown", "1",       "sleep",
             "0.1",       "mousemove", "131",   "121",       "sleep",   "0.1",
             "mousemove", "160",       "150",   "sleep",     "0.1",     "mousemove",
             "170",       "160",       "sleep", "0.1",       "mouseup", "1"},
            XdoWait::handlingEvents);
    QTRY_COMPARE(qobject_cast<SelectionMask*>(openMasks().first()->content())
                     ->model()
                     .context()
                     ->selection()
                     ->area(),
                 QRectF(130, 120, 40, 40));
    xdotool({"mousemove", "600", "600", "click", "--repeat", "2", "--delay", "80", "1"},
            XdoWait::handlingEvents);
    QTRY_COMPARE(m_opened.size(), 1);
    QVERIFY(!m_app->isSelecting());
    QCOMPARE(m_opened.first().result->image->size(), QSize(40, 40));
    QVERIFY(allPixels(*m_opened.first().result->image, kRed));

    // Esc reaches the window mask through the keyboard grab.
    m_app->captureWindow();
    QTRY_COMPARE(openMasks().size(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(openMasks().first(), kWindowManagerBudget));
    QTest::qWait(200);
    xdotool({"key", "Escape"}, XdoWait::handlingEvents);
    QTRY_VERIFY(!m_app->isSelecting());
    QTRY_VERIFY(openMasks().isEmpty());
    QCOMPARE(m_opened.size(), 1);
}

// A capture shortcut pressed while an alert is up: the mask covers the alert and has the
// keyboard, so the first Esc cancels the mask, and the alert is still there to be answered.
void TestX11CaptureMasks::escOverAnAlertCancelsTheMaskFirst_data() {
    QTest::addColumn<bool>("windowRoad");
    QTest::newRow("area") << false;
    QTest::newRow("window") << true;
}

void TestX11CaptureMasks::escOverAnAlertCancelsTheMaskFirst() {
    QFETCH(bool, windowRoad);
    // Whatever fails, the alert goes away, so the test never hangs in its modal loop.
    QTimer::singleShot(30000, this, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowActive(box, kWindowManagerBudget));
        QCursor::setPos(m_shown[0].client.center());
        windowRoad ? m_app->captureWindow() : m_app->captureArea();
        QTRY_COMPARE(openMasks().size(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(openMasks().first(), kWindowManagerBudget));
        QTest::qWait(200);
        xdotool({"key", "Escape"}, XdoWait::handlingEvents);
        QTRY_VERIFY(openMasks().isEmpty());
        QVERIFY(!m_app->isSelecting());
        QTest::qWait(100);
        QVERIFY(box->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), box);
        // The alert has the keys again: the next Esc answers it.
        QTRY_COMPARE(QApplication::activeWindow(), box);
        checked = true;
        xdotool({"key", "Escape"}, XdoWait::handlingEvents);
    });
    showAlert(QStringLiteral("Could not save the image"), QStringLiteral("Try again"));
    QVERIFY(checked);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_opened.isEmpty());
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    TestX11CaptureMasks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture_masks.moc"
