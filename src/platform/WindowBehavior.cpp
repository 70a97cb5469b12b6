#include "platform/WindowBehavior.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace WindowBehavior {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

long cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return -2;
    const uint32_t value = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return value == 0xFFFFFFFFu ? -1 : long(value);
}

xcb_window_t nativeWindow(const QWidget* window) {
    if (!window || !window->windowHandle()) return XCB_WINDOW_NONE;
    return xcb_window_t(window->windowHandle()->winId());
}

} // namespace

bool setOnAllWorkspaces(QWidget* window, bool all) {
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE) return false;
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    long target = all ? -1 : cardinal(c, root, atom(c, "_NET_CURRENT_DESKTOP"));
    if (target == -2) target = 0;
    const uint32_t value = target < 0 ? 0xFFFFFFFFu : uint32_t(target);
    if (window->isVisible()) {
        // A mapped window asks the window manager, which owns the property from then on.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = desktop;
        event.data.data32[0] = value;
        event.data.data32[1] = 1; // an ordinary application asks
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &value);
    }
    xcb_flush(c);
    return true;
}

long workspaceOf(const QWidget* window) {
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE) return -2;
    return cardinal(c, id, atom(c, "_NET_WM_DESKTOP"));
}

} // namespace WindowBehavior
