// Display, window and cursor capture and the window list, against windows of known colours
// shown by a child process on the harness's Xvfb with openbox.
#include "../common/CaptureTestWindows.h"

#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "capture/Capture.h"
#include "capture/SelectionContext.h"
#include "platform/ModelContainer.h"
#include "shared/Config.h"

#include <QApplication>
#include <QTemporaryDir>
#include "../common/ServerEvents.h"
#include "../common/X11WaitBudget.h"

namespace {
const QColor kRed(220, 30, 40);
const QColor kGreen(20, 200, 60);
const QColor kBlue(30, 60, 230);
const QColor kCursorBlue(0, 0, 255); // the red window's cursor

QRgb rgb(const QColor& c) {
    return c.rgb();
}
} // namespace

class TestX11Capture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_windows.stop(); }
    void windowListFrontToBack();
    void displayCaptureHoldsExactPixels();
    void cursorOnlyWhenAsked();
    void windowCaptureHoldsItsPixels();
    void preparations();

private:
    const CaptureWindow* find(const QList<CaptureWindow>& list, quint32 id) const {
        for (const CaptureWindow& w : list)
            if (w.windowID == id) return &w;
        return nullptr;
    }

    TestWindows m_windows;
    QList<ShownWindow> m_shown; // red, green (over red), "Desktop"
};

void TestX11Capture::initTestCase() {
    m_shown = m_windows.show({{"Red", kRed, {100, 100, 200, 150}, true},
                              {"Green", kGreen, {250, 180, 200, 150}, false},
                              {"Desktop", kBlue, {700, 100, 120, 100}, false}});
    QCOMPARE(m_shown.size(), 3);
    QCursor::setPos(900, 600); // away from every test window
}

void TestX11Capture::windowListFrontToBack() {
    const QList<CaptureDisplay> displays = currentDisplays();
    QCOMPARE(displays.size(), 1);
    QCOMPARE(displays.first().nativeGeometry, QRect(0, 0, 1280, 800));

    const ShareableContent content = fetchShareableContent(displays);
    const CaptureWindow* red = find(content.windows, m_shown[0].id);
    const CaptureWindow* green = find(content.windows, m_shown[1].id);
    const CaptureWindow* desktop = find(content.windows, m_shown[2].id);
    QVERIFY(red && green && desktop);
    QVERIFY(content.windows.indexOf(*desktop) < content.windows.indexOf(*green));
    QVERIFY(content.windows.indexOf(*green) < content.windows.indexOf(*red));
    QCOMPARE(red->title, QStringLiteral("Red"));
    QVERIFY(red->pid > 0 && red->pid != QCoreApplication::applicationPid());
    QVERIFY(!red->owner.isEmpty());
    // openbox frames its clients: the frame holds the client area plus a title bar.
    QVERIFY(red->nativeFrame.contains(m_shown[0].client));
    QVERIFY(red->nativeFrame.height() > m_shown[0].client.height());
    QCOMPARE(red->frame, QRectF(red->nativeFrame));

    QVERIFY(isSelectableWindow(*red));
    QVERIFY(!isSelectableWindow(*desktop));

    const QList<Window> list = Window::onScreenWindows();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Window& w) { return w.windowNumber == m_shown[1].id; });
    QVERIFY(it != list.end());
    QCOMPARE(it->title, QStringLiteral("Green"));
    QVERIFY(it->text().startsWith(it->applicationName + " - Green - "));
    QVERIFY(it->text().endsWith('\n'));
}

void TestX11Capture::displayCaptureHoldsExactPixels() {
    const CaptureDisplay display = currentDisplays().first();
    const auto result = captureDisplay(display);
    QVERIFY(result->image);
    QCOMPARE(result->image->size(), QSize(1280, 800));
    QCOMPARE(result->scaleFactor, 1.0f);
    const QRect red = m_shown[0].client, green = m_shown[1].client;
    // Generous room for openbox's title bar and border around the green client.
    const QRect greenFrame = green.adjusted(-10, -40, 10, 10);
    // Every pixel of the red area that green does not cover is exactly red.
    const QImage& image = *result->image;
    for (int y = red.top(); y <= red.bottom(); y += 7)
        for (int x = red.left(); x <= red.right(); x += 7)
            if (!greenFrame.contains(x, y)) QCOMPARE(image.pixel(x, y), rgb(kRed));
    QCOMPARE(image.pixel(green.center()), rgb(kGreen));
    QCOMPARE(image.pixel(green.bottomRight()), rgb(kGreen));
}

void TestX11Capture::cursorOnlyWhenAsked() {
    const CaptureDisplay display = currentDisplays().first();
    const QPoint inside = m_shown[0].client.topLeft() + QPoint(40, 40);
    QCursor::setPos(inside);
    ServerEvents::roundTrip(); // the pointer, and the cursor it shows, moved
    auto withCursor = captureDisplay(display, [](StreamConfiguration& c) { c.showsCursor = true; });
    auto without = captureDisplay(display);
    QCursor::setPos(900, 600);
    // The red window's cursor is a 16-pixel blue square with its hot spot at the top left.
    QCOMPARE(withCursor->image->pixel(inside + QPoint(3, 3)), rgb(kCursorBlue));
    QCOMPARE(without->image->pixel(inside + QPoint(3, 3)), rgb(kRed));
}

void TestX11Capture::windowCaptureHoldsItsPixels() {
    const CaptureDisplay display = currentDisplays().first();
    const ShareableContent content = fetchShareableContent({display});
    const CaptureWindow* red = find(content.windows, m_shown[0].id);
    QVERIFY(red);
    QCursor::setPos(m_shown[0].client.topLeft() + QPoint(40, 40));
    ServerEvents::roundTrip();

    const auto backdrop = captureDisplay(display);
    const auto fresh = captureWindowImage(*red, display);
    const auto cut = captureWindowImage(*red, display, backdrop);
    QCursor::setPos(900, 600);
    QCOMPARE(fresh->window.windowID, red->windowID);
    QCOMPARE(fresh->image->size(), red->nativeFrame.size());
    // Without a compositor the visible part is what the screen shows: the green window
    // covers part of the red one, and the cursor is never drawn.
    const QPoint clientOffset = m_shown[0].client.topLeft() - red->nativeFrame.topLeft();
    QCOMPARE(fresh->image->pixel(clientOffset + QPoint(42, 42)), rgb(kRed));
    QCOMPARE(fresh->image->pixel(clientOffset + QPoint(190, 140)), rgb(kGreen));
    QCOMPARE(cut->image->convertToFormat(QImage::Format_RGB32),
             fresh->image->convertToFormat(QImage::Format_RGB32));
}

void TestX11Capture::preparations() {
    QTemporaryDir dir;
    QString error;
    auto store = ModelContainer::open(dir.filePath("store.sqlite"), &error);
    QVERIFY2(store, qPrintable(error));
    AppContext app(std::move(store), nullptr);
    Config* config = fetchOrCreateConfig(app.sharedModelContainer(), &app);
    config->setCaptureCursor(true);
    app.setConfig(config);

    QCursor::setPos(m_shown[0].client.topLeft() + QPoint(40, 40));
    ServerEvents::roundTrip();
    SelectionContext area(&app);
    bool done = false;
    area.prepareAreaSelection([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(area.screen(), QGuiApplication::primaryScreen());
    QVERIFY(area.display() && area.mainDisplay());
    QVERIFY(area.fullScreenResult() && area.fullScreenResult()->image);
    QCOMPARE(area.fullScreenResult()->image->pixel(m_shown[0].client.topLeft() + QPoint(43, 43)),
             rgb(kCursorBlue));
    QVERIFY(!area.result());
    QVERIFY(area.windows().isEmpty());

    SelectionContext window(&app);
    done = false;
    window.prepareWindowSelection([&] { done = true; });
    QTRY_VERIFY(done);
    QCursor::setPos(900, 600);
    QVERIFY(window.display());
    QVERIFY(!window.fullScreenResult());
    QVERIFY(find(window.windows(), m_shown[0].id));
    QVERIFY(!find(window.windows(), m_shown[2].id)); // titled "Desktop"
    // No compositor on the harness: the window road keeps a cursor-free picture to show.
    QVERIFY(window.backdrop() && window.backdrop()->image);
    QCOMPARE(window.backdrop()->image->pixel(m_shown[0].client.topLeft() + QPoint(43, 43)),
             rgb(kRed));
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    TestX11Capture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture.moc"
