// Window capture where a compositing manager runs: the test plays the compositor itself
// (owns _NET_WM_CM_S0 and redirects every top-level window) before its windows appear, so a
// window covered by another still has all of its own pixels. A window of a visual whose
// pixels index a colour map is refused, and the refusal names the visual's class.
#include "../common/CaptureTestWindows.h"
#include "../common/XcbReply.h"

#include "capture/Capture.h"
#include "capture/SelectionContext.h"

#include "../common/X11WaitBudget.h"
#include <QApplication>
#include <xcb/composite.h>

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
    void directColorWindowIsRefusedByItsClass();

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

// The app refuses to start where the root's visual is not TrueColor, but a window of another
// visual on a TrueColor root still meets the capture: a 24-bit DirectColor one, which Xvfb
// offers beside its TrueColor ones, shown without a frame so that it is the top-level window
// the compositor keeps.
void TestX11CaptureComposite::directColorWindowIsRefusedByItsClass() {
    X11Connection* x = X11Connection::instance();
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_colormap_t colormap = XCB_NONE;
    {
        auto lock = x->lock();
        xcb_connection_t* c = x->connection();
        xcb_visualid_t visual = XCB_NONE;
        for (auto d = xcb_screen_allowed_depths_iterator(x->screen()); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR)
                    visual = v.data->visual_id;
        QVERIFY2(visual != XCB_NONE, "the server offers no 24-bit DirectColor visual");
        colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, x->root(), visual);
        window = xcb_generate_id(c);
        const uint32_t values[] = {0, 1, colormap};
        const XcbReply<xcb_generic_error_t> made(xcb_request_check(
            c,
            xcb_create_window_checked(
                c, 24, window, x->root(), 400, 300, 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                visual, XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values)));
        QVERIFY(!made);
        xcb_map_window(c, window);
        const XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    const auto destroy = qScopeGuard([&] {
        auto lock = x->lock();
        xcb_destroy_window(x->connection(), window);
        xcb_free_colormap(x->connection(), colormap);
        xcb_flush(x->connection());
    });
    QString error;
    const QImage image = grabWindowPixels(window, QRect(400, 300, 120, 80), &error);
    QVERIFY(image.isNull());
    QVERIFY2(error.contains(QStringLiteral("DirectColor")) &&
                 !error.contains(QStringLiteral("depth")),
             qPrintable(error));
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    TestX11CaptureComposite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture_composite.moc"
