#pragma once

// Where a widget's X window shows on the server, in X pixels: its rectangle on the root, cut to
// its bounding shape where it has one and to the windows it lies in (a window larger than what it
// shows).
#include "XcbReply.h"
#include "platform/X11Connection.h"

#include <QRect>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

inline QRect windowOnServer(QWidget* widget) {
    X11Connection* x = X11Connection::instance();
    auto lock = x->lock();
    xcb_connection_t* c = x->connection();
    const xcb_window_t id = xcb_window_t(widget->winId());
    const XcbReply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    const XcbReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, x->root(), 0, 0), nullptr));
    if (!g || !t) return {};
    QRect shown(0, 0, g->width, g->height);
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape && shape->present) {
        const XcbReply<xcb_shape_query_extents_reply_t> e(
            xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, id), nullptr));
        if (e && e->bounding_shaped)
            shown &= QRect(e->bounding_shape_extents_x, e->bounding_shape_extents_y,
                           e->bounding_shape_extents_width, e->bounding_shape_extents_height);
    }
    shown.translate(t->dst_x, t->dst_y);
    // X shows of a window only what lies within each window above it.
    for (xcb_window_t window = id;;) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == x->root()) break;
        window = tree->parent;
        const XcbReply<xcb_get_geometry_reply_t> pg(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        const XcbReply<xcb_translate_coordinates_reply_t> pt(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, x->root(), 0, 0), nullptr));
        if (!pg || !pt) return {};
        shown &= QRect(pt->dst_x, pt->dst_y, pg->width, pg->height);
    }
    return shown;
}
