// Window capture where a compositing manager runs: the test plays the compositor itself
// (owns _NET_WM_CM_S0 and redirects every top-level window) before its windows appear, so a
// window covered by another still has all of its own pixels.
#include "../common/CaptureTestWindows.h"

#include "capture/Capture.h"
#include "capture/SelectionContext.h"

#include <QApplication>
#include <xcb/composite.h>
#include "../common/X11WaitBudget.h"

namespace {
const QColor kRed(220, 30, 40);
const QColor kGreen(20, 200, 60);
} // namespace

class TestX11CaptureComposite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_windows.stop(); }
    void coveredWindowKeepsItsPixels();

private:
    TestWindows m_windows;
    QList<ShownWindow> m_shown;
};

void TestX11CaptureComposite::initTestCase() {
    QVERIFY(!compositorRunning());
    X11Connection* x = X11Connection::instance();
    QVERIFY(x && x->hasComposite());
    {
        auto lock = x->lock();
        xcb_connection_t* c = x->connection();
        const xcb_window_t owner = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, x->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, owner, x->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_composite_redirect_subwindows(c, x->root(), XCB_COMPOSITE_REDIRECT_MANUAL);
        xcb_flush(c);
    }
    QVERIFY(compositorRunning());
    m_shown = m_windows.show({{"Red", kRed, {100, 100, 200, 150}, false},
                              {"Green", kGreen, {150, 130, 200, 150}, false}});
    QCOMPARE(m_shown.size(), 2);
}

void TestX11CaptureComposite::coveredWindowKeepsItsPixels() {
    const CaptureDisplay display = currentDisplays().first();
    const ShareableContent content = fetchShareableContent({display});
    const auto red =
        std::find_if(content.windows.begin(), content.windows.end(),
                     [&](const CaptureWindow& w) { return w.windowID == m_shown[0].id; });
    QVERIFY(red != content.windows.end());
    const auto result = captureWindowImage(*red, display);
    QCOMPARE(result->image->size(), red->nativeFrame.size());
    const QRect client(m_shown[0].client.topLeft() - red->nativeFrame.topLeft(),
                       m_shown[0].client.size());
    const QImage pixels = result->image->copy(client);
    // Green lies over most of red on the screen; red's own pixels are red throughout.
    for (int y = 0; y < pixels.height(); y += 4)
        for (int x = 0; x < pixels.width(); x += 4)
            QCOMPARE(pixels.pixel(x, y), kRed.rgb());
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    TestX11CaptureComposite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture_composite.moc"
