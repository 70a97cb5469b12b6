#pragma once

// A clipboard manager, as a desktop session runs one, on a connection and thread of its own:
// it owns CLIPBOARD_MANAGER, and when the program that owns the clipboard is about to end and
// asks it to keep what it holds (SAVE_TARGETS), it fetches the clipboard's PNG and keeps it.
// That is the one way what a program copied outlives it, so it shows what reached the clipboard
// before that program ended. The app asks as it quits, with its event loop running; Qt asks
// from its application object's destructor, if the app still owns the clipboard then. A PNG
// larger than the X server's largest request would come in pieces (INCR), which this manager
// does not read: the tests' pictures stay below it.
#include "../common/X11WaitBudget.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>

class ClipboardManager {
public:
    // Asked, it neither fetches nor answers, as a manager that hangs.
    static constexpr int neverAnswers = -1;

    // `fetchAfterMs`: how long the manager lets pass between a request and its fetch, as one on
    // a machine busy enough would, or neverAnswers.
    explicit ClipboardManager(int fetchAfterMs = 0) : m_fetchAfterMs(fetchAfterMs) {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_manager = atom("CLIPBOARD_MANAGER");
        m_saveTargets = atom("SAVE_TARGETS");
        m_clipboard = atom("CLIPBOARD");
        m_png = atom("image/png");
        m_into = atom("TESSARIN_TEST_SAVED");
        xcb_set_selection_owner(m_connection, m_window, m_manager, XCB_CURRENT_TIME);
        auto* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_manager), nullptr);
        m_owns = reply && reply->owner == m_window;
        std::free(reply);
        if (m_owns) m_thread = std::thread([this] { serve(); });
    }
    ~ClipboardManager() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        xcb_disconnect(m_connection);
    }
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    bool owns() const { return m_owns; }
    // How often an owner asked to have the clipboard kept.
    int saveRequests() const { return m_saveRequests; }
    // The PNG kept at the last request, empty when none could be fetched.
    QByteArray savedPng() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_saved;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // The next event of `type` for this window within `ms`; null when none came (or stopped).
    xcb_generic_event_t* waitFor(uint8_t type, int ms) {
        const QDeadlineTimer deadline(ms);
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && !deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == type) return event;
                std::free(event);
            }
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 20);
        }
        return nullptr;
    }

    void serve() {
        while (!m_stop) {
            auto* event = reinterpret_cast<xcb_selection_request_event_t*>(
                waitFor(XCB_SELECTION_REQUEST, 100));
            if (!event) continue;
            answer(*event);
            std::free(event);
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = XCB_ATOM_NONE;
        if (request.selection == m_manager && request.target == m_saveTargets) {
            ++m_saveRequests;
            if (m_fetchAfterMs == neverAnswers) return;
            const QDeadlineTimer fetchAt(m_fetchAfterMs);
            while (!m_stop && !fetchAt.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const QByteArray png = fetchPng();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_saved = png;
            }
            if (!png.isEmpty()) property = request.property;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    // The clipboard's PNG, asked of its owner; empty when it has none.
    QByteArray fetchPng() {
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_png, m_into, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(
            waitFor(XCB_SELECTION_NOTIFY, kX11AnswerBudget));
        const bool sent = notify && notify->property != XCB_ATOM_NONE;
        std::free(notify);
        if (!sent) return {};
        auto* reply =
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 1, m_window, m_into,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr);
        QByteArray bytes;
        if (reply && reply->type == m_png && reply->format == 8)
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return bytes;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_atom_t m_saveTargets = XCB_ATOM_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_png = XCB_ATOM_NONE;
    xcb_atom_t m_into = XCB_ATOM_NONE;
    int m_fetchAfterMs = 0;
    bool m_owns = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saveRequests{0};
    mutable std::mutex m_mutex;
    QByteArray m_saved;
    std::thread m_thread;
};
