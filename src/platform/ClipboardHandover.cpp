#include "platform/ClipboardHandover.h"

#include "platform/Quit.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// A manager converts the clipboard into each form it keeps, a large picture's taking seconds
// even on an idle machine and many times that on a loaded one. The app is hidden meanwhile; a
// manager that never answers holds the process this long at most.
constexpr int answerBudgetMs = 120000;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// One request to the manager, from a window of its own so that the answer is told apart from
// anything Qt asks on its own windows. Holds the process as any work Quit waits for, and
// deletes itself once it is over.
class Handover : public QObject, public QAbstractNativeEventFilter {
public:
    Handover(xcb_connection_t* connection, xcb_window_t window)
        : QObject(QCoreApplication::instance()), m_connection(connection), m_window(window) {
        m_work.emplace();
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(answerBudgetMs, this, [this] { finish(false); });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (m_over || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_selection_notify_event_t*>(message);
        if (notify->requestor != m_window) return false;
        // A manager that could not keep everything answers without a property.
        finish(notify->property != XCB_ATOM_NONE);
        return true;
    }

private:
    void finish(bool kept) {
        if (m_over) return;
        m_over = true;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        // Kept: the clipboard is let go now, as the process's end would let it go, so that Qt's
        // own request at the end does not have the manager fetch it all again. Otherwise Qt's
        // request is one more chance.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (kept && clipboard->ownsClipboard()) clipboard->clear(QClipboard::Clipboard);
        // After the clipboard is let go: a manager may take it over as the requesting window
        // goes.
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        deleteLater();
        m_work.reset();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    std::optional<Quit::Work> m_work;
    bool m_over = false;
};

} // namespace

bool ClipboardHandover::start() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !QGuiApplication::clipboard()->ownsClipboard()) return false;
    const xcb_atom_t manager = internAtom(connection, "CLIPBOARD_MANAGER");
    auto* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, manager), nullptr);
    const bool managed = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!managed) return false;

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    new Handover(connection, window);
    // The property is where a manager would read which forms to keep; none there, it keeps
    // every form the clipboard offers.
    xcb_convert_selection(connection, window, manager, internAtom(connection, "SAVE_TARGETS"),
                          internAtom(connection, "TESSARIN_CLIPBOARD_KEPT"), XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}
