// A palette opened by a display capture paints every pixel of its window and lies within its
// monitor, a capture's mask paints every pixel of its monitor and no other and highlights
// exactly the hovered window's frame, and the settings window paints its last row and column,
// at fractional scale factors (QT_SCALE_FACTOR 1.3, 1.302, 1.15 on a large monitor, 2, and 1.8 on
// two monitors), also on two monitors side by side, at Xft.dpi 110 and 125, and without the Shape
// extension; one CTest entry per X server (see CMakeLists.txt).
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
#include "../common/CaptureTestWindows.h"
#include "../common/OpenPalettes.h"
#include "../common/ServerEvents.h"
#include "../common/TestServer.h"
#include "../common/WindowOnServer.h"
#include "../common/X11WaitBudget.h"

#include "annotation/core/ToolDock.h"
#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "app/MenuWindow.h"
#include "canvas/ScaleCtrl.h"
#include "capture/SelectionContext.h"
#include "capture/WindowSelectionMask.h"
#include "document/CanvasManager.h"
#include "document/Source.h"
#include "platform/ApplicationX11.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelContainer.h"
#include "platform/UserDefaults.h"
#include "platform/X11Connection.h"
#include "presets/PaletteControls.h"
#include "settings/Setting.h"
#include "shared/Config.h"
#include "shared/PopoverFrame.h"
#include "shared/WindowPixels.h"
#include "shared/WindowPlacement.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QExposeEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// The X window of `widget`'s window as it is now: Qt makes a tooltip's window again for the
// screen it shows on, and the widget's own id may still name the first.
xcb_window_t xId(QWidget* widget) {
    const QWindow* handle = widget->window()->windowHandle();
    return xcb_window_t(handle ? handle->winId() : widget->winId());
}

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

// The X window of `widget` on the capture layer's connection, held for as long as this lives,
// and its geometry as the server has it (null when the server gave none).
struct ServerWindow {
    explicit ServerWindow(QWidget* widget)
        : x(X11Connection::instance()), lock(x->lock()), c(x->connection()),
          id(xId(widget)),
          geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr)) {}
    X11Connection* x;
    decltype(x->lock()) lock;
    xcb_connection_t* c;
    xcb_window_t id;
    XcbReply<xcb_get_geometry_reply_t> geometry;
};

// The window's own pixels as the server holds them, alpha included, all or those of `part`;
// null unless the window has a 32-bit visual, the only one whose pixels tell what was painted
// (unless `anyDepth`).
QImage windowPixels(QWidget* widget, bool anyDepth = false, QRect part = {}) {
    const ServerWindow window(widget);
    const auto& g = window.geometry;
    if (!g || (g->depth != 32 && !anyDepth)) return {};
    if (part.isEmpty()) part = QRect(0, 0, g->width, g->height);
    xcb_connection_t* c = window.c;
    XcbReply<xcb_get_image_reply_t> reply{xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window.id, int16_t(part.x()), int16_t(part.y()),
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

// The first black pixel of `image` within `area`, the colour a pixel of an opaque window shows
// where no painter reached it, as "pixel (x, y) of the W x H window is black"; empty when none.
QString firstBlack(const QImage& image, const QRect& area) {
    const QRect within = area & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == 0)
                return QStringLiteral("pixel (%1, %2) of the %3 x %4 window is black")
                    .arg(x)
                    .arg(y)
                    .arg(image.width())
                    .arg(image.height());
    return {};
}

// The X window's rectangle on the root, whatever part of it its shape shows.
QRect xWindow(QWidget* widget) {
    const ServerWindow window(widget);
    const auto& g = window.geometry;
    xcb_connection_t* c = window.c;
    XcbReply<xcb_translate_coordinates_reply_t> t{xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window.id, window.x->root(), 0, 0), nullptr)};
    if (!g || !t) return {};
    return {t->dst_x, t->dst_y, g->width, g->height};
}

// The size of the X window of `widget` as the server has it.
QSize sizeOnServer(QWidget* widget) {
    const ServerWindow window(widget);
    return window.geometry ? QSize(window.geometry->width, window.geometry->height) : QSize();
}

// The size in X pixels that Qt asks of the server for the top-level `widget`: its size in
// points at the window's own factor, rounded.
QSize askedPixels(QWidget* widget) {
    const double factor = widget->windowHandle()->devicePixelRatio();
    return QSize(qRound(widget->width() * factor), qRound(widget->height() * factor));
}

// The pixels of `monitor` windows may take: the root's work area (desktop 0, as Qt reads it)
// within it.
QRect availableOf(const QRect& monitor) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    const QList<uint32_t> area = x->cardinals(x->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    if (area.size() < 4) return monitor;
    return monitor & QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// TESSARIN_TEST_PANEL=N: while it lives, a panel takes the top N pixels of the first monitor,
// as a desktop's panel does, so that the work area is smaller than the monitor.
class TestPanel {
public:
    TestPanel() {
        m_height = qEnvironmentVariableIntValue("TESSARIN_TEST_PANEL");
        if (m_height <= 0) return;
        X11Connection* x = X11Connection::instance();
        auto lock = x->lock();
        xcb_connection_t* c = x->connection();
        const QRect monitor = expectedMonitors().first();
        m_window = xcb_generate_id(c);
        const uint32_t background = 0xffffff;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, x->root(), 0, 0,
                          uint16_t(monitor.width()), uint16_t(m_height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                          &background);
        const uint32_t dock = x->atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, x->atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // Left, right, top, bottom, then the start and end of each along its edge: the top one.
        uint32_t strut[12] = {};
        strut[2] = uint32_t(m_height);
        strut[8] = uint32_t(monitor.left());
        strut[9] = uint32_t(monitor.right());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, x->atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_map_window(c, m_window);
        xcb_flush(c);
    }
    ~TestPanel() {
        if (!m_window) return;
        X11Connection* x = X11Connection::instance();
        auto lock = x->lock();
        xcb_destroy_window(x->connection(), m_window);
        xcb_flush(x->connection());
    }
    // Whether the work area has become what the panel leaves of the monitor.
    bool waitForWorkArea() const {
        const QRect monitor = expectedMonitors().first();
        const QRect wanted = monitor.adjusted(0, m_height, 0, 0);
        return m_height <= 0 || QTest::qWaitFor([&] { return availableOf(monitor) == wanted; },
                                                kWindowManagerBudget);
    }

private:
    int m_height = 0;
    xcb_window_t m_window = 0;
};

// Lets `window` paint all that is still to come of what the test did, and the server draw it.
void settle(QWidget* window) {
    QVERIFY2(ServerEvents::settle(window), "the window was still painting when the wait ended");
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
    // The outline ends on the window's own last pixels: each pixel of its edge, but for the
    // rounded corners (and the two pixels their smoothed ends reach past them), is as opaque
    // as the one just inside it.
    const int right = pixels.width() - 1, bottom = pixels.height() - 1;
    const int round = corner + 2;
    QList<std::pair<QPoint, QPoint>> edge; // a pixel of the edge, and the one inside it
    for (int x = round; x < pixels.width() - round; ++x)
        edge << std::pair(QPoint(x, 0), QPoint(x, 1))
             << std::pair(QPoint(x, bottom), QPoint(x, bottom - 1));
    for (int y = round; y < pixels.height() - round; ++y)
        edge << std::pair(QPoint(0, y), QPoint(1, y))
             << std::pair(QPoint(right, y), QPoint(right - 1, y));
    for (const auto& [p, inside] : std::as_const(edge))
        QVERIFY2(qAlpha(pixels.pixel(p)) >= qAlpha(pixels.pixel(inside)),
                 qPrintable(QStringLiteral("pixel (%1, %2) on the edge of the %3 x %4 palette has "
                                           "alpha %5, the one inside it %6")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(qAlpha(pixels.pixel(p)))
                                .arg(qAlpha(pixels.pixel(inside)))));
}

// The tooltip on show, if any.
QWidget* shownToolTip() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowType() == Qt::ToolTip && window->isVisible() &&
            window->inherits("QLabel"))
            return window;
    return nullptr;
}

// A palette as a small picture opens it, `points` large.
CanvasPanel* openPalette(AppContext* app, QSize points) {
    QImage shot(points, QImage::Format_ARGB32_Premultiplied);
    shot.fill(qRgb(20, 120, 220));
    auto* ctx = new ImagePaletteContext(
        "canvas " + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        new ImageSource(shot), QDateTime::currentDateTime());
    fitPaletteSize(ctx, points.width(), points.height());
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    return presentPalette(app, ctx);
}

} // namespace

class TestX11PalettePixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paletteOfEachMonitorPaintsItsWholeWindowWithinIt();
    void paletteOfAnySizePaintsItsLastRowAndColumn_data();
    void paletteOfAnySizePaintsItsLastRowAndColumn();
    void windowOfAnySizeIsKeptWhollyPainted();
    void trayMenuPopoverAndListsLieWithinTheirScreen();
    void updateOfAPartRepaintsLittleMore();
    void partRepaintedLeavesNothingUnpainted_data();
    void partRepaintedLeavesNothingUnpainted();
    void maskOfEachMonitorPaintsEveryPixelOfIt_data();
    void maskOfEachMonitorPaintsEveryPixelOfIt();
    void settingsWindowPaintsEveryPixelOfEachPage();
    void windowMaskHighlightsExactlyTheHoveredFrame();
};

void TestX11PalettePixels::paletteOfEachMonitorPaintsItsWholeWindowWithinIt() {
    const TestPanel panel;
    QVERIFY2(panel.waitForWorkArea(), "the panel did not make the work area smaller");
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    // The palette as the app opens it, with its inspector's controls.
    installPaletteControls(app.sharedModelContainer());
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<QRect> monitors = expectedMonitors();
    QCOMPARE(screens.size(), monitors.size());
    for (int i = 0; i < screens.size(); ++i) {
        QCursor::setPos(screens[i]->geometry().center());
        app.captureFullScreen();
        QTRY_COMPARE(TestPalettes::palettes().size(), 1);
        CanvasPanel* palette = TestPalettes::palettes().first();
        QVERIFY(QTest::qWaitForWindowExposed(palette, kWindowManagerBudget));

        // Within its monitor's available pixels to the pixel, also where it is sized to the
        // monitor (all but the large screen); those pixels exactly where the entry's factor lets
        // points reach them.
        const QRect available = availableOf(monitors[i]);
        QRect onServer;
        QTRY_VERIFY2(available.contains(onServer = windowOnServer(palette)),
                     qPrintable(QStringLiteral("the palette lies on %1 of %2")
                                    .arg(text(onServer), text(available))));
        if (qEnvironmentVariableIsSet("TESSARIN_TEST_PALETTE_EXACT"))
            QCOMPARE(text(onServer), text(available));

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
    CanvasPanel* palette = openPalette(&app, points.toSize());
    QVERIFY(QTest::qWaitForWindowExposed(palette, kWindowManagerBudget));
    checkEveryPixelPainted(palette);
    TestPalettes::deleteAll();
}

// An update of a part of a palette (a few points of its canvas, each part of it, the dock as the
// pointer comes over it) repaints that part and strips of a few points beside it, not the
// whole window, and leaves no pixel unpainted.
void TestX11PalettePixels::updateOfAPartRepaintsLittleMore() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    CanvasPanel* palette = openPalette(&app, QSize(555, 465));
    QVERIFY(QTest::qWaitForWindowExposed(palette, kWindowManagerBudget));
    QCursor::setPos(palette->mapToGlobal(QPoint(100, 100)));
    // Until the palette has nothing left to paint of its opening.
    settle(palette);
    // A strip ends on the nearest exact edge past the pixel it repaints: at these factors no
    // more than two points past the point that holds the pixel.
    const int margin = 4;
    const auto check = [&](const QString& what, QRect part, const std::function<void()>& update) {
        WindowPaintRecorder painted(palette);
        update();
        settle(palette);
        const QRegion beyond = painted.painted() - part.adjusted(-margin, -margin, margin, margin);
        const QRect r = beyond.boundingRect();
        QVERIFY2(beyond.isEmpty(),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 repainted %6,%7 %8x%9 beside it")
                                .arg(what)
                                .arg(part.x())
                                .arg(part.y())
                                .arg(part.width())
                                .arg(part.height())
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())));
    };
    QWidget* root = palette->content();
    const QPoint rootAt = root->mapTo(palette, QPoint());
    for (const QRect& part : {QRect(101, 57, 3, 2), QRect(200, 150, 1, 1), QRect(33, 240, 7, 5),
                              QRect(5, 5, 1, root->height() - 10)}) {
        check(QStringLiteral("the canvas"), part.translated(rootAt), [&] { root->update(part); });
        if (QTest::currentTestFailed()) return;
    }
    const QRect window = palette->rect();
    for (QWidget* part : palette->findChildren<QWidget*>()) {
        const QRect at(part->mapTo(palette, QPoint()), part->size());
        if (!part->isVisible() || at.width() * at.height() * 4 > window.width() * window.height())
            continue;
        check(part->metaObject()->className(), at, [&] { part->update(); });
        if (QTest::currentTestFailed()) return;
    }
    auto* dock = palette->findChild<ToolDock*>();
    QVERIFY(dock && dock->isVisible());
    check(QStringLiteral("the dock"), QRect(dock->mapTo(palette, QPoint()), dock->size()), [&] {
        for (int x = 4; x < dock->width(); x += 9) {
            QCursor::setPos(dock->mapToGlobal(QPoint(x, dock->height() / 2)));
            settle(palette);
        }
    });
    if (QTest::currentTestFailed()) return;
    checkEveryPixelPainted(palette);
    TestPalettes::deleteAll();
}

// A see-through window's part that is repainted, at a factor Qt paints cut short: by its update,
// where the part is opaque (the window's own repaint leaves opaque widgets out, as a capture's
// mask is), and by an expose that comes while it waits to be repainted (a window above goes away
// as the pointer changes what it hovers), which paints it at once, before its update comes.
// Neither leaves a pixel it cleared unpainted. The window is one widget that fills all of it, in
// a see-through window, where an unpainted pixel has alpha 0; the parts are each row and column
// of points alone (some of their edges lie on a half pixel), a third of them at a time so that no
// part repaints what another left.
void TestX11PalettePixels::partRepaintedLeavesNothingUnpainted_data() {
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<bool>("exposed");
    QTest::newRow("opaque, by its update") << true << false;
    QTest::newRow("painted over, by an expose") << false << true;
    QTest::newRow("opaque, by an expose") << true << true;
}

void TestX11PalettePixels::partRepaintedLeavesNothingUnpainted() {
    QFETCH(bool, opaque);
    QFETCH(bool, exposed);
    class Filled : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), QColor(200, 60, 40));
        }
    };
    QWidget window(nullptr, Qt::FramelessWindowHint);
    makeSeeThroughWindow(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new Filled;
    content->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    layout->addWidget(content);
    // A size whose own last row and column are painted, so that only the parts can leave any.
    const double factor = QGuiApplication::primaryScreen()->devicePixelRatio();
    window.resize(paintedWindowSize(QSize(121, 83), factor, false));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kWindowManagerBudget));
    settle(&window);
    for (const bool rows : {false, true}) {
        for (int offset = 0; offset < 3; ++offset) {
            const int length = rows ? content->height() : content->width();
            for (int at = offset; at < length; at += 3)
                content->update(rows ? QRect(0, at, content->width(), 1)
                                     : QRect(at, 0, 1, content->height()));
            if (exposed) {
                // As Qt hands on an Expose from the server, before the update it has posted.
                QExposeEvent expose(QRegion(0, 0, 10, 10));
                QCoreApplication::sendEvent(window.windowHandle(), &expose);
            }
            settle(&window);
            const QImage pixels = windowPixels(&window);
            QVERIFY2(!pixels.isNull(), "the window has no 32-bit visual");
            const auto unpainted = firstUnpainted(pixels, 0);
            QVERIFY2(!unpainted,
                     qPrintable(QStringLiteral("%1 %2, %5, ...: pixel (%3, %4) is painted by "
                                               "nothing")
                                    .arg(rows ? "rows" : "columns")
                                    .arg(offset)
                                    .arg(unpainted ? unpainted->x() : 0)
                                    .arg(unpainted ? unpainted->y() : 0)
                                    .arg(offset + 3)));
        }
    }
}

// Any other window, sized by its layout or by the user to a size that ends on a half pixel, is
// kept a point larger so that its last row and column are painted: an opaque window, whose
// unpainted pixels are black, in a colour that is not. So are the windows Qt makes for the app,
// tooltips of any width among them, which are also kept within the screen at its far corner.
void TestX11PalettePixels::windowOfAnySizeIsKeptWhollyPainted() {
    // As the app keeps them.
    const QtWindowsKeeper keeper;
    QPalette tipColours = QToolTip::palette();
    tipColours.setColor(QPalette::ToolTipBase, QColor(250, 240, 170));
    tipColours.setColor(QPalette::ToolTipText, QColor(60, 70, 200));
    QToolTip::setPalette(tipColours);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = availableOf(expectedMonitors().first());
    // Widths a character apart: some end on a half pixel at a fractional factor.
    QStringList tips{QStringLiteral("Tip")};
    for (int k = 0; k < 8; ++k)
        tips << tips.last() + QLatin1Char(k % 2 ? 'm' : 'i');
    for (const QString& tip : std::as_const(tips)) {
        for (const QPoint at : {screen->geometry().center(), screen->geometry().bottomRight()}) {
            QToolTip::showText(at, tip);
            QWidget* label = nullptr;
            QTRY_VERIFY((label = shownToolTip()));
            QVERIFY(QTest::qWaitForWindowExposed(label, kWindowManagerBudget));
            settle(label);
            const QImage pixels = windowPixels(label, true);
            QVERIFY(!pixels.isNull());
            const int right = pixels.width() - 1, bottom = pixels.height() - 1;
            QString black = firstBlack(pixels, QRect(right, 0, 1, pixels.height()));
            if (black.isEmpty()) black = firstBlack(pixels, QRect(0, bottom, pixels.width(), 1));
            QVERIFY2(black.isEmpty(), qPrintable(QStringLiteral("tooltip \"%1\": ").arg(tip) + black));
            QRect onServer;
            QTRY_VERIFY2(available.contains(onServer = xWindow(label)),
                         qPrintable(QStringLiteral("a tooltip lies on %1 of %2")
                                        .arg(text(onServer), text(available))));
        }
        QToolTip::hideText();
    }

    QWidget window;
    keepWhollyPainted(&window);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor(200, 60, 40));
    window.setPalette(colours);
    window.resize(405, 305); // 526.5 x 396.5 pixels at 1.3
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kWindowManagerBudget));
    settle(&window);
    const QImage pixels = windowPixels(&window, true);
    QVERIFY(!pixels.isNull());
    const QString black = firstBlack(pixels, pixels.rect());
    QVERIFY2(black.isEmpty(), qPrintable(black));
}

// The tray menu, opened at the far corner of each monitor, and its submenu, a popover at that
// corner and the list of a combo box near the monitor's bottom: Qt keeps them within the
// screen in points, and the X windows must lie within its available pixels. The submenu lies
// beside the menu, not over its edge.
void TestX11PalettePixels::trayMenuPopoverAndListsLieWithinTheirScreen() {
    // As the app keeps Qt's own windows.
    const QtWindowsKeeper keeper;
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    MenuWindow tray(&app, AppServices{}, [] {});
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<QRect> monitors = expectedMonitors();
    QCOMPARE(screens.size(), monitors.size());
    for (int i = 0; i < screens.size(); ++i) {
        const QRect available = availableOf(monitors[i]);
        const QPoint corner = screens[i]->geometry().bottomRight();
        QMenu* menu = tray.menu();
        menu->popup(corner);
        QVERIFY(QTest::qWaitForWindowExposed(menu, kWindowManagerBudget));
        QMenu* more = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu()) more = action->menu();
        QVERIFY(more);
        menu->setActiveAction(more->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        QVERIFY(QTest::qWaitForWindowExposed(more, kWindowManagerBudget));
        for (QMenu* shown : {menu, more}) {
            QRect onServer;
            QTRY_VERIFY2(available.contains(onServer = xWindow(shown)),
                         qPrintable(QStringLiteral("a menu lies on %1 of %2")
                                        .arg(text(onServer), text(available))));
        }
        QVERIFY2(!xWindow(more).intersects(xWindow(menu)),
                 qPrintable(QStringLiteral("the submenu on %1 covers the menu on %2")
                                .arg(text(xWindow(more)), text(xWindow(menu)))));
        menu->hide();
        QTRY_VERIFY(!menu->isVisible());

        PopoverFrame popover(nullptr);
        auto* layout = new QVBoxLayout(&popover);
        auto* label = new QLabel(QStringLiteral("Preset"), &popover);
        label->setFixedSize(233, 117);
        layout->addWidget(label);
        popover.popup(QRect(corner - QPoint(9, 9), QSize(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(&popover, kWindowManagerBudget));
        QRect onServer;
        QTRY_VERIFY2(available.contains(onServer = xWindow(&popover)),
                     qPrintable(QStringLiteral("the popover lies on %1 of %2")
                                    .arg(text(onServer), text(available))));
        popover.hide();

        // A list longer than the screen, from a box near its bottom.
        QComboBox box;
        for (int k = 0; k < 200; ++k)
            box.addItem(QStringLiteral("Language %1").arg(k));
        box.setCurrentIndex(150);
        box.adjustSize();
        box.move(screens[i]->geometry().bottomLeft() + QPoint(40, -box.height() - 10));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box, kWindowManagerBudget));
        box.showPopup();
        QWidget* list = box.view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(list, kWindowManagerBudget));
        QTRY_VERIFY2(available.contains(onServer = xWindow(list)),
                     qPrintable(QStringLiteral("the list lies on %1 of %2")
                                    .arg(text(onServer), text(available))));
        box.hidePopup();
    }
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

// The settings window, an opaque window whose width is fixed and whose height follows each
// page's layout, paints its last row and column on every page: no pixel there is black, the
// colour of one no painter reached (nothing it draws at its edges is black).
void TestX11PalettePixels::settingsWindowPaintsEveryPixelOfEachPage() {
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
    GlobalShortcuts shortcuts(&defaults);
    Config config;
    ImageConfig imageConfig;
    Setting setting(&config, &imageConfig, AppServices{}, nullptr, &shortcuts);
    // As the app opens it.
    keepWhollyPainted(&setting);
    setting.show();
    QVERIFY(QTest::qWaitForWindowExposed(&setting, kWindowManagerBudget));
    for (int row = 0; row < setting.sidebar()->count(); ++row) {
        setting.sidebar()->setCurrentRow(row);
        settle(&setting);
        // A page of another height resizes the window through the window manager: until the
        // server has the size Qt asked for, and the window is painted at it.
        QTRY_COMPARE(sizeOnServer(&setting), askedPixels(&setting));
        settle(&setting);
        const QImage pixels = windowPixels(&setting, true);
        QVERIFY(!pixels.isNull());
        const int right = pixels.width() - 1, bottom = pixels.height() - 1;
        QString black = firstBlack(pixels, QRect(right, 0, 1, pixels.height()));
        if (black.isEmpty()) black = firstBlack(pixels, QRect(0, bottom, pixels.width(), 1));
        QVERIFY2(black.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(row) + black));
    }
}

// The window mask darkens the hovered window's frame, exactly the pixels the X server gives the
// frame: every pixel of the frame's four edges (but where its corners are rounded) changes when
// the window is hovered, and no pixel outside the frame does.
void TestX11PalettePixels::windowMaskHighlightsExactlyTheHoveredFrame() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    TestWindows windows;
    const QRect monitor = expectedMonitors().first();
    const double factor = QGuiApplication::primaryScreen()->devicePixelRatio();
    // An odd size at an odd place, in X pixels: at 1.8 some 591 points wide, which the palette
    // it opens takes as its width and the screen's height then zooms to exactly 1.
    const QRect geometry(monitor.x() + 111, 157, qRound(591 * factor) | 1, 181);
    const QList<ShownWindow> shown = windows.show({{"Lit", QColor(40, 160, 90), geometry, false}});
    QCOMPARE(shown.size(), 1);
    const QPointF over = QPointF(shown[0].client.center()) / factor;
    QCursor::setPos(over.toPoint());
    app.captureWindow();
    MyPanel* panel = nullptr;
    QTRY_VERIFY((panel = qobject_cast<MyPanel*>(findWindowByIdentifier(kMaskIdentifier))));
    QVERIFY(QTest::qWaitForWindowExposed(panel, kWindowManagerBudget));
    auto* mask = qobject_cast<WindowSelectionMask*>(panel->content());
    QVERIFY(mask);
    std::optional<CaptureWindow> hovered;
    QTRY_VERIFY((hovered = mask->windowUnderMouse()) && hovered->windowID == shown[0].id);
    mask->updateHover();
    settle(panel);
    const QImage lit = windowPixels(panel, true, QRect(QPoint(0, 0), monitor.size()));
    // Off every window: nothing highlighted.
    QCursor::setPos(QPoint(monitor.right() - 2, monitor.bottom() - 2) / factor);
    mask->updateHover();
    settle(panel);
    const QImage plain = windowPixels(panel, true, QRect(QPoint(0, 0), monitor.size()));
    QVERIFY(!lit.isNull() && !plain.isNull());
    // Captured, the window opens a palette whose zoom picker shows the zoom it opens at.
    QCursor::setPos(over.toPoint());
    mask->updateHover();
    QTest::keyClick(mask, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(TestPalettes::palettes().size(), 1, kWindowManagerBudget);
    CanvasPanel* palette = TestPalettes::palettes().first();
    const auto* picker = palette->findChild<ScaleCtrl*>();
    QVERIFY(picker);
    const double scale = palette->findChild<ImagePalette*>()->ctx()->canvasManager()->canvasScale();
    QCOMPARE(picker->currentText(), ScaleCtrl::percentText(scale * 100) + u'%');
    TestPalettes::deleteAll();

    const QRect frame = hovered->nativeFrame.translated(-monitor.topLeft());
    const auto changed = [&](int x, int y) { return lit.pixel(x, y) != plain.pixel(x, y); };
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x)
            if (!frame.contains(x, y) && changed(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) outside the frame %3,%4 %5x%6 "
                                                "is highlighted")
                                     .arg(x)
                                     .arg(y)
                                     .arg(frame.x())
                                     .arg(frame.y())
                                     .arg(frame.width())
                                     .arg(frame.height())));
    // The highlight's corners are 10 points round.
    const int corner = int(std::ceil(10 * factor)) + 1;
    QList<QPoint> edges;
    for (int x = frame.left() + corner; x <= frame.right() - corner; ++x)
        edges << QPoint(x, frame.top()) << QPoint(x, frame.bottom());
    for (int y = frame.top() + corner; y <= frame.bottom() - corner; ++y)
        edges << QPoint(frame.left(), y) << QPoint(frame.right(), y);
    for (const QPoint& p : std::as_const(edges))
        if (!changed(p.x(), p.y()))
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) on the edge of the frame %3,%4 %5x%6 "
                                            "is not highlighted")
                                 .arg(p.x())
                                 .arg(p.y())
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height())));
}

int main(int argc, char** argv) {
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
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
