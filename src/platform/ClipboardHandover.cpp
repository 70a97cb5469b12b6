#include "platform/ClipboardHandover.h"

#include "platform/ApplicationX11.h"
#include "platform/Quit.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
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
// Qt hears that a selection went to another client from the event loop, the server having
// told it already: until then it would let go of it in its own name (taking it from that
// client) and ask the manager once more as the application object goes.
constexpr int qtHearsWithinMs = 500;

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

// The client a window belongs to, as the X server tells clients apart: by the bits of the
// identifier it handed that client. None belongs to nobody.
uint32_t clientOf(xcb_connection_t* connection, xcb_window_t window) {
    return window == XCB_NONE ? 0 : window & ~xcb_get_setup(connection)->resource_id_mask;
}

bool sameClient(xcb_connection_t* connection, xcb_window_t a, xcb_window_t b) {
    return a != XCB_NONE && clientOf(connection, a) == clientOf(connection, b);
}

QClipboard::Mode modeOf(xcb_atom_t selection, xcb_atom_t clipboard) {
    return selection == clipboard ? QClipboard::Clipboard : QClipboard::Selection;
}

bool qtOwns(QClipboard::Mode mode) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
}

// Holds the process with a Quit::Work until Qt knows it no longer owns the selections the X
// server gave to another client (`qtBehind` false), at most qtHearsWithinMs. Qt hears of it
// from its event loop and tells of it with QClipboard::changed: that is waited for, rather than
// the owners looked at over and over. While the event loop runs the wait takes none of it:
// whoever let go returns, and no slot runs inside another. Once the loop has ended (a
// termination signal) only a loop of the wait's own brings the news; see untilQtHears.
class QtCatchUp : public QObject {
public:
    explicit QtCatchUp(std::function<bool()> qtBehind)
        : QObject(QCoreApplication::instance()), m_qtBehind(std::move(qtBehind)) {
        m_work.emplace();
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this] {
            if (!m_qtBehind()) over();
        });
        QTimer::singleShot(qtHearsWithinMs, this, &QtCatchUp::over);
        // The event loop ended under the wait.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &QtCatchUp::untilQtHears);
    }

    // Returns at once while an event loop runs, which brings the news; otherwise runs a loop
    // of its own until Qt has heard or its time has passed. Called by whoever let go once it
    // has done all it does, so that this loop runs inside nothing of theirs.
    void untilQtHears() {
        if (!m_work || m_loop || QThread::currentThread()->loopLevel() > 0) return;
        const QPointer<QtCatchUp> self(this);
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (self) m_loop = nullptr;
    }

private:
    void over() {
        if (!m_work) return;
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        if (m_loop) m_loop->quit();
        deleteLater();
        // Last: letting the work go may end the process's wait.
        m_work.reset();
    }

    std::function<bool()> m_qtBehind;
    std::optional<Quit::Work> m_work;
    QEventLoop* m_loop = nullptr;
};

// Lets go of the selections the app still owns as the X server sees it (the clipboard only when
// `clipboardToo`), so that Qt does not ask the manager for them as the application object goes.
// Those the server gave to another client are left to it: Qt, not knowing yet, would let go of
// them in its own name, taking them from that client. While Qt is behind, the returned wait
// holds the process until it knows (see QtCatchUp); null when nothing is to be waited for.
QtCatchUp* letGo(bool clipboardToo) {
    QNativeInterface::QX11Application* x11 = applicationX11();
    xcb_connection_t* app = x11 ? x11->connection() : nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!app) {
        if (clipboardToo) clipboard->clear(QClipboard::Clipboard);
        clipboard->clear(QClipboard::Selection);
        return nullptr;
    }
    const xcb_atom_t clipboardAtom = internAtom(app, "CLIPBOARD");
    QList<xcb_atom_t> selections{XCB_ATOM_PRIMARY};
    if (clipboardToo) selections << clipboardAtom;
    const auto ownedBySelf = [app](xcb_atom_t selection) {
        return clientOf(app, selectionOwner(app, selection)) ==
               xcb_get_setup(app)->resource_id_base;
    };
    for (const xcb_atom_t selection : selections) {
        const QClipboard::Mode mode = modeOf(selection, clipboardAtom);
        if (qtOwns(mode) && ownedBySelf(selection)) clipboard->clear(mode);
    }
    auto qtBehind = [=] {
        return std::any_of(selections.cbegin(), selections.cend(), [&](xcb_atom_t selection) {
            return qtOwns(modeOf(selection, clipboardAtom)) && !ownedBySelf(selection);
        });
    };
    return qtBehind() ? new QtCatchUp(std::move(qtBehind)) : nullptr;
}

// A connection of the handover's own to the application's X server: the manager's answer and
// the news of a new owner come to it alone, and what it asks of the server leaves Qt's
// connection as Qt set it up. Null when the application is not on X11.
xcb_connection_t* connectToApplicationServer() {
    QNativeInterface::QX11Application* x11 = applicationX11();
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
// copy (QClipboard::changed). None without it.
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
    xcb_atom_t clipboard;
    xcb_atom_t manager;
    xcb_atom_t saveTargets;
    xcb_atom_t kept;
};

// One request to the manager, from a window of its own on the handover's connection. Holds the
// process as any work Quit waits for, and deletes itself once it is over.
class Handover : public QObject {
public:
    Handover(xcb_connection_t* connection, xcb_window_t window, Atoms atoms,
             std::optional<uint8_t> ownerNews, uint32_t appClient, xcb_window_t manager)
        : QObject(QCoreApplication::instance()), m_connection(connection), m_window(window),
          m_atoms(atoms), m_ownerNews(ownerNews), m_appClient(appClient) {
        m_work.emplace();
        m_notifier =
            new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Handover::readConnection);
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

    // Whether there is still something to hand over, and someone to take it, as the X server
    // sees the owners: some client owns CLIPBOARD_MANAGER, and the clipboard is the app's or,
    // taken mid-fetch, the manager's that was asked. A manager that took the place of the one
    // asked is asked in its turn, while the app still holds the clipboard.
    void lookAtOwners() {
        if (m_over) return;
        const xcb_window_t manager = selectionOwner(m_connection, m_atoms.manager);
        const xcb_window_t holder = selectionOwner(m_connection, m_atoms.clipboard);
        if (manager == XCB_NONE)
            finish(Outcome::givenUp);
        else if (sameClient(m_connection, holder, m_asked))
            return;
        else if (clientOf(m_connection, holder) != m_appClient)
            finish(Outcome::givenUp);
        else if (!sameClient(m_connection, manager, m_asked))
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
        QtCatchUp* catchUp = letGo(outcome != Outcome::notKept);
        // After the clipboard is let go: a manager may take it over as the requesting window
        // goes, with the connection.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        deleteLater();
        m_work.reset();
        if (catchUp) catchUp->untilQtHears();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    Atoms m_atoms;
    std::optional<uint8_t> m_ownerNews;
    // The app's own client (that of Qt's connection), as clientOf tells it.
    uint32_t m_appClient;
    xcb_window_t m_asked = XCB_NONE;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<Quit::Work> m_work;
    bool m_over = false;
};

} // namespace

bool ClipboardHandover::start() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QNativeInterface::QX11Application* x11 = applicationX11();
    // Nothing to hand over: the selection, which no manager keeps, is let go.
    if (!x11 || !QGuiApplication::clipboard()->ownsClipboard()) return letGo(true) != nullptr;
    xcb_connection_t* connection = connectToApplicationServer();
    // Without a connection of its own the handover cannot wait for the manager: Qt's request as
    // the application object goes is then the copy's one chance, and the clipboard is left to it.
    if (!connection) return letGo(false) != nullptr;
    const Atoms names{
        internAtom(connection, "CLIPBOARD"), internAtom(connection, "CLIPBOARD_MANAGER"),
        internAtom(connection, "SAVE_TARGETS"), internAtom(connection, "TESSARIN_CLIPBOARD_KEPT")};
    const std::optional<uint8_t> ownerNews = ownerNewsEvent(connection);

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Told before the owners are read, so that no change after the reading goes untold.
    if (ownerNews) {
        for (const xcb_atom_t selection : {names.manager, names.clipboard})
            xcb_xfixes_select_selection_input(
                connection, window, selection,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                    XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    const xcb_window_t manager = selectionOwner(connection, names.manager);
    if (manager == XCB_NONE) {
        xcb_disconnect(connection);
        return letGo(true) != nullptr;
    }
    new Handover(connection, window, names, ownerNews,
                 xcb_get_setup(x11->connection())->resource_id_base, manager);
    return true;
}
