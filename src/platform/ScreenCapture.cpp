#include "platform/ScreenCapture.h"

#include "platform/PixelLayout.h"
#include "platform/ProcessMemory.h"
#include "platform/X11Connection.h"

#include <QColorSpace>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinerama.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

QString xError(const char* what, xcb_generic_error_t* error) {
    const QString text = QStringLiteral("%1 failed (X error %2)")
                             .arg(QLatin1String(what))
                             .arg(error ? int(error->error_code) : 0);
    std::free(error);
    return text;
}

xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id, uint8_t* depthOut) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == id) {
                if (depthOut) *depthOut = d.data->depth;
                return v.data;
            }
        }
    }
    return nullptr;
}

// The layout of `depth` on `visual`, or nothing with `error` set where its pixels cannot be
// read as colours (see unreadablePixelsProblem).
std::optional<PixelLayout> pixelLayout(xcb_connection_t* c, uint8_t depth,
                                       const xcb_visualtype_t* visual, QString* error) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    PixelLayout layout;
    layout.depth = depth;
    layout.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) {
            layout.bitsPerPixel = f.data->bits_per_pixel;
            layout.scanlinePad = f.data->scanline_pad;
        }
    const QString problem = unreadablePixelsProblem(visual ? int(visual->_class) : -1, depth,
                                                    layout.bitsPerPixel, layout.scanlinePad);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    layout.red = visual->red_mask;
    layout.green = visual->green_mask;
    layout.blue = visual->blue_mask;
    return layout;
}

struct ShmSegment {
    xcb_shm_seg_t id = 0;
    void* memory = nullptr;
    size_t size = 0;
};

// The one segment reads go through, guarded by the connection lock.
ShmSegment& shmSegment() {
    static ShmSegment segment;
    return segment;
}

void detachShmSegment(xcb_connection_t* c) {
    ShmSegment& segment = shmSegment();
    if (!segment.memory) return;
    xcb_shm_detach(c, segment.id);
    xcb_flush(c);
    shmdt(segment.memory);
    segment = {};
}

// Reads a drawable's area through a shared-memory segment, which avoids copying the pixels
// through the socket. Null when the server refuses (a remote display, for one). The segment
// is kept for the next read of the same size or less (setting one up costs more than the
// read, and one capture reads more than once) until the process goes idle: a display-sized
// segment is megabytes the tray should not hold between uses.
QImage shmGetImage(X11Connection& x, xcb_drawable_t drawable, const QRect& area,
                   const PixelLayout& layout, QString* error) {
    static const int released = ProcessMemory::addIdleRelease([] {
        X11Connection* x = X11Connection::instance();
        if (!x) return;
        auto lock = x->lock();
        detachShmSegment(x->connection());
    });
    Q_UNUSED(released);
    ShmSegment& segment = shmSegment();
    xcb_connection_t* c = x.connection();
    const size_t size = layout.bytesPerLine(area.width()) * area.height();
    if (segment.size < size) {
        detachShmSegment(c);
        const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shmId < 0) return {};
        void* memory = shmat(shmId, nullptr, 0);
        shmctl(shmId, IPC_RMID, nullptr); // freed once both sides detach
        if (memory == reinterpret_cast<void*>(-1)) return {};
        const xcb_shm_seg_t id = xcb_generate_id(c);
        if (xcb_generic_error_t* e =
                xcb_request_check(c, xcb_shm_attach_checked(c, id, uint32_t(shmId), 0))) {
            std::free(e);
            shmdt(memory);
            return {};
        }
        segment = {id, memory, size};
    }
    auto cookie =
        xcb_shm_get_image(c, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                          uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id, 0);
    Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, nullptr));
    if (!reply || reply->depth != layout.depth) return {};
    return pixelsToImage(static_cast<const uint8_t*>(segment.memory), size, area.width(),
                         area.height(), layout, error);
}

// Reads a drawable's area of `depth` on `visual` as an sRGB image, through shared memory where
// the server offers it and GetImage where not.
QImage getImage(X11Connection& x, xcb_drawable_t drawable, const QRect& area, uint8_t depth,
                const xcb_visualtype_t* visual, QString* error) {
    xcb_connection_t* c = x.connection();
    const std::optional<PixelLayout> layout = pixelLayout(c, depth, visual, error);
    if (!layout) return {};
    if (x.hasShm()) {
        QString shmError;
        QImage image = shmGetImage(x, drawable, area, *layout, &shmError);
        if (!image.isNull()) return image;
        if (!shmError.isEmpty()) {
            if (error) *error = shmError;
            return {};
        }
    }
    xcb_generic_error_t* e = nullptr;
    auto cookie =
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u);
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, &e));
    if (!reply) {
        if (error) *error = xError("GetImage", e);
        return {};
    }
    if (reply->depth != depth) {
        if (error)
            *error =
                QStringLiteral("GetImage returned depth %1, not %2").arg(reply->depth).arg(depth);
        return {};
    }
    return pixelsToImage(xcb_get_image_data(reply.get()),
                         size_t(xcb_get_image_data_length(reply.get())), area.width(),
                         area.height(), *layout, error);
}

void drawCursor(X11Connection& x, QImage& image, QPoint nativeOrigin) {
    if (!x.hasXFixes()) return;
    xcb_connection_t* c = x.connection();
    auto cookie = xcb_xfixes_get_cursor_image(c);
    Reply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, cookie, nullptr));
    if (!reply || reply->width == 0 || reply->height == 0) return;
    // XFixes delivers premultiplied ARGB, one 32-bit value per pixel.
    const QImage cursor(
        reinterpret_cast<const uchar*>(xcb_xfixes_get_cursor_image_cursor_image(reply.get())),
        reply->width, reply->height, reply->width * 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.drawImage(QPoint(reply->x - reply->xhot, reply->y - reply->yhot) - nativeOrigin,
                      cursor);
}

QString atomName(xcb_connection_t* c, xcb_atom_t atom) {
    const Reply<xcb_get_atom_name_reply_t> name(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!name) return {};
    return QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                             xcb_get_atom_name_name_length(name.get()));
}

// A part of the root window the server shows on one monitor, in X pixels, with the name Qt
// gives the screen there (none from Xinerama, which names nothing).
struct ServerMonitor {
    QString name;
    QRect geometry;
};

// RandR 1.5's monitors, which Qt makes its screens from.
QList<ServerMonitor> randrMonitors(xcb_connection_t* c, xcb_window_t root) {
    QList<ServerMonitor> monitors;
    const Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply) return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it))
        monitors.append({atomName(c, it.data->name),
                         QRect(it.data->x, it.data->y, it.data->width, it.data->height)});
    return monitors;
}

// The outputs that a CRTC shows, by output name, which Qt makes its screens from on a server
// before RandR 1.5. `resources` is a reply to GetScreenResourcesCurrent (RandR 1.3) or to
// GetScreenResources (1.2), which list the same things.
template <class Resources, class Outputs, class Length>
QList<ServerMonitor> randrOutputs(xcb_connection_t* c, const Resources* resources,
                                  Outputs outputsOf, Length lengthOf) {
    QList<ServerMonitor> monitors;
    if (!resources) return monitors;
    const xcb_randr_output_t* outputs = outputsOf(resources);
    const int count = lengthOf(resources);
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr));
        if (!output || output->crtc == XCB_NONE) continue;
        const Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, output->crtc, resources->config_timestamp), nullptr));
        if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
        monitors.append({QString::fromUtf8(reinterpret_cast<const char*>(
                                               xcb_randr_get_output_info_name(output.get())),
                                           xcb_randr_get_output_info_name_length(output.get())),
                         QRect(crtc->x, crtc->y, crtc->width, crtc->height)});
    }
    return monitors;
}

// The outputs by the request the server's RandR has: GetScreenResourcesCurrent, which does
// not make the server probe its outputs again, from 1.3 on.
QList<ServerMonitor> randrOutputs(X11Connection& x) {
    xcb_connection_t* c = x.connection();
    if (x.hasRandrCurrentResources()) {
        const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
            xcb_randr_get_screen_resources_current_reply(
                c, xcb_randr_get_screen_resources_current(c, x.root()), nullptr));
        return randrOutputs(c, resources.get(), xcb_randr_get_screen_resources_current_outputs,
                            xcb_randr_get_screen_resources_current_outputs_length);
    }
    const Reply<xcb_randr_get_screen_resources_reply_t> resources(
        xcb_randr_get_screen_resources_reply(c, xcb_randr_get_screen_resources(c, x.root()),
                                             nullptr));
    return randrOutputs(c, resources.get(), xcb_randr_get_screen_resources_outputs,
                        xcb_randr_get_screen_resources_outputs_length);
}

QList<ServerMonitor> xineramaScreens(xcb_connection_t* c) {
    QList<ServerMonitor> monitors;
    const Reply<xcb_xinerama_query_screens_reply_t> reply(
        xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), nullptr));
    if (!reply) return monitors;
    const xcb_xinerama_screen_info_t* screens = xcb_xinerama_query_screens_screen_info(reply.get());
    const int count = xcb_xinerama_query_screens_screen_info_length(reply.get());
    for (int i = 0; i < count; ++i)
        monitors.append(
            {{}, QRect(screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height)});
    return monitors;
}

// The monitors as the server has them: RandR's where it has RandR, Xinerama's where it has
// Xinerama alone. Each extension is asked for only where the server has it (see X11Connection).
QList<ServerMonitor> serverMonitors(X11Connection& x) {
    xcb_connection_t* c = x.connection();
    QList<ServerMonitor> monitors;
    if (x.hasRandrMonitors()) monitors = randrMonitors(c, x.root());
    if (monitors.isEmpty() && x.hasRandrOutputs()) monitors = randrOutputs(x);
    if (monitors.isEmpty() && x.hasXinerama()) monitors = xineramaScreens(c);
    return monitors;
}

// The X server's own geometry of each of Qt's screens, in X pixels: the monitor of the
// screen's name; else the one that begins where the screen does and is as large (Qt keeps a
// screen's corner in X pixels and divides only its size by the scale factor, rounded); else,
// for the only screen, the whole root window. Screens none of these find are left out. The
// size matters where Qt makes one screen of the whole root over several Xinerama heads: the
// first head begins where that screen does.
QHash<QScreen*, QRect> nativeGeometries(const QList<QScreen*>& screens) {
    QHash<QScreen*, QRect> geometries;
    X11Connection* x = X11Connection::instance();
    if (!x) return geometries;
    auto lock = x->lock();
    const QList<ServerMonitor> monitors = serverMonitors(*x);
    for (QScreen* screen : screens) {
        const auto named = std::find_if(monitors.begin(), monitors.end(), [&](const auto& m) {
            return !m.name.isEmpty() && m.name == screen->name();
        });
        const QSizeF pixels = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
        const auto cornered = std::find_if(monitors.begin(), monitors.end(), [&](const auto& m) {
            return m.geometry.topLeft() == screen->geometry().topLeft() &&
                   qAbs(m.geometry.width() - pixels.width()) < screen->devicePixelRatio() &&
                   qAbs(m.geometry.height() - pixels.height()) < screen->devicePixelRatio();
        });
        if (named != monitors.end())
            geometries.insert(screen, named->geometry);
        else if (cornered != monitors.end())
            geometries.insert(screen, cornered->geometry);
        else if (screens.size() == 1)
            geometries.insert(
                screen, QRect(0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels));
    }
    return geometries;
}

} // namespace

QRectF CaptureDisplay::toPoints(const QRectF& native) const {
    const QPointF origin = frame.topLeft() + (native.topLeft() - nativeGeometry.topLeft()) / scale;
    return {origin, native.size() / scale};
}

QRectF CaptureDisplay::toNative(const QRectF& points) const {
    const QPointF origin =
        QPointF(nativeGeometry.topLeft()) + (points.topLeft() - frame.topLeft()) * scale;
    return {origin, points.size() * scale};
}

QList<CaptureDisplay> currentDisplays() {
    QList<CaptureDisplay> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QHash<QScreen*, QRect> native = nativeGeometries(screens);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens.at(i);
        CaptureDisplay d;
        d.displayID = quint32(i + 1);
        d.frame = screen->geometry();
        d.scale = screen->devicePixelRatio();
        // The server's own geometry in X pixels: Qt's geometry in points times the ratio is
        // rounded under a fractional scale factor.
        d.nativeGeometry = native.value(screen, d.toNative(d.frame).toAlignedRect());
        displays.append(d);
    }
    return displays;
}

QScreen* screenUnderMouse() {
    const QPoint pointer = QCursor::pos();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(pointer)) return screen;
    return nullptr;
}

std::optional<quint32> displayID(QScreen* screen) {
    const qsizetype index = screen ? QGuiApplication::screens().indexOf(screen) : -1;
    if (index < 0) return std::nullopt;
    return quint32(index + 1);
}

QImage grabScreenArea(const QRect& native, bool withCursor, QString* error) {
    X11Connection* x = X11Connection::instance();
    if (!x) {
        if (error) *error = QStringLiteral("No X server to capture from");
        return {};
    }
    if (native.isEmpty()) {
        if (error) *error = QStringLiteral("Nothing to capture: the area is empty");
        return {};
    }
    auto lock = x->lock();
    xcb_screen_t* screen = x->screen();
    const QRect rootRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QRect area = native & rootRect;
    if (area.isEmpty()) {
        if (error) *error = QStringLiteral("The area lies outside the screen");
        return {};
    }
    uint8_t depth = screen->root_depth;
    xcb_visualtype_t* visual = findVisual(screen, screen->root_visual, &depth);
    QImage grabbed = getImage(*x, screen->root, area, screen->root_depth, visual, error);
    if (grabbed.isNull()) return {};

    QImage image = std::move(grabbed);
    if (area != native) {
        QImage whole(native.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        whole.setColorSpace(QColorSpace::SRgb);
        QPainter painter(&whole);
        painter.drawImage(area.topLeft() - native.topLeft(), image);
        painter.end();
        image = std::move(whole);
    }
    if (withCursor) drawCursor(*x, image, native.topLeft());
    return image;
}

bool compositorRunning() {
    X11Connection* x = X11Connection::instance();
    if (!x) return false;
    auto lock = x->lock();
    return x->compositorRunning();
}

QImage grabWindowPixels(quint32 windowID, const QRect& nativeFrame, QString* error) {
    X11Connection* x = X11Connection::instance();
    if (!x || !x->hasComposite()) {
        if (error) *error = QStringLiteral("The X server has no Composite extension");
        return {};
    }
    auto lock = x->lock();
    if (!x->compositorRunning()) {
        if (error) *error = QStringLiteral("No compositing manager runs");
        return {};
    }
    xcb_connection_t* c = x->connection();
    // The window manager reparents clients into frames; the frame is what is redirected.
    xcb_window_t toplevel = windowID;
    for (;;) {
        xcb_generic_error_t* e = nullptr;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, toplevel), &e));
        if (!tree) {
            if (error) *error = xError("QueryTree", e);
            return {};
        }
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
        toplevel = tree->parent;
    }
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, toplevel), &e));
    if (!attributes) {
        if (error) *error = xError("GetWindowAttributes", e);
        return {};
    }
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, toplevel), &e));
    if (!geometry) {
        if (error) *error = xError("GetGeometry", e);
        return {};
    }
    const int border = geometry->border_width;
    const QRect toplevelRect(geometry->x, geometry->y, geometry->width + 2 * border,
                             geometry->height + 2 * border);
    const QRect wanted =
        nativeFrame.translated(-toplevelRect.topLeft()) & QRect(QPoint(0, 0), toplevelRect.size());
    if (wanted.isEmpty()) {
        if (error) *error = QStringLiteral("The window lies outside its own frame");
        return {};
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if ((e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, toplevel, pixmap)))) {
        if (error) *error = xError("NameWindowPixmap", e);
        return {};
    }
    uint8_t depth = geometry->depth;
    xcb_visualtype_t* visual = findVisual(x->screen(), attributes->visual, &depth);
    QImage image = getImage(*x, pixmap, wanted, geometry->depth, visual, error);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return image;
}
