// A palette opened by a display capture paints every pixel of its window and lies within its
// monitor, and a capture's mask paints every pixel of its monitor and no other, at scale factors
// that are no whole number of 1/65536ths (QT_SCALE_FACTOR 1.3, 1.302), also on two monitors
// side by side, at Xft.dpi 125, and without the Shape extension; one CTest entry per X server
// (see CMakeLists.txt).
//
// The palette's window is see-through (its corners are rounded), so its backing store is
// cleared to transparent before each paint: on the X server a pixel no painter reached has
// alpha 0, whatever colour the palette uses. The test reads the window's own pixels from the
// server after the palette has repainted each of its parts on its own, as hovering and editing
// do, and finds such pixels anywhere but in the rounded corners.
//
// TESSARIN_TEST_MONITORS=2 splits the root into two RandR monitors, left and right;
// TESSARIN_TEST_XFT_DPI sets Xft.dpi on the root window; TESSARIN_TEST_WITHOUT_SHAPE=1 says the
// test is told the server has no Shape.
#include "../common/OpenPalettes.h"
#include "../common/TestServer.h"
#include "../common/WindowOnServer.h"
#include "../common/X11WaitBudget.h"

#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "document/Source.h"
#include "platform/ApplicationX11.h"
#include "platform/ModelContainer.h"
#include "platform/X11Connection.h"
#include "shared/WindowPixels.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QScreen>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

namespace {

// Makes the server what the entry asks for, before Qt reads its screens and resources.
bool prepareServer() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    setXftDpiFromEnvironment(c, screen);
    const bool split = splitMonitorsFromEnvironment(screen);
    // A round trip, so the resources are set before Qt connects.
    XcbReply<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
    xcb_disconnect(c);
    return split;
}

// The window's own pixels as the server holds them, alpha included, all or those of `part`;
// null unless the window has a 32-bit visual, the only one whose pixels tell what was painted
// (unless `anyDepth`).
QImage windowPixels(QWidget* widget, bool anyDepth = false, QRect part = {}) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    const xcb_window_t id = xcb_window_t(widget->winId());
    XcbReply<xcb_get_geometry_reply_t> g{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)};
    if (!g || (g->depth != 32 && !anyDepth)) return {};
    if (part.isEmpty()) part = QRect(0, 0, g->width, g->height);
    XcbReply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, int16_t(part.x()), int16_t(part.y()),
                      uint16_t(part.width()), uint16_t(part.height()), ~0u),
        nullptr)};
    if (!reply) return {};
    QImage image(xcb_get_image_data(reply.get()), part.width(), part.height(),
                 QImage::Format_ARGB32);
    return image.copy();
}

// The first pixel of `image` with nothing painted, outside the four corner squares of `corner`
// pixels a side that the palette's rounded outline leaves see-through.
std::optional<QPoint> firstUnpainted(const QImage& image, int corner) {
    const auto inCorner = [&](int x, int y) {
        const bool left = x < corner, right = x >= image.width() - corner;
        const bool top = y < corner, bottom = y >= image.height() - corner;
        return (left || right) && (top || bottom);
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 0 && !inCorner(x, y)) return QPoint(x, y);
    return std::nullopt;
}

// Lets what `window` has still to paint reach the server: its pending update is painted and
// sent now, and a round trip on Qt's own connection, which carries what was sent, returns once
// the server has drawn it (a round trip on the capture layer's connection would not wait for
// Qt's).
void settle(QWidget* window) {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(window->window(), QEvent::UpdateRequest);
        QTest::qWait(30);
    }
    xcb_connection_t* c = applicationX11()->connection();
    const XcbReply<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
}

// Repaints each part of the palette on its own, as hovering and editing repaint them, then
// finds any pixel of its window that no painter reached.
void checkEveryPixelPainted(CanvasPanel* palette) {
    // Each part repainted, not the whole window, as hovering and editing repaint them, with
    // the pointer over the image area so its bars and docks show.
    QCursor::setPos(palette->mapToGlobal(QPoint(100, 100)));
    settle(palette);
    for (QWidget* part : palette->findChildren<QWidget*>())
        if (part->isVisible()) part->update();
    settle(palette);
    // And each row and column of points alone: some of their edges lie on a half pixel.
    QWidget* root = palette->content();
    for (int offset = 0; offset < 3; ++offset) {
        for (int y = offset; y < root->height(); y += 3)
            root->update(QRect(0, y, root->width(), 1));
        settle(palette);
        for (int x = offset; x < root->width(); x += 3)
            root->update(QRect(x, 0, 1, root->height()));
        settle(palette);
    }
    const QImage pixels = windowPixels(palette);
    QVERIFY2(!pixels.isNull(), "the palette's window has no 32-bit visual");
    // The outline's corners are 10 points round.
    const int corner = int(std::ceil(10 * palette->devicePixelRatio())) + 1;
    const auto unpainted = firstUnpainted(pixels, corner);
    QVERIFY2(!unpainted, qPrintable(QStringLiteral("pixel (%1, %2) of the %3 x %4 palette is "
                                                   "painted by nothing")
                                        .arg(unpainted ? unpainted->x() : 0)
                                        .arg(unpainted ? unpainted->y() : 0)
                                        .arg(pixels.width())
                                        .arg(pixels.height())));
}

} // namespace

class TestX11PalettePixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paletteOfEachMonitorPaintsItsWholeWindowWithinIt();
    void paletteOfAnySizePaintsItsLastRowAndColumn_data();
    void paletteOfAnySizePaintsItsLastRowAndColumn();
    void windowOfAnySizeIsKeptWhollyPainted();
    void maskOfEachMonitorPaintsEveryPixelOfIt_data();
    void maskOfEachMonitorPaintsEveryPixelOfIt();
};

void TestX11PalettePixels::paletteOfEachMonitorPaintsItsWholeWindowWithinIt() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<QRect> monitors = expectedMonitors();
    QCOMPARE(screens.size(), monitors.size());
    for (int i = 0; i < screens.size(); ++i) {
        QCursor::setPos(screens[i]->geometry().center());
        app.captureFullScreen();
        QTRY_COMPARE(TestPalettes::palettes().size(), 1);
        CanvasPanel* palette = TestPalettes::palettes().first();
        QVERIFY(QTest::qWaitForWindowExposed(palette, kWindowManagerBudget));

        // Within its monitor to the pixel, also where it is sized to the monitor (all but the
        // large screen).
        QRect onServer;
        QTRY_VERIFY2(monitors[i].contains(onServer = windowOnServer(palette)),
                     qPrintable(QStringLiteral("the palette lies on %1,%2 %3x%4")
                                    .arg(onServer.x())
                                    .arg(onServer.y())
                                    .arg(onServer.width())
                                    .arg(onServer.height())));

        checkEveryPixelPainted(palette);
        if (QTest::currentTestFailed()) return;
        TestPalettes::deleteAll();
    }
}

// Palettes smaller than their monitor, one point apart: at 1.3 one of each ten sizes ends on a
// half pixel, a row and a column that the X window has and Qt's painters stop short of.
void TestX11PalettePixels::paletteOfAnySizePaintsItsLastRowAndColumn_data() {
    QTest::addColumn<QSizeF>("points");
    for (int k = 0; k < 10; ++k)
        QTest::addRow("%dx%d", 550 + k, 460 + k) << QSizeF(550 + k, 460 + k);
}

void TestX11PalettePixels::paletteOfAnySizePaintsItsLastRowAndColumn() {
    QFETCH(QSizeF, points);
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    QImage shot(points.toSize(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(qRgb(20, 120, 220));
    auto* ctx = new ImagePaletteContext(
        "canvas " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        new ImageSource(shot), QDateTime::currentDateTime());
    fitPaletteSize(ctx, points.width(), points.height());
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    CanvasPanel* palette = presentPalette(&app, ctx);
    QVERIFY(QTest::qWaitForWindowExposed(palette, kWindowManagerBudget));
    checkEveryPixelPainted(palette);
    TestPalettes::deleteAll();
}

// Any other window, sized by its layout or by the user to a size that ends on a half pixel, is
// kept a point larger so that its last row and column are painted: an opaque window, whose
// unpainted pixels are black, in a colour that is not.
void TestX11PalettePixels::windowOfAnySizeIsKeptWhollyPainted() {
    QObject app;
    keepWindowsWhollyPainted(&app);
    QWidget window;
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(200, 60, 40));
    window.setPalette(colours);
    window.resize(405, 305); // 526.5 x 396.5 pixels at 1.3
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kWindowManagerBudget));
    settle(&window);
    const QImage pixels = windowPixels(&window, true);
    QVERIFY(!pixels.isNull());
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if ((pixels.pixel(x, y) & 0xffffff) == 0)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) of the %3 x %4 window is black")
                                     .arg(x)
                                     .arg(y)
                                     .arg(pixels.width())
                                     .arg(pixels.height())));
}

// A capture's mask, of an area or of a window, shows exactly its monitor's pixels and paints
// every one of them: where the monitor's size in points ends on a half pixel (800 pixels are
// 615.38 points at 1.3), Qt's painters stop a row short of a window of that many points.
void TestX11PalettePixels::maskOfEachMonitorPaintsEveryPixelOfIt_data() {
    QTest::addColumn<bool>("windows");
    QTest::newRow("area") << false;
    QTest::newRow("window") << true;
}

void TestX11PalettePixels::maskOfEachMonitorPaintsEveryPixelOfIt() {
    QFETCH(bool, windows);
    // Without Shape the mask's window is cut to its monitor by its size alone.
    QCOMPARE(shapePresent(applicationX11()->connection()), !shapeAbsenceAsked());
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<QRect> monitors = expectedMonitors();
    QCOMPARE(screens.size(), monitors.size());
    for (int i = 0; i < screens.size(); ++i) {
        QCursor::setPos(screens[i]->geometry().center());
        windows ? app.captureWindow() : app.captureArea();
        MyPanel* mask = nullptr;
        QTRY_VERIFY((mask = qobject_cast<MyPanel*>(findWindowByIdentifier(kMaskIdentifier))));
        QVERIFY(QTest::qWaitForWindowExposed(mask, kWindowManagerBudget));
        // Not a pixel over the next monitor.
        QTRY_COMPARE(windowOnServer(mask), monitors[i]);
        settle(mask);

        const QImage pixels = windowPixels(mask, false, QRect(QPoint(0, 0), monitors[i].size()));
        QVERIFY2(!pixels.isNull(), "the mask's window has no 32-bit visual");
        const auto unpainted = firstUnpainted(pixels, 0);
        QVERIFY2(
            !unpainted,
            qPrintable(QStringLiteral("pixel (%1, %2) of the %3 x %4 mask is painted by nothing")
                           .arg(unpainted ? unpainted->x() : 0)
                           .arg(unpainted ? unpainted->y() : 0)
                           .arg(pixels.width())
                           .arg(pixels.height())));
        QTest::keyClick(mask->content(), Qt::Key_Escape);
        QTRY_VERIFY(!findWindowByIdentifier(kMaskIdentifier));
    }
}

int main(int argc, char** argv) {
    const bool listing = std::any_of(
        argv, argv + argc, [](const char* arg) { return qstrcmp(arg, "-functions") == 0; });
    if (!listing && !prepareServer()) {
        std::fprintf(stderr, "the X server could not be prepared\n");
        return 1;
    }
    QApplication app(argc, argv);
    TestX11PalettePixels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_palette_pixels.moc"
