#include "platform/WindowBehavior.h"
#include "platform/ApplicationX11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <optional>

namespace WindowBehavior {

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;
// How often a request is sent again while the window manager keeps reporting something
// else; past that it has made up its mind and asking on would only loop.
constexpr int kMaxResends = 8;
constexpr uint32_t kWithdrawnState = 0;   // ICCCM WM_STATE
constexpr uint32_t kRemove = 0, kAdd = 1; // _NET_WM_STATE actions
constexpr uint32_t kFromApplication = 1;  // EWMH source indication: an ordinary application

template <typename T> using Reply = std::unique_ptr<T, decltype(&free)>;

xcb_connection_t* connection() {
    auto* x11 = applicationX11();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

QList<uint32_t> values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                       xcb_atom_t type) {
    const auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr), &free);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QList<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// The window's native id, without creating one for a window that has none yet.
xcb_window_t nativeWindow(const QWidget* window) {
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !handle->handle()) return XCB_WINDOW_NONE;
    return xcb_window_t(handle->winId());
}

struct Atoms {
    xcb_atom_t desktop, currentDesktop, state, sticky, above, wmState;
    explicit Atoms(xcb_connection_t* c)
        : desktop(atom(c, "_NET_WM_DESKTOP")), currentDesktop(atom(c, "_NET_CURRENT_DESKTOP")),
          state(atom(c, "_NET_WM_STATE")), sticky(atom(c, "_NET_WM_STATE_STICKY")),
          above(atom(c, "_NET_WM_STATE_ABOVE")), wmState(atom(c, "WM_STATE")) {}
};

// Keeps each window's requested workspace (and its stay-on-top flag) in the window
// manager's hands, by watching the properties the window manager sets on the window.
class Keeper final : public QAbstractNativeEventFilter {
public:
    static Keeper* instance(xcb_connection_t* c) {
        static Keeper* keeper = [c] {
            auto* k = new Keeper(c);
            QCoreApplication::instance()->installNativeEventFilter(k);
            return k;
        }();
        return keeper;
    }

    const Atoms& atoms() const { return m_atoms; }

    void request(QWidget* window, uint32_t desktop) {
        m_wishes.insert(window, Wish{window, desktop, 0});
        apply(window, true);
    }

    // The desktop a window was asked to be on, if it was.
    std::optional<uint32_t> wishOf(const QWidget* window) const {
        const auto it = m_wishes.constFind(const_cast<QWidget*>(window));
        if (it == m_wishes.constEnd() || !it->window) return std::nullopt;
        return it->desktop;
    }

    uint32_t currentDesktop() const {
        return values(m_connection, rootOf(m_connection), m_atoms.currentDesktop, XCB_ATOM_CARDINAL)
            .value(0, 0);
    }

    // A one-time move for a window nobody asked to keep anywhere: the user may move it on
    // later, and the window manager's word then stands.
    void moveOnce(QWidget* window, uint32_t desktop) {
        xcb_connection_t* c = m_connection;
        const xcb_window_t id = nativeWindow(window);
        const QList<uint32_t> wmState = values(c, id, m_atoms.wmState, m_atoms.wmState);
        const bool managed = !wmState.isEmpty() && wmState.first() != kWithdrawnState;
        const QList<uint32_t> current = values(c, id, m_atoms.desktop, XCB_ATOM_CARDINAL);
        if (!current.isEmpty() && (current.first() == desktop || current.first() == kAllDesktops))
            return;
        if (managed || window->isVisible()) {
            ask(id, m_atoms.desktop, {desktop, kFromApplication});
        } else if (!current.isEmpty()) {
            // A hidden window that still carries an old workspace would be mapped there.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, m_atoms.desktop, XCB_ATOM_CARDINAL,
                                32, 1, &desktop);
        }
        xcb_flush(c);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || m_wishes.isEmpty()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->atom != m_atoms.wmState && notify->atom != m_atoms.desktop &&
            notify->atom != m_atoms.state)
            return false;
        for (auto it = m_wishes.begin(); it != m_wishes.end();) {
            if (!it->window) {
                it = m_wishes.erase(it);
                continue;
            }
            if (nativeWindow(it->window) == notify->window) apply(it->window, false);
            ++it;
        }
        return false;
    }

private:
    struct Wish {
        QPointer<QWidget> window;
        uint32_t desktop = 0;
        int resends = 0;
    };

    explicit Keeper(xcb_connection_t* c) : m_connection(c), m_atoms(c) {}

    // Makes the window carry or ask for what was requested. `fresh` marks a new request,
    // which a shown window always sends; afterwards only a differing report is answered.
    void apply(QWidget* window, bool fresh) {
        xcb_connection_t* c = m_connection;
        const xcb_window_t id = nativeWindow(window);
        auto wish = m_wishes.find(window);
        if (id == XCB_WINDOW_NONE || wish == m_wishes.end() || !wish->window) return;
        const bool all = wish->desktop == kAllDesktops;
        const bool above = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        const QList<uint32_t> wmState = values(c, id, m_atoms.wmState, m_atoms.wmState);
        const bool managed = !wmState.isEmpty() && wmState.first() != kWithdrawnState;
        const QList<uint32_t> desktop = values(c, id, m_atoms.desktop, XCB_ATOM_CARDINAL);
        const QList<uint32_t> state = values(c, id, m_atoms.state, XCB_ATOM_ATOM);
        const bool desktopHolds = !desktop.isEmpty() && desktop.first() == wish->desktop;
        const bool aboveHolds = state.contains(m_atoms.above) == above;

        // A window not shown carries the request itself: the window manager reads these
        // properties when it takes the window on, and erases them when it lets a window go,
        // so they are written again. Once the window is shown they are the window manager's
        // alone, managed or not yet: it may have read them already and never reads them again,
        // so a late write would only leave them saying what the window manager did not do
        // (and a later request for what it did do would then change nothing).
        if (!managed && !window->isVisible()) {
            if (!desktopHolds)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, m_atoms.desktop,
                                    XCB_ATOM_CARDINAL, 32, 1, &wish->desktop);
            if (state.contains(m_atoms.sticky) != all || !aboveHolds) {
                QList<uint32_t> next = state;
                next.removeAll(m_atoms.sticky);
                next.removeAll(m_atoms.above);
                if (all) next.append(m_atoms.sticky);
                if (above) next.append(m_atoms.above);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, m_atoms.state, XCB_ATOM_ATOM, 32,
                                    uint32_t(next.size()), next.constData());
            }
        }
        // A shown window is managed by the time the messages arrive even when it is not yet
        // (its map came first), so a new request is always sent; a window manager ignores them
        // for windows it does not manage. Once managed, only its report that differs from the
        // request is answered.
        const bool differs = managed && !(desktopHolds && aboveHolds);
        // Counted per stretch of disagreement: a window the window manager lets go and takes
        // on again, or one that came to hold, starts over.
        if (!differs) wish->resends = 0;
        if (window->isVisible() && (fresh || (differs && wish->resends++ < kMaxResends))) {
            ask(id, m_atoms.desktop, {wish->desktop, kFromApplication});
            ask(id, m_atoms.state, {all ? kAdd : kRemove, m_atoms.sticky, 0, kFromApplication});
            ask(id, m_atoms.state, {above ? kAdd : kRemove, m_atoms.above, 0, kFromApplication});
        }
        xcb_flush(c);
    }

    // An EWMH client message about `window`, sent to the root as the window manager expects.
    void ask(xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        int i = 0;
        for (uint32_t v : data)
            event.data.data32[i++] = v;
        xcb_send_event(m_connection, 0, rootOf(m_connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }

    xcb_connection_t* m_connection;
    Atoms m_atoms;
    QHash<QWidget*, Wish> m_wishes;
};

} // namespace

bool setOnAllWorkspaces(QWidget* window, bool all) {
    xcb_connection_t* c = connection();
    if (!c || nativeWindow(window) == XCB_WINDOW_NONE) return false;
    Keeper* keeper = Keeper::instance(c);
    uint32_t desktop = kAllDesktops;
    if (!all)
        desktop =
            values(c, rootOf(c), keeper->atoms().currentDesktop, XCB_ATOM_CARDINAL).value(0, 0);
    keeper->request(window, desktop);
    return true;
}

bool bringToCurrentWorkspace(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || nativeWindow(window) == XCB_WINDOW_NONE) return false;
    Keeper* keeper = Keeper::instance(c);
    const std::optional<uint32_t> wish = keeper->wishOf(window);
    if (wish && *wish == kAllDesktops) return true;
    const uint32_t current = keeper->currentDesktop();
    if (wish) {
        if (*wish != current) keeper->request(window, current);
    } else {
        keeper->moveOnce(window, current);
    }
    return true;
}

bool followWorkspacesOf(QWidget* window, const QWidget* leader) {
    xcb_connection_t* c = connection();
    if (!c || nativeWindow(window) == XCB_WINDOW_NONE) return false;
    Keeper* keeper = Keeper::instance(c);
    const std::optional<uint32_t> wish = keeper->wishOf(leader);
    if (!wish) return false;
    keeper->request(window, *wish);
    return true;
}

long workspaceOf(const QWidget* window) {
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE) return -2;
    // Before the window manager has the window, the property is only what we asked for.
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const QList<uint32_t> state = values(c, id, wmState, wmState);
    if (state.isEmpty() || state.first() == kWithdrawnState) return -2;
    const QList<uint32_t> desktop = values(c, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (desktop.isEmpty()) return -2;
    return desktop.first() == kAllDesktops ? -1 : long(desktop.first());
}

bool isKeptAbove(const QWidget* window) {
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE) return false;
    return values(c, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM)
        .contains(atom(c, "_NET_WM_STATE_ABOVE"));
}

namespace {

// Holds a window that is larger than the pixels it is to show, on a server without Shape, in a
// window of exactly those pixels: X shows of a window only what lies within its parent. The
// holder lives while the window is shown, and gives the window back to the root when it hides.
class Holder final : public QObject {
public:
    static void hold(QWidget* window, xcb_connection_t* c, const QRect& native) {
        QPointer<Holder>& holder = holders()[window];
        if (!holder) holder = new Holder(window, c);
        holder->place(native);
    }

    static void release(QWidget* window) { delete holders().take(window).data(); }

    ~Holder() override {
        letGo();
        forget();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // At once: a holder left on screen would show what lay below when it was mapped. Out of
        // the list at once too: the window shown again before this one is deleted gets a new one.
        if (watched == m_window && event->type() == QEvent::Hide) {
            letGo();
            forget();
            deleteLater();
        }
        return false;
    }

private:
    Holder(QWidget* window, xcb_connection_t* c)
        : QObject(window), m_window(window), m_connection(c), m_holder(xcb_generate_id(c)) {
        // Never seen itself: the window it holds covers all of it.
        const uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_holder, rootOf(c), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        window->installEventFilter(this);
    }

    static QHash<const QWidget*, QPointer<Holder>>& holders() {
        static QHash<const QWidget*, QPointer<Holder>> all;
        return all;
    }

    // Leaves the list, unless the window has another holder there by now.
    void forget() {
        if (holders().value(m_window) == this) holders().remove(m_window);
    }

    void letGo() {
        if (m_holder == XCB_WINDOW_NONE) return;
        const xcb_window_t id = nativeWindow(m_window);
        if (id != XCB_WINDOW_NONE)
            xcb_reparent_window(m_connection, id, rootOf(m_connection), 0, 0);
        xcb_destroy_window(m_connection, m_holder);
        xcb_flush(m_connection);
        m_holder = XCB_WINDOW_NONE;
    }

    void place(const QRect& native) {
        const uint32_t values[] = {uint32_t(native.x()), uint32_t(native.y()),
                                   uint32_t(native.width()), uint32_t(native.height()),
                                   XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection, m_holder,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
        xcb_reparent_window(m_connection, nativeWindow(m_window), m_holder, 0, 0);
        xcb_map_window(m_connection, m_holder);
    }

    QWidget* m_window;
    xcb_connection_t* m_connection;
    xcb_window_t m_holder;
};

} // namespace

bool placeOnPixels(QWidget* window, const QRect& native) {
    xcb_connection_t* c = connection();
    const xcb_window_t id = nativeWindow(window);
    if (!c || id == XCB_WINDOW_NONE || native.isEmpty()) return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    const bool canShape = shape && shape->present;
    // The size Qt gives the X window for the window's points: Qt takes the window's size in
    // points back from the X window's size, so the window keeps its points only at this size.
    const double factor = window->windowHandle()->devicePixelRatio();
    const QSize qtPixels(qRound(window->width() * factor), qRound(window->height() * factor));
    const QSize size = native.size().expandedTo(qtPixels);
    const bool held = !canShape && size != native.size();
    // A held window lies at its holder's origin; its holder is on `native`.
    const QPoint origin = held ? QPoint(0, 0) : native.topLeft();
    const uint32_t values[] = {uint32_t(origin.x()), uint32_t(origin.y()), uint32_t(size.width()),
                               uint32_t(size.height())};
    xcb_configure_window(c, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (held) {
        Holder::hold(window, c, native);
    } else {
        Holder::release(window);
    }
    if (canShape && size != native.size()) {
        // Shows, and takes the pointer in, only `native`'s pixels of the larger window.
        const xcb_rectangle_t shown{0, 0, uint16_t(native.width()), uint16_t(native.height())};
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0, 1, &shown);
    } else if (canShape) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_PIXMAP_NONE);
    }
    xcb_flush(c);
    return true;
}

} // namespace WindowBehavior
