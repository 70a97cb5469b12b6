#pragma once

// What an X11 test entry run once per kind of server (add_server_tests in tests/CMakeLists.txt)
// asks of its server, read from its environment and set before Qt connects and reads it:
// TESSARIN_TEST_XFT_DPI sets Xft.dpi on the root window (Qt's scale factor is then that dpi over
// 96); TESSARIN_TEST_MONITORS=2 splits the root into two RandR monitors, left and right, and
// =2accented names the right one with a letter outside ASCII; TESSARIN_TEST_WITHOUT_SHAPE=1 says
// the test is told the server has no Shape extension (see x11-session.sh's preload).
#include "XcbReply.h"
#include "platform/X11Connection.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <dlfcn.h>

inline void setXftDpiFromEnvironment(xcb_connection_t* c, const xcb_screen_t* screen) {
    const QByteArray dpi = qgetenv("TESSARIN_TEST_XFT_DPI");
    if (dpi.isEmpty()) return;
    const QByteArray resources = "Xft.dpi:\t" + dpi + '\n';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                        XCB_ATOM_STRING, 8, uint32_t(resources.size()), resources.constData());
}

inline bool twoMonitorsAsked() {
    return qgetenv("TESSARIN_TEST_MONITORS").startsWith('2');
}

// Splits the root of `screen` into the monitors the entry asks for, with xrandr; false when
// that failed. The left monitor takes over the server's one output (whose own monitor would be
// a third screen over both); the right one shows none. An accented name is bytes Qt reads as
// Latin-1, so its screen's name is not the server's and the screen is found by where it lies.
inline bool splitMonitorsFromEnvironment(const xcb_screen_t* screen) {
    if (!twoMonitorsAsked()) return true;
    const int half = screen->width_in_pixels / 2;
    const int height = screen->height_in_pixels;
    const QByteArray right = qgetenv("TESSARIN_TEST_MONITORS") == "2accented"
                                 ? QByteArray("\xc3\x89") + "CRAN"
                                 : QByteArray("RIGHT");
    for (const QByteArray& monitor :
         {QByteArray("LEFT %1/300x%2/200+0+0 screen"), right + " %1/300x%2/200+%1+0 none"}) {
        const QByteArray command =
            "xrandr --setmonitor " + QString::fromLatin1(monitor).arg(half).arg(height).toLatin1();
        if (std::system(command.constData()) != 0) return false;
    }
    return true;
}

// The monitors the entry made, in X pixels: the whole root, or its two halves.
inline QList<QRect> expectedMonitors() {
    X11Connection* x = X11Connection::instance();
    const QSize root(x->screen()->width_in_pixels, x->screen()->height_in_pixels);
    if (!twoMonitorsAsked()) return {QRect(QPoint(0, 0), root)};
    const int half = root.width() / 2;
    return {QRect(0, 0, half, root.height()), QRect(half, 0, half, root.height())};
}

inline bool shapeAbsenceAsked() {
    return qgetenv("TESSARIN_TEST_WITHOUT_SHAPE") == "1";
}

// Whether the libraries of this process, Qt's and libxcb itself, are told that the server of `c`
// has the Shape extension: the lookup the process's libraries reach, not the test's own call,
// which would find the test's lookup whether the libraries do or not.
inline bool shapePresent(xcb_connection_t* c) {
    using Lookup = const xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_extension_t*);
    const auto lookup = reinterpret_cast<Lookup>(dlsym(RTLD_DEFAULT, "xcb_get_extension_data"));
    const xcb_query_extension_reply_t* data = lookup ? lookup(c, &xcb_shape_id) : nullptr;
    return data && data->present;
}
