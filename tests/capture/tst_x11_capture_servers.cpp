// Captures on X servers unlike the usual test server, one per CTest entry (see CMakeLists.txt):
// without RandR, at fractional scale factors where a display is not a whole number of points
// (Xft.dpi 120 on 1366 x 768, QT_SCALE_FACTOR=1.3), and with two monitors side by side. The
// root window shows a picture in which every pixel tells its own place, so a capture is
// checked pixel by pixel against the server's: its size, and that each pixel is the screen's.
//
// The entry's environment says what the server is to be before Qt reads it:
// TESSARIN_TEST_XFT_DPI sets Xft.dpi on the root window, TESSARIN_TEST_MONITORS=2 splits the
// root into two RandR monitors, left and right (with xrandr).
#include "../common/CaptureTestWindows.h"
#include "../common/ChildApp.h"

#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "platform/ModelContainer.h"

#include "../common/X11WaitBudget.h"
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/xcb.h>

namespace {

template <class T> struct Freed {
    T* p;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p; }
};

// The root picture: red and green are a pixel's column and row below 256, blue holds the rest.
QRgb placeColour(int x, int y) {
    return qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0xf) | (((y >> 8) & 0xf) << 4));
}
QPoint placeOf(QRgb colour) {
    const int b = qBlue(colour);
    return {qRed(colour) | ((b & 0xf) << 8), qGreen(colour) | ((b >> 4) << 8)};
}

// Puts the place picture on the root window as its background.
void paintRootPicture(xcb_connection_t* c, xcb_screen_t* screen) {
    const QSize size(screen->width_in_pixels, screen->height_in_pixels);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(size.width()),
                      uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Strips well within the largest request a server takes without BIG-REQUESTS.
    const int rows = std::max(1, 65536 / size.width());
    std::vector<uint32_t> strip(size_t(size.width()) * rows);
    for (int top = 0; top < size.height(); top += rows) {
        const int count = std::min(rows, size.height() - top);
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < size.width(); ++x)
                strip[size_t(y) * size.width() + x] = placeColour(x, top + y) & 0xffffff;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(size.width()),
                      uint16_t(count), 0, int16_t(top), 0, screen->root_depth,
                      uint32_t(size.width() * count * 4),
                      reinterpret_cast<const uint8_t*>(strip.data()));
    }
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
}

// Makes the server what the entry asks for, before Qt reads its screens and resources.
bool prepareServer() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QByteArray dpi = qgetenv("TESSARIN_TEST_XFT_DPI");
    if (!dpi.isEmpty()) {
        const QByteArray resources = "Xft.dpi:\t" + dpi + '\n';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.constData());
    }
    if (qgetenv("TESSARIN_TEST_MONITORS") == "2") {
        // The left monitor takes over the server's one output (whose own monitor would be a
        // third screen over both); the right one shows none.
        const int half = screen->width_in_pixels / 2;
        const int height = screen->height_in_pixels;
        for (const QByteArray& monitor : {QByteArray("LEFT %1/300x%2/200+0+0 screen"),
                                          QByteArray("RIGHT %1/300x%2/200+%1+0 none")}) {
            const QByteArray command =
                "xrandr --setmonitor " +
                QString::fromLatin1(monitor).arg(half).arg(height).toLatin1();
            if (std::system(command.constData()) != 0) return false;
        }
    }
    paintRootPicture(c, screen);
    // A round trip, so all of it is done before Qt connects.
    Freed<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
    xcb_disconnect(c);
    return true;
}

// The X server's own area of a top-level window: the window manager's frame that holds it.
QRect frameOnServer(quint32 client) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    xcb_window_t window = client;
    for (;;) {
        Freed<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
        if (!tree) return {};
        if (tree->parent == tree->root) break;
        window = tree->parent;
    }
    Freed<xcb_get_geometry_reply_t> g{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    if (!g) return {};
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

// What the server shows of the root window's `area` now, read by the test on its own.
QImage screenOnServer(const QRect& area) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    Freed<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr)};
    if (!reply) return {};
    QImage image(xcb_get_image_data(reply.p), area.width(), area.height(), QImage::Format_RGB32);
    return image.copy();
}

// Where the window of `widget` lies on the server, in X pixels.
QRect windowOnServer(QWidget* widget) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    const xcb_window_t id = xcb_window_t(widget->winId());
    Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)};
    Freed<xcb_translate_coordinates_reply_t> t{xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, x->root(), 0, 0), nullptr)};
    if (!g || !t) return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

// The first pixel of `image` that is not the root picture's pixel at `origin` plus its own
// place, or nothing when every pixel is.
std::optional<QPoint> firstForeignPixel(const QImage& image, QPoint origin) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) !=
                (placeColour(origin.x() + x, origin.y() + y) & 0xffffff))
                return QPoint(x, y);
    return std::nullopt;
}

QString describe(const QImage& image, std::optional<QPoint> at, QPoint origin) {
    if (!at) return {};
    return QStringLiteral("pixel (%1, %2) shows the screen's (%3, %4), not (%5, %6)")
        .arg(at->x())
        .arg(at->y())
        .arg(placeOf(image.pixel(*at)).x())
        .arg(placeOf(image.pixel(*at)).y())
        .arg(origin.x() + at->x())
        .arg(origin.y() + at->y());
}

} // namespace

class TestX11CaptureServers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displaysAreTheServersMonitors();
    void displayCaptureHoldsEveryPixel();
    void areaCaptureHoldsThePixelsOfItsArea();
    void windowCaptureHoldsTheWholeFrame();
    void cleanupTestCase() { m_windows.stop(); }

private:
    TestWindows m_windows;
};

// The monitors the entry made, in X pixels: the whole root, or its two halves.
static QList<QRect> expectedMonitors() {
    X11Connection* x = X11Connection::instance();
    const QSize root(x->screen()->width_in_pixels, x->screen()->height_in_pixels);
    if (qgetenv("TESSARIN_TEST_MONITORS") != "2") return {QRect(QPoint(0, 0), root)};
    const int half = root.width() / 2;
    return {QRect(0, 0, half, root.height()), QRect(half, 0, half, root.height())};
}

void TestX11CaptureServers::displaysAreTheServersMonitors() {
    const QList<CaptureDisplay> displays = currentDisplays();
    QList<QRect> native;
    for (const CaptureDisplay& d : displays) {
        native << d.nativeGeometry;
        QCOMPARE(d.scale, QGuiApplication::primaryScreen()->devicePixelRatio());
    }
    QCOMPARE(native, expectedMonitors());
}

void TestX11CaptureServers::displayCaptureHoldsEveryPixel() {
    for (const CaptureDisplay& display : currentDisplays()) {
        const auto shot = captureDisplay(display);
        QVERIFY(shot->image);
        QCOMPARE(shot->image->size(), display.nativeGeometry.size());
        QCOMPARE(shot->scaleFactor, float(display.scale));
        const QPoint origin = display.nativeGeometry.topLeft();
        const auto foreign = firstForeignPixel(*shot->image, origin);
        QVERIFY2(!foreign, qPrintable(describe(*shot->image, foreign, origin)));
    }
}

// The mask lies exactly over its monitor, and the area dragged on it gives the screen's own
// pixels under it.
void TestX11CaptureServers::areaCaptureHoldsThePixelsOfItsArea() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        std::shared_ptr<CaptureResult> opened;
        setPaletteOpenerForTesting(
            [&](AppContext*, SelectionContext* ctx) { opened = ctx->result(); });
        QCursor::setPos(screens[i]->geometry().center());
        app.captureArea();
        QWidget* found = nullptr;
        QTRY_VERIFY((found = findWindowByIdentifier(kMaskIdentifier)));
        auto* panel = qobject_cast<MyPanel*>(found);
        QVERIFY(QTest::qWaitForWindowExposed(panel, kWindowManagerBudget));
        QTRY_COMPARE(windowOnServer(panel), expectedMonitors().at(i));
        auto* mask = qobject_cast<SelectionMask*>(panel->content());
        QVERIFY(mask);

        // 101 x 77 points from (37, 23) of the mask: at a fractional factor neither side nor
        // corner falls on a whole pixel.
        QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(37, 23));
        QTest::mouseMove(mask, QPoint(38, 24));
        QTest::mouseMove(mask, QPoint(90, 70));
        QTest::mouseMove(mask, QPoint(138, 100));
        QTest::mouseRelease(mask, Qt::LeftButton, {}, QPoint(138, 100));
        const QSize pixels = mask->model().capturedPixelSize();
        QTest::keyClick(mask, Qt::Key_Return);
        QTRY_VERIFY(opened);
        setPaletteOpenerForTesting({});
        QTRY_VERIFY(!findWindowByIdentifier(kMaskIdentifier));

        const double scale = screens[i]->devicePixelRatio();
        QCOMPARE(opened->scaleFactor, float(scale));
        QVERIFY(opened->image);
        const QImage& image = *opened->image;
        QCOMPARE(image.size(), pixels);
        // Every pixel the area touches, and no more than one beyond it on a side.
        QVERIFY2(image.width() >= int(101 * scale) && image.width() <= int(101 * scale) + 2,
                 qPrintable(QString::number(image.width())));
        QVERIFY2(image.height() >= int(77 * scale) && image.height() <= int(77 * scale) + 2,
                 qPrintable(QString::number(image.height())));
        const QPoint origin = placeOf(image.pixel(0, 0));
        const QRect monitor = expectedMonitors().at(i);
        QVERIFY(qAbs(origin.x() - (monitor.x() + 37 * scale)) <= 1);
        QVERIFY(qAbs(origin.y() - (monitor.y() + 23 * scale)) <= 1);
        const auto foreign = firstForeignPixel(image, origin);
        QVERIFY2(!foreign, qPrintable(describe(image, foreign, origin)));
    }
}

// A window's capture is its whole frame as the server has it, each pixel the screen's.
void TestX11CaptureServers::windowCaptureHoldsTheWholeFrame() {
    // 303 x 226 with the frame: an odd size, not a whole number of points at these factors.
    const QList<ShownWindow> shown =
        m_windows.show({{QStringLiteral("Odd"), QColor(20, 140, 90), {211, 157, 297, 203}}});
    QCOMPARE(shown.size(), 1);
    const QList<CaptureDisplay> displays = currentDisplays();
    const ShareableContent content = fetchShareableContent(displays);
    const auto window =
        std::find_if(content.windows.begin(), content.windows.end(),
                     [&](const CaptureWindow& w) { return w.windowID == shown[0].id; });
    QVERIFY(window != content.windows.end());
    const QRect frame = frameOnServer(shown[0].id);
    QVERIFY(!frame.isEmpty());
    QCOMPARE(window->nativeFrame, frame);

    const auto captured = captureWindowImage(*window, displays.first());
    QVERIFY(captured->image);
    QCOMPARE(captured->image->size(), frame.size());
    const QImage screen = screenOnServer(frame);
    QCOMPARE(screen.size(), frame.size());
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if ((captured->image->pixel(x, y) & 0xffffff) != (screen.pixel(x, y) & 0xffffff))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    // Listing the test functions needs no server.
    const bool listing = std::any_of(argv, argv + argc,
                                     [](const char* arg) { return qstrcmp(arg, "-functions") == 0; });
    if (!listing && !prepareServer()) {
        std::fprintf(stderr, "the X server could not be prepared\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestX11CaptureServers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture_servers.moc"
