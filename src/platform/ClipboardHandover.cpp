#include "platform/ClipboardHandover.h"

#include "platform/Quit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <optional>

// After every Qt header: Xlib's macros (None, Bool, Status) would change them.
#include <X11/Xlib.h>

namespace {

// A manager converts the clipboard into each form it keeps, a large picture's taking seconds
// even on an idle machine and many times that on a loaded one. The app is hidden meanwhile; a
// manager that never answers holds the process this long at most.
constexpr int answerBudgetMs = 120000;
// On a server without XFixes nobody is told of a selection's new owner, Qt included: the owners
// are looked at this often instead.
constexpr int lookEveryMs = 250;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    auto* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

// The application, when it has a GUI (a clipboard). qGuiApp would cast any application.
QGuiApplication* guiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// A connection of the handover's own to the application's X server: the manager's answer and
// the news of a new owner come to it alone, and what it asks of the server leaves Qt's
// connection as Qt set it up. Null when the application is not on X11.
xcb_connection_t* connectToApplicationServer() {
    QGuiApplication* gui = guiApplication();
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return nullptr;
    Display* display = x11->display();
    xcb_connection_t* connection =
        xcb_connect(display ? XDisplayString(display) : nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) return connection;
    xcb_disconnect(connection);
    return nullptr;
}

// The response type of the event XFixes sends for a selection's new owner, once the server has
// said it has XFixes and which version it speaks: a request to an extension the server lacks
// would close the connection. Version 2 at least, as Qt needs it to hear of another program's
// copy (QClipboard::changed), which the handover goes by too. None without it.
std::optional<uint8_t> ownerNewsEvent(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!fixes || !fixes->present) return std::nullopt;
    auto* version = xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, 2, 0), nullptr);
    const bool spoken = version && version->major_version >= 2;
    std::free(version);
    if (!spoken) return std::nullopt;
    return uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}

struct Atoms {
    xcb_atom_t manager;
    xcb_atom_t saveTargets;
    xcb_atom_t kept;
};

// One request to the manager, from a window of its own on the handover's connection. Holds the
// process as any work Quit waits for, and deletes itself once it is over.
class Handover : public QObject {
public:
    Handover(xcb_connection_t* connection, xcb_window_t window, Atoms atoms,
             std::optional<uint8_t> ownerNews, xcb_window_t manager)
        : QObject(QCoreApplication::instance()), m_connection(connection), m_window(window),
          m_atoms(atoms), m_ownerNews(ownerNews) {
        m_work.emplace();
        m_notifier =
            new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Handover::readConnection);
        // Another program's copy, once Qt has heard of it: the clipboard is no longer the app's.
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &Handover::look);
        // The event loop ended under the wait (a termination signal): nothing answers the
        // manager's reads any more.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { finish(Outcome::givenUp); });
        QTimer::singleShot(answerBudgetMs, this, [this] { finish(Outcome::givenUp); });
        if (!m_ownerNews) {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, &Handover::look);
            timer->start(lookEveryMs);
        }
        ask(manager);
        // What came in with the replies read so far.
        readConnection();
    }

    ~Handover() override {
        if (m_connection) xcb_disconnect(m_connection);
    }

private:
    enum class Outcome { kept, notKept, givenUp };

    // The manager there is now is asked, on behalf of the clipboard's owner, to keep what it
    // holds. The property is where a manager would read which forms to keep; none there, it
    // keeps every form the clipboard offers.
    void ask(xcb_window_t manager) {
        m_asked = manager;
        xcb_convert_selection(m_connection, m_window, m_atoms.manager, m_atoms.saveTargets,
                              m_atoms.kept, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    // Whether there is still something to hand over, and someone to take it: the app owns the
    // clipboard (as Qt knows it, which is what a manager's reads are answered from and what Qt's
    // own request at the end goes by) and some client owns CLIPBOARD_MANAGER. A manager that
    // took the place of the one asked is asked in its turn.
    void lookAtOwners() {
        if (m_over) return;
        const xcb_window_t manager = QGuiApplication::clipboard()->ownsClipboard()
                                         ? selectionOwner(m_connection, m_atoms.manager)
                                         : xcb_window_t(XCB_NONE);
        if (manager == XCB_NONE)
            finish(Outcome::givenUp);
        else if (manager != m_asked)
            ask(manager);
    }

    void look() {
        lookAtOwners();
        // The owner's reply may have brought events off the socket along with it.
        readConnection();
    }

    // What the connection brought: the manager's answer, the news of a new owner.
    void readConnection() {
        bool news = false;
        while (!m_over) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                // The X server gone: nobody is left to ask.
                if (xcb_connection_has_error(m_connection)) {
                    finish(Outcome::givenUp);
                    return;
                }
                if (!news) return;
                news = false;
                lookAtOwners();
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
                // A manager that could not keep everything answers without a property.
                if (notify->requestor == m_window)
                    finish(notify->property != XCB_ATOM_NONE ? Outcome::kept : Outcome::notKept);
            } else if (m_ownerNews && type == *m_ownerNews) {
                news = true;
            }
            std::free(event);
        }
    }

    void finish(Outcome outcome) {
        if (m_over) return;
        m_over = true;
        m_notifier->setEnabled(false);
        // Let go as the process's end would let go, so that Qt's request at the end neither has
        // the manager fetch it all again nor waits for one that has not answered.
        if (outcome != Outcome::notKept) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (clipboard->ownsClipboard()) clipboard->clear(QClipboard::Clipboard);
            if (clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
        }
        // After the clipboard is let go: a manager may take it over as the requesting window
        // goes, with the connection.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        deleteLater();
        m_work.reset();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    Atoms m_atoms;
    std::optional<uint8_t> m_ownerNews;
    xcb_window_t m_asked = XCB_NONE;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<Quit::Work> m_work;
    bool m_over = false;
};

} // namespace

bool ClipboardHandover::start() {
    if (!guiApplication() || !QGuiApplication::clipboard()->ownsClipboard()) return false;
    xcb_connection_t* connection = connectToApplicationServer();
    if (!connection) return false;
    const Atoms names{internAtom(connection, "CLIPBOARD_MANAGER"),
                      internAtom(connection, "SAVE_TARGETS"),
                      internAtom(connection, "TESSARIN_CLIPBOARD_KEPT")};
    const std::optional<uint8_t> ownerNews = ownerNewsEvent(connection);

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Told before the owner is read, so that no change after the reading goes untold.
    if (ownerNews)
        xcb_xfixes_select_selection_input(
            connection, window, names.manager,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const xcb_window_t manager = selectionOwner(connection, names.manager);
    if (manager == XCB_NONE) {
        xcb_disconnect(connection);
        return false;
    }
    new Handover(connection, window, names, ownerNews, manager);
    return true;
}
