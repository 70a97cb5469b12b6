/*
 * Builds the list of the window manager's top-level windows, front to back, and a cheaper list of
 * only their ids in the same order. listWindows holds the shared X11Connection's lock for the
 * whole walk. It reads the root's client list, then asks about each id through helpers that use
 * that connection's cached atoms and typed property reads. A window destroyed between reading the
 * list and asking about it is skipped. Each frame, found in X pixels, is turned into points by the
 * display that holds the frame's centre.
 */
#include "platform/WindowList.h"

#include "platform/X11Connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// xcb replies are allocated with malloc, so Reply frees them with std::free when it goes out of
// scope.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The EWMH _NET_WM_DESKTOP value that means every desktop.
constexpr uint32_t kAllDesktops = 0xffffffffu;

QString textProperty(X11Connection& x, uint32_t window) {
    // An empty _NET_WM_NAME counts as absent, so a window that sets it but leaves it empty falls
    // back to WM_NAME.
    const QByteArray utf8 = x.bytes(window, "_NET_WM_NAME", x.atom("UTF8_STRING"));
    if (!utf8.isEmpty()) return QString::fromUtf8(utf8);
    // WM_NAME is Latin-1 by the ICCCM.
    return QString::fromLatin1(x.bytes(window, "WM_NAME", XCB_ATOM_STRING));
}

QString windowClass(X11Connection& x, uint32_t window) {
    // WM_CLASS holds the instance name and the class name, each ending in a NUL.
    const QList<QByteArray> parts = x.bytes(window, "WM_CLASS", XCB_ATOM_STRING).split('\0');
    // For "inst\0Cls\0" the split gives ["inst", "Cls", ""], so at(1) is the class. An absent
    // property splits into [""], which gives an empty string.
    return parts.size() >= 2 ? QString::fromLocal8Bit(parts.at(1)) : QString();
}

CaptureWindow::Type windowType(X11Connection& x, uint32_t window) {
    const QList<uint32_t> types = x.cardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM);
    // The first recognised type in the list decides. Types not named here, such as dialogs, fall
    // through to normal.
    for (uint32_t t : types) {
        if (t == x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) return CaptureWindow::Type::desktop;
        if (t == x.atom("_NET_WM_WINDOW_TYPE_DOCK")) return CaptureWindow::Type::dock;
        if (t == x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION"))
            return CaptureWindow::Type::notification;
    }
    return CaptureWindow::Type::normal;
}

// The client area in root coordinates, grown by the manager's frame and shrunk by the
// invisible shadow margins that client-side decorated windows draw around themselves.
std::optional<QRect> nativeFrame(X11Connection& x, uint32_t window) {
    xcb_connection_t* c = x.connection();
    // Both requests are sent before either reply is awaited, so they cost one round trip together.
    auto geometryCookie = xcb_get_geometry(c, window);
    auto translateCookie = xcb_translate_coordinates(c, window, x.root(), 0, 0);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, translateCookie, nullptr));
    if (!geometry || !origin) return std::nullopt;
    // The translated origin is the client's top-left in root coordinates. The geometry's size
    // leaves out the X border.
    QRect rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    const QList<uint32_t> frame = x.cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // The extents are left, right, top, bottom. For example, a client at (100,50) of 800x600 with
    // extents 2,2,30,2 becomes (98,20) of 804x632.
    if (frame.size() == 4)
        rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    const QList<uint32_t> gtk = x.cardinals(window, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // Same order as the manager's extents, but inward. Shadows of 20 on every side shrink the rect
    // by 20 on each edge.
    if (gtk.size() == 4) rect.adjust(int(gtk[0]), int(gtk[2]), -int(gtk[1]), -int(gtk[3]));
    return rect;
}

} // namespace

QList<CaptureWindow> listWindows(const QList<CaptureDisplay>& displays) {
    QList<CaptureWindow> windows;
    X11Connection* x = X11Connection::instance();
    if (!x) return windows;
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    const uint32_t root = x->root();

    // _NET_CLIENT_LIST is in mapping order, not stacking order, so this fallback only approximates
    // front to back.
    QList<uint32_t> stacking = x->cardinals(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    if (stacking.isEmpty()) stacking = x->cardinals(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    // The EWMH stacking list runs bottom to top; reversed, the frontmost window comes first.
    std::reverse(stacking.begin(), stacking.end());
    const QList<uint32_t> current = x->cardinals(root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);

    for (uint32_t id : std::as_const(stacking)) {
        CaptureWindow w;
        w.windowID = id;
        const QList<uint32_t> pid = x->cardinals(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        w.pid = pid.isEmpty() ? 0 : pid.first();

        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
        if (!attributes) continue; // destroyed since the list was read
        const std::optional<QRect> native = nativeFrame(*x, id);
        if (!native) continue;
        w.nativeFrame = *native;
        // The first display is the default, and the last display containing the centre wins. With
        // no displays at all, the pixel rect is used as points unchanged.
        const CaptureDisplay* display = displays.isEmpty() ? nullptr : &displays.first();
        for (const CaptureDisplay& d : displays)
            if (d.nativeGeometry.contains(native->center())) display = &d;
        w.frame = display ? display->toPoints(*native) : QRectF(*native);

        w.title = textProperty(*x, id);
        w.owner = windowClass(*x, id);
        w.type = windowType(*x, id);

        const QList<uint32_t> state = x->cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
        const bool hidden = state.contains(x->atom("_NET_WM_STATE_HIDDEN"));
        if (state.contains(x->atom("_NET_WM_STATE_ABOVE"))) w.layer = 1;
        // Kept below overrides kept above when a window carries both, and dock or notification
        // overrides both.
        if (state.contains(x->atom("_NET_WM_STATE_BELOW"))) w.layer = -1;
        if (w.type == CaptureWindow::Type::dock || w.type == CaptureWindow::Type::notification)
            w.layer = 2;

        const QList<uint32_t> desktop = x->cardinals(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
        // A missing desktop, on either the window or the root, counts as the current desktop, so
        // the window is not hidden for lack of the property.
        const bool onCurrentDesktop = desktop.isEmpty() || current.isEmpty() ||
                                      desktop.first() == kAllDesktops ||
                                      desktop.first() == current.first();
        w.isOnScreen =
            attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && onCurrentDesktop;
        windows.append(w);
    }
    return windows;
}

QList<quint32> stackingOrder() {
    X11Connection* x = X11Connection::instance();
    if (!x) return {};
    auto lock = x->lock();
    // Same lookup and fallback as listWindows, without any per-window requests.
    QList<uint32_t> ids = x->cardinals(x->root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    if (ids.isEmpty()) ids = x->cardinals(x->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    std::reverse(ids.begin(), ids.end());
    return QList<quint32>(ids.begin(), ids.end());
}
