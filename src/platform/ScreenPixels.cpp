/*
 * Gives a screen's area and its usable part in X pixels, and a window's frame margins. The X
 * server is asked only when Qt's windows are on it; otherwise the area comes from Qt's points
 * times the ratio, and no work area or frame is read.
 */
#include "platform/ScreenPixels.h"

#include "platform/ScreenCapture.h"
#include "platform/X11Connection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

namespace {

// The X server the capture layer reaches is the one the windows are on only when Qt's windows
// are X11 windows (not offscreen, say, with a DISPLAY set all the same).
X11Connection* windowsServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb") ? X11Connection::instance()
                                                                   : nullptr;
}

} // namespace

ScreenPixels screenPixels(const QScreen* screen) {
    if (!screen) return {};
    ScreenPixels pixels;
    X11Connection* x = windowsServer();
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen));
    const QList<CaptureDisplay> displays = x ? currentDisplays() : QList<CaptureDisplay>();
    // Qt's screen order is currentDisplays' order, so the index picks the server's geometry; an
    // unlisted screen falls to the scaled estimate.
    if (index >= 0 && index < displays.size()) {
        pixels.geometry = displays.at(index).nativeGeometry;
    } else {
        const QRect points = screen->geometry();
        // 1366x768 points at ratio 1.5 gives 2049x1152; the corner stays as Qt gives it.
        const QSizeF size = QSizeF(points.size()) * screen->devicePixelRatio();
        pixels.geometry =
            QRect(points.topLeft(), QSize(qRound(size.width()), qRound(size.height())));
    }
    pixels.available = pixels.geometry;
    if (!x) return pixels;
    QList<uint32_t> area;
    {
        auto lock = x->lock();
        area = x->cardinals(x->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    }
    if (area.size() < 4) return pixels;
    const QRect work{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
    const QRect within = work & pixels.geometry;
    // A work area that misses this screen leaves the whole screen available.
    if (!within.isEmpty()) pixels.available = within;
    return pixels;
}

std::optional<QMargins> frameExtents(WId window) {
    X11Connection* x = windowsServer();
    if (!x || !window) return std::nullopt;
    auto lock = x->lock();
    const QList<uint32_t> frame =
        x->cardinals(uint32_t(window), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (frame.size() != 4) return std::nullopt;
    // The property lists left, right, top, bottom; QMargins takes left, top, right, bottom.
    return QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
}
