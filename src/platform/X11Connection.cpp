/*
 * Keeps one process-wide xcb connection: the screen it opened on, which of five extensions it may
 * use, and a cache of interned atoms. Properties are read through it as 32-bit lists or byte
 * strings, and the selection owner tells whether a compositor is running. instance() opens the
 * connection on first use; when that fails it returns null for the rest of the process, because
 * the static is initialised only once. windowSystemReachable stands apart: before any Qt
 * application exists, it decides whether the platform Qt will try can be reached.
 */
#include "platform/X11Connection.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinerama.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;
} // namespace

X11Connection* X11Connection::instance() {
    // The lambda runs once under C++ static initialisation, so a failed open is never retried.
    static X11Connection* shared = [] {
        auto* c = new X11Connection;
        if (!c->open()) {
            delete c;
            return static_cast<X11Connection*>(nullptr);
        }
        return c;
    }();
    return shared;
}

bool X11Connection::open() {
    // A null display name makes xcb use DISPLAY, and m_screenNumber receives the screen that name
    // selects.
    m_connection = xcb_connect(nullptr, &m_screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        if (m_connection) xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps the roots iterator to the selected screen. Running out of screens means the number
    // named none.
    for (int i = 0; i < m_screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) return false;
    m_screen = it.data;

    // A request to an extension the server lacks closes the whole connection (libxcb shuts it
    // down with XCB_CONN_CLOSED_EXT_NOTSUPPORTED), so each is asked about before any request.
    xcb_extension_t* const extensions[] = {&xcb_shm_id, &xcb_xfixes_id, &xcb_composite_id,
                                           &xcb_randr_id, &xcb_xinerama_id};
    // All five queries are sent first so they travel together; each xcb_get_extension_data below
    // then waits only for its own reply.
    for (xcb_extension_t* extension : extensions)
        xcb_prefetch_extension_data(m_connection, extension);
    const auto present = [this](xcb_extension_t* extension) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(m_connection, extension);
        return data && data->present;
    };
    const bool shmPresent = present(&xcb_shm_id);
    const bool fixesPresent = present(&xcb_xfixes_id);
    const bool compositePresent = present(&xcb_composite_id);
    const bool randrPresent = present(&xcb_randr_id);
    const bool xineramaPresent = present(&xcb_xinerama_id);

    Reply<xcb_shm_query_version_reply_t> shm;
    Reply<xcb_xfixes_query_version_reply_t> fixes;
    Reply<xcb_composite_query_version_reply_t> composite;
    Reply<xcb_randr_query_version_reply_t> randr;
    Reply<xcb_xinerama_is_active_reply_t> xinerama;
    // Each version query is sent only after presence is confirmed, as the comment above requires.
    // A missing reply leaves the Reply null, and the extension counts as unusable.
    if (shmPresent)
        shm.reset(xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection),
                                              nullptr));
    if (fixesPresent)
        fixes.reset(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 4, 0), nullptr));
    if (compositePresent)
        composite.reset(xcb_composite_query_version_reply(
            m_connection, xcb_composite_query_version(m_connection, 0, 4), nullptr));
    if (randrPresent)
        randr.reset(xcb_randr_query_version_reply(
            m_connection, xcb_randr_query_version(m_connection, 1, 5), nullptr));
    if (xineramaPresent)
        xinerama.reset(xcb_xinerama_is_active_reply(m_connection,
                                                    xcb_xinerama_is_active(m_connection), nullptr));
    m_hasShm = shm != nullptr;
    m_hasXFixes = fixes && fixes->major_version >= 1;
    // Composite counts only from version 0.2 onward.
    m_hasComposite = composite && (composite->major_version > 0 || composite->minor_version >= 2);
    // -1 means no RandR. A major version above 1 maps to 99 so any minor-version test passes; 1.5
    // gives 5 and 2.0 gives 99.
    m_randrMinor = !randr ? -1 : randr->major_version > 1 ? 99 : int(randr->minor_version);
    m_hasXinerama = xinerama && xinerama->state != 0;
    return true;
}

uint32_t X11Connection::root() const {
    // 0 when no screen was found.
    return m_screen ? m_screen->root : 0;
}

uint32_t X11Connection::atom(const char* name) {
    // The lookup and the intern round trip both run under the mutex, so concurrent callers wait. A
    // failed intern is cached as XCB_ATOM_NONE and not asked again.
    std::lock_guard<std::mutex> guard(m_atomMutex);
    const QByteArray key(name);
    for (const auto& [known, value] : std::as_const(m_atoms))
        if (known == key) return value;
    auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    const uint32_t value = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    m_atoms.append({key, value});
    return value;
}

QList<uint32_t> X11Connection::cardinals(uint32_t window, const char* property, uint32_t type) {
    QList<uint32_t> values;
    // The length is in 32-bit units: 1 << 16 units is at most 256 KiB, and anything longer is cut
    // off. A property of another type or format gives an empty list rather than misread data.
    auto cookie = xcb_get_property(m_connection, 0, window, atom(property), type, 0, 1 << 16);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type) return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length comes back in bytes, so dividing by 4 gives the count of 32-bit items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

QByteArray X11Connection::bytes(uint32_t window, const char* property, uint32_t type) {
    auto cookie = xcb_get_property(m_connection, 0, window, atom(property), type, 0, 1 << 16);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    // Only 8-bit data of the asked type is returned; any other case gives an empty array.
    if (!reply || reply->format != 8 || reply->type != type) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

bool X11Connection::compositorRunning() {
    // EWMH names the compositing manager's selection per screen; screen 0 gives "_NET_WM_CM_S0".
    // The selection has an owner only while a compositor runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screenNumber);
    auto cookie = xcb_get_selection_owner(m_connection, atom(name.constData()));
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_connection, cookie, nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool windowSystemReachable(int argc, char** argv) {
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    QByteArray display = qgetenv("DISPLAY");
    // Command-line options override the environment, and a later option wins. An option in the
    // last position has no value and is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "-platform" || option == "--platform") platforms = argv[i + 1];
        if (option == "-display" || option == "--display") display = argv[i + 1];
    }
    // With no choice made, a Wayland session counts as trying wayland, then xcb; any other session
    // tries xcb only.
    if (platforms.isEmpty())
        platforms = qgetenv("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    for (const QByteArray& entry : platforms.split(';')) {
        // A platform's options follow its name after a colon.
        const QByteArray name = entry.split(':').first().trimmed();
        // Any named platform other than xcb counts as reachable without a check, since only an X
        // server can be probed here.
        if (!name.isEmpty() && name != "xcb") return true;
    }
    // A throwaway connection is opened only to test it and is closed at once.
    xcb_connection_t* probe =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const bool reachable = probe && !xcb_connection_has_error(probe);
    if (probe) xcb_disconnect(probe);
    return reachable;
}
