// Captures on X servers unlike the usual test server, one per CTest entry (see CMakeLists.txt):
// without RandR, at fractional scale factors where a display is not a whole number of points
// (Xft.dpi 120 on 1366 x 768, QT_SCALE_FACTOR=1.3), with two monitors side by side, at
// depths 16 and 30, and without the Shape extension. The root window shows a picture in which no
// two nearby pixels are alike (at depth 24 every pixel tells its own place), so a capture is
// checked pixel by pixel against what the server's own GetImage gives, turned into colours by the
// test itself: its size, and that each pixel is the screen's.
//
// The entry's environment says what the server is to be before Qt reads it:
// TESSARIN_TEST_XFT_DPI sets Xft.dpi on the root window, TESSARIN_TEST_MONITORS=2 splits the
// root into two RandR monitors, left and right (with xrandr), =2accented names the right
// one with a letter outside ASCII, and TESSARIN_TEST_WITHOUT_SHAPE=1 says the test is told the
// server has no Shape.
#include "../common/CaptureTestWindows.h"
#include "../common/ChildApp.h"

#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "platform/ApplicationX11.h"
#include "platform/ModelContainer.h"

#include "../common/TestServer.h"
#include "../common/WindowOnServer.h"
#include "../common/X11WaitBudget.h"
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <map>

#include <xcb/xcb.h>

namespace {

// The root picture: red and green are a pixel's column and row below 256, blue holds the rest.
QRgb placeColour(int x, int y) {
    return qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0xf) | (((y >> 8) & 0xf) << 4));
}

// The root picture's pixel at (x, y) as the server stores it at `depth`: at depth 24 the
// place colour; at other depths a mix of the place that fills every bit of the pixel, since a
// 16-bit pixel cannot hold its place and a 30-bit one would leave bits unused.
uint32_t rootPixel(int x, int y, uint8_t depth) {
    if (depth == 24) return placeColour(x, y) & 0xffffff;
    uint32_t h = uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h & ((1u << depth) - 1);
}

// The bytes a Z-pixmap line of `width` pixels takes at `depth` on this server.
int bytesPerLine(xcb_connection_t* c, uint8_t depth, int width) {
    for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            return (width * f.data->bits_per_pixel + f.data->scanline_pad - 1) /
                   f.data->scanline_pad * f.data->scanline_pad / 8;
    return 0;
}

// Puts the root picture on the root window as its background.
void paintRootPicture(xcb_connection_t* c, xcb_screen_t* screen) {
    const QSize size(screen->width_in_pixels, screen->height_in_pixels);
    const uint8_t depth = screen->root_depth;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, screen->root, uint16_t(size.width()),
                      uint16_t(size.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const int line = bytesPerLine(c, depth, size.width());
    const int bytes = depth == 16 ? 2 : 4; // the test servers' bits per pixel, little-endian
    // Strips well within the largest request a server takes without BIG-REQUESTS.
    const int rows = std::max(1, 262144 / line);
    std::vector<uint8_t> strip(size_t(line) * rows);
    for (int top = 0; top < size.height(); top += rows) {
        const int count = std::min(rows, size.height() - top);
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < size.width(); ++x) {
                const uint32_t pixel = rootPixel(x, top + y, depth);
                std::memcpy(&strip[size_t(y) * line + size_t(x) * bytes], &pixel, bytes);
            }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(size.width()),
                      uint16_t(count), 0, int16_t(top), 0, depth, uint32_t(line * count),
                      strip.data());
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
    setXftDpiFromEnvironment(c, screen);
    if (!splitMonitorsFromEnvironment(screen)) {
        xcb_disconnect(c);
        return false;
    }
    paintRootPicture(c, screen);
    // A round trip, so all of it is done before Qt connects.
    XcbReply<xcb_get_input_focus_reply_t> sync{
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
        XcbReply<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
        if (!tree) return {};
        if (tree->parent == tree->root) break;
        window = tree->parent;
    }
    XcbReply<xcb_get_geometry_reply_t> g{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
    if (!g) return {};
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

// What the server shows of the root window's `area` now, read by the test on its own and
// turned into colours by Qt's own conversions of the formats the test servers have: 5-6-5
// (each channel's high bits repeated into its low ones), 10-10-10 (each channel's top 8 bits)
// and 8-8-8. Null on any other server.
QImage screenOnServer(const QRect& area) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    XcbReply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr)};
    if (!reply || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return {};
    const std::map<uint8_t, QImage::Format> formats = {
        {16, QImage::Format_RGB16}, {24, QImage::Format_RGB32}, {30, QImage::Format_RGB30}};
    const auto format = formats.find(reply->depth);
    if (format == formats.end()) return {};
    const int line = bytesPerLine(c, reply->depth, area.width());
    if (xcb_get_image_data_length(reply.get()) < line * area.height()) return {};
    const QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), line,
                       format->second);
    // RGB32 leaves the unused top byte as the server sent it.
    QImage colours = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(colours.scanLine(y));
        for (int i = 0; i < colours.width(); ++i)
            pixels[i] |= 0xff000000u;
    }
    return colours;
}

// The whole root window as the server shows it now.
QImage wholeScreenOnServer() {
    const xcb_screen_t* screen = X11Connection::instance()->screen();
    return screenOnServer(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
}

// The first pixel of `image` that is not the opaque pixel of `screen` at `origin` plus its own
// place, or nothing when every pixel is.
std::optional<QPoint> firstForeignPixel(const QImage& image, const QImage& screen, QPoint origin) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != screen.pixel(origin.x() + x, origin.y() + y))
                return QPoint(x, y);
    return std::nullopt;
}

QString describe(const QImage& image, const QImage& screen, std::optional<QPoint> at,
                 QPoint origin) {
    if (!at) return {};
    const QPoint place = origin + *at;
    return QStringLiteral("pixel (%1, %2) is %3, the screen's (%4, %5) is %6")
        .arg(at->x())
        .arg(at->y())
        .arg(image.pixel(*at), 8, 16, QLatin1Char('0'))
        .arg(place.x())
        .arg(place.y())
        .arg(screen.pixel(place), 8, 16, QLatin1Char('0'));
}

} // namespace

class TestX11CaptureServers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shapeIsAsAsked();
    void displaysAreTheServersMonitors();
    void displayCaptureHoldsEveryPixel();
    void areaCaptureHoldsThePixelsOfItsArea();
    void windowCaptureHoldsTheWholeFrame();
    void maskPlacedRightAfterAnotherLiesOnItsMonitor_data();
    void maskPlacedRightAfterAnotherLiesOnItsMonitor();
    void cleanupTestCase() { m_windows.stop(); }

private:
    TestWindows m_windows;
};

// Qt's connection and the capture layer's are told of Shape as the entry asks: a server
// without it really is one to the app.
void TestX11CaptureServers::shapeIsAsAsked() {
    QCOMPARE(shapePresent(applicationX11()->connection()), !shapeAbsenceAsked());
    QCOMPARE(shapePresent(X11Connection::instance()->connection()), !shapeAbsenceAsked());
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
    const QImage screen = wholeScreenOnServer();
    QVERIFY(!screen.isNull());
    for (const CaptureDisplay& display : currentDisplays()) {
        const auto shot = captureDisplay(display);
        QVERIFY(shot->image);
        QCOMPARE(shot->image->size(), display.nativeGeometry.size());
        QCOMPARE(shot->scaleFactor, float(display.scale));
        const QPoint origin = display.nativeGeometry.topLeft();
        const auto foreign = firstForeignPixel(*shot->image, screen, origin);
        QVERIFY2(!foreign, qPrintable(describe(*shot->image, screen, foreign, origin)));
    }
}

// The mask lies exactly over its monitor and shows the screen as it was inside the area
// dragged on it, and the area gives the screen's own pixels under it.
void TestX11CaptureServers::areaCaptureHoldsThePixelsOfItsArea() {
    const QImage screen = wholeScreenOnServer();
    QVERIFY(!screen.isNull());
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
        const double scale = screens[i]->devicePixelRatio();
        const QRect monitor = expectedMonitors().at(i);
        // The middle of the area, away from its edges and handles: the frozen picture as it is.
        const QRect inside = QRectF(QPointF(60, 40) * scale, QSizeF(50, 35) * scale)
                                 .toAlignedRect()
                                 .translated(monitor.topLeft());
        QTRY_VERIFY2(screenOnServer(inside) == screen.copy(inside),
                     "the mask does not show the screen inside the area");
        const QSize pixels = mask->model().capturedPixelSize();
        QTest::keyClick(mask, Qt::Key_Return);
        QTRY_VERIFY(opened);
        setPaletteOpenerForTesting({});
        QTRY_VERIFY(!findWindowByIdentifier(kMaskIdentifier));

        QCOMPARE(opened->scaleFactor, float(scale));
        QVERIFY(opened->image);
        const QImage& image = *opened->image;
        QCOMPARE(image.size(), pixels);
        // Every pixel the area touches, and no more than one beyond it on a side.
        QVERIFY2(image.width() >= int(101 * scale) && image.width() <= int(101 * scale) + 2,
                 qPrintable(QString::number(image.width())));
        QVERIFY2(image.height() >= int(77 * scale) && image.height() <= int(77 * scale) + 2,
                 qPrintable(QString::number(image.height())));
        // The area's corner lies within a pixel of the mask's (37, 23), where the image is
        // the screen's pixels; the root picture shows nowhere else near it what the image does.
        const QPointF corner = QPointF(monitor.topLeft()) + QPointF(37, 23) * scale;
        std::optional<QPoint> origin;
        for (int y = int(std::floor(corner.y())) - 1; y <= int(std::ceil(corner.y())) + 1; ++y)
            for (int x = int(std::floor(corner.x())) - 1; x <= int(std::ceil(corner.x())) + 1; ++x)
                if (qAbs(x - corner.x()) <= 1 && qAbs(y - corner.y()) <= 1 &&
                    !firstForeignPixel(image, screen, QPoint(x, y)))
                    origin = QPoint(x, y);
        QVERIFY2(origin, qPrintable(describe(image, screen,
                                             firstForeignPixel(image, screen, corner.toPoint()),
                                             corner.toPoint())));
    }
}

// A window's capture is its whole frame as the server has it, each pixel the screen's; a
// display's capture with the pointer has the pointer's own image over the screen's pixels.
void TestX11CaptureServers::windowCaptureHoldsTheWholeFrame() {
    // 303 x 226 with the frame: an odd size, not a whole number of points at these factors.
    // Its cursor is a 16-pixel blue square with its hot spot at the top left.
    const QList<ShownWindow> shown =
        m_windows.show({{QStringLiteral("Odd"), QColor(20, 140, 90), {211, 157, 297, 203}, true}});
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
    const auto foreign = firstForeignPixel(*captured->image, screen, {});
    QVERIFY2(!foreign, qPrintable(describe(*captured->image, screen, foreign, {})));

    const QPoint pointer = shown[0].client.topLeft() + QPoint(40, 40);
    {
        X11Connection* x = X11Connection::instance();
        auto lock = x->lock();
        xcb_warp_pointer(x->connection(), XCB_NONE, x->root(), 0, 0, 0, 0, int16_t(pointer.x()),
                         int16_t(pointer.y()));
        xcb_flush(x->connection());
    }
    const CaptureDisplay& display = displays.first();
    const QPoint hotSpot = pointer - display.nativeGeometry.topLeft();
    const auto withCursor = [&] {
        return captureDisplay(display, [](StreamConfiguration& c) { c.showsCursor = true; });
    };
    QTRY_COMPARE(withCursor()->image->pixel(hotSpot + QPoint(3, 3)), qRgb(0, 0, 255));
    const QImage shot = *withCursor()->image;
    QCOMPARE(shot.pixel(hotSpot), qRgb(0, 0, 255));
    const QImage under = wholeScreenOnServer().copy(display.nativeGeometry);
    const QRect cursor(hotSpot, QSize(32, 32)); // room for a cursor Qt scaled up
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!cursor.contains(x, y) && shot.pixel(x, y) != under.pixel(x, y))
                QFAIL(qPrintable(describe(shot, under, QPoint(x, y), {})));
}

// A mask placed at once after another closed, or hidden and placed again at once, before the
// event loop has deleted what the last placing left behind (without Shape, the window that held
// it to its monitor's pixels), lies on its monitor's pixels as a first one does.
void TestX11CaptureServers::maskPlacedRightAfterAnotherLiesOnItsMonitor_data() {
    QTest::addColumn<bool>("same");
    QTest::newRow("the next mask") << false;
    QTest::newRow("the same mask again") << true;
}

void TestX11CaptureServers::maskPlacedRightAfterAnotherLiesOnItsMonitor() {
    QFETCH(bool, same);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<CaptureDisplay> displays = currentDisplays();
    QCOMPARE(displays.size(), screens.size());
    for (int i = 0; i < screens.size(); ++i) {
        const QRect monitor = displays[i].nativeGeometry;
        MaskPanel* first = makeMaskPanel(kMaskIdentifier, new QWidget);
        placeMaskPanel(first, screens[i], displays[i]);
        QVERIFY(QTest::qWaitForWindowExposed(first, kWindowManagerBudget));
        QTRY_COMPARE(windowOnServer(first), monitor);
        MaskPanel* next = first;
        if (same) {
            first->hide();
        } else {
            first->close();
            next = makeMaskPanel(kMaskIdentifier, new QWidget);
        }
        placeMaskPanel(next, screens[i], displays[i]);
        // Then what the event loop deletes on its next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QTest::qWaitForWindowExposed(next, kWindowManagerBudget));
        QTRY_COMPARE(windowOnServer(next), monitor);
        next->close();
        QTRY_VERIFY(!findWindowByIdentifier(kMaskIdentifier));
    }
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    // Listing the test functions needs no server.
    const bool listing = std::any_of(
        argv, argv + argc, [](const char* arg) { return qstrcmp(arg, "-functions") == 0; });
    if (!listing && !prepareServer()) {
        std::fprintf(stderr, "the X server could not be prepared\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestX11CaptureServers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture_servers.moc"
