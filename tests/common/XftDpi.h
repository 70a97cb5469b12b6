#pragma once

// The Xft.dpi an X11 test entry asks for (TESSARIN_TEST_XFT_DPI), set in the root window's
// resources before Qt connects and reads them: Qt's scale factor is then that dpi over 96.
#include <QByteArray>

#include <xcb/xcb.h>

inline void setXftDpiFromEnvironment(xcb_connection_t* c, const xcb_screen_t* screen) {
    const QByteArray dpi = qgetenv("TESSARIN_TEST_XFT_DPI");
    if (dpi.isEmpty()) return;
    const QByteArray resources = "Xft.dpi:\t" + dpi + '\n';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                        XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.constData());
}
