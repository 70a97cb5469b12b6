#pragma once

// A clipboard manager, as a desktop session runs one, on a connection and thread of its own:
// it owns CLIPBOARD_MANAGER, and when the program that owns the clipboard is about to end and
// asks it to keep what it holds (SAVE_TARGETS), it fetches every form the clipboard offers and
// keeps them. That is the one way what a program copied outlives it, so it shows what reached
// the clipboard before that program ended. The app asks as it quits, with its event loop
// running; Qt asks from its application object's destructor, if the app still owns the
// clipboard or the selection then.
//
// It fetches step for step as the XFCE desktop's manager does: the clipboard's TARGETS, then
// every target in one MULTIPLE request; it takes the clipboard as soon as that request is
// answered, reads the forms larger than the X server's largest request in pieces (INCR) after
// that, and answers the owner only once the last piece is in. It takes the clipboard with the
// window that owns CLIPBOARD_MANAGER, or with a second window of its own: one client, as the X
// server tells clients apart, whichever window it uses.
#include "../common/X11WaitBudget.h"
#include "../common/XcbReply.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>

class ClipboardManager {
public:
    // Asked, it neither fetches nor answers, as a manager that hangs.
    static constexpr int neverAnswers = -1;

    // The window the manager takes the clipboard with.
    enum class Holder { managerWindow, secondWindow };

    // `fetchAfterMs`: how long the manager lets pass between a request and its fetch, as one on
    // a machine busy enough would, or neverAnswers.
    explicit ClipboardManager(int fetchAfterMs = 0, Holder holder = Holder::managerWindow)
        : m_fetchAfterMs(fetchAfterMs) {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // The pieces of a large form come as changes of a property of this window.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        m_holder = m_window;
        if (holder == Holder::secondWindow) {
            m_holder = xcb_generate_id(m_connection);
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_holder, screen->root, 0, 0, 1,
                              1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        m_manager = atom("CLIPBOARD_MANAGER");
        m_saveTargets = atom("SAVE_TARGETS");
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_multiple = atom("MULTIPLE");
        m_atomPair = atom("ATOM_PAIR");
        m_incr = atom("INCR");
        m_png = atom("image/png");
        xcb_set_selection_owner(m_connection, m_window, m_manager, XCB_CURRENT_TIME);
        const XcbReply<xcb_get_selection_owner_reply_t> reply{xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_manager), nullptr)};
        m_owns = reply && reply->owner == m_window;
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
    // The PNG kept at the last request, empty when none could be fetched whole.
    QByteArray savedPng() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_saved;
    }
    // The forms the clipboard offered at the last request, by name.
    QList<QByteArray> offered() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_offered;
    }
    // How many forms of the last fetch came in pieces.
    int piecewise() const { return m_piecewise; }
    // When the manager last answered an owner, on the steady clock; never, at its epoch.
    std::chrono::steady_clock::time_point answeredAt() const { return m_answeredAt; }

private:
    // A form asked for in the MULTIPLE request, and what came of it.
    struct Form {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        QByteArray bytes;
        bool inPieces = false;
        bool done = false;
    };

    xcb_atom_t atom(const char* name) {
        const XcbReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr)};
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray atomName(xcb_atom_t value) {
        const XcbReply<xcb_get_atom_name_reply_t> reply{
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, value), nullptr)};
        if (!reply) return {};
        return QByteArray(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    }

    // The next event of `type` for this window within `ms`; null when none came (or stopped).
    XcbReply<xcb_generic_event_t> waitFor(uint8_t type, int ms) {
        const QDeadlineTimer deadline(ms);
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && !deadline.hasExpired()) {
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
                if ((event->response_type & 0x7f) == type) return event;
            }
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 20);
        }
        return nullptr;
    }

    // The property's value, deleted as it is read (which asks a sender in pieces for the next).
    XcbReply<xcb_get_property_reply_t> take(xcb_atom_t property) {
        return XcbReply<xcb_get_property_reply_t>{
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 1, m_window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr)};
    }

    void serve() {
        while (!m_stop) {
            const XcbReply<xcb_generic_event_t> event = waitFor(XCB_SELECTION_REQUEST, 100);
            if (!event) continue;
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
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
            const QByteArray png = fetch();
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
        m_answeredAt = std::chrono::steady_clock::now();
    }

    // Asks the clipboard's owner to put its `target` form into `property` of the manager's
    // window: the time of its answer, or nothing when it sent none.
    std::optional<xcb_timestamp_t> convert(xcb_atom_t target, xcb_atom_t property) {
        xcb_convert_selection(m_connection, m_window, m_clipboard, target, property,
                              XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        const XcbReply<xcb_generic_event_t> event = waitFor(XCB_SELECTION_NOTIFY, kX11AnswerBudget);
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        std::optional<xcb_timestamp_t> time;
        if (notify && notify->property != XCB_ATOM_NONE) time = notify->time;
        return time;
    }

    // The clipboard's targets, asked of its owner.
    QList<xcb_atom_t> targets() {
        const xcb_atom_t into = atom("TESSARIN_TEST_TARGETS");
        QList<xcb_atom_t> atoms;
        if (!convert(m_targets, into)) return atoms;
        const XcbReply<xcb_get_property_reply_t> reply = take(into);
        if (reply && reply->format == 32) {
            const auto* values =
                static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
                atoms << values[i];
        }
        return atoms;
    }

    // Every form the clipboard offers, in one MULTIPLE request; the PNG among them once all
    // have come whole, empty otherwise.
    QByteArray fetch() {
        m_piecewise = 0;
        const QList<xcb_atom_t> skipped{m_targets, m_multiple, m_saveTargets, atom("TIMESTAMP"),
                                        atom("DELETE")};
        QList<Form> forms;
        QList<xcb_atom_t> pairs;
        QList<QByteArray> names;
        for (const xcb_atom_t target : targets()) {
            if (skipped.contains(target)) continue;
            Form form;
            form.target = target;
            form.property = atom(("TESSARIN_TEST_FORM" + QByteArray::number(forms.size())).data());
            pairs << form.target << form.property;
            forms << form;
            names << atomName(target);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_offered = names;
        }
        if (forms.isEmpty()) return {};
        const xcb_atom_t asked = atom("TESSARIN_TEST_MULTIPLE");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, asked, m_atomPair, 32,
                            uint32_t(pairs.size()), pairs.constData());
        const std::optional<xcb_timestamp_t> time = convert(m_multiple, asked);
        if (!time) return {};
        // The clipboard is the manager's from here on, while the pieces are still to come.
        xcb_set_selection_owner(m_connection, m_holder, m_clipboard, *time);
        int left = 0;
        for (Form& form : forms) {
            const XcbReply<xcb_get_property_reply_t> reply = take(form.property);
            if (reply && reply->type == m_incr) {
                form.inPieces = true;
                ++m_piecewise;
                ++left;
            } else if (reply && reply->type != XCB_ATOM_NONE) {
                form.bytes =
                    QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
                form.done = true;
            }
        }
        xcb_flush(m_connection);
        // Each piece is a new value of its form's property; an empty one ends the form. A
        // sender that stops sending leaves the form unfinished.
        while (left > 0) {
            const XcbReply<xcb_generic_event_t> event =
                waitFor(XCB_PROPERTY_NOTIFY, kWindowManagerBudget);
            if (!event) return {};
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            const bool newValue = notify->state == XCB_PROPERTY_NEW_VALUE;
            const xcb_atom_t property = notify->atom;
            if (!newValue) continue;
            for (Form& form : forms) {
                if (!form.inPieces || form.done || form.property != property) continue;
                const XcbReply<xcb_get_property_reply_t> reply = take(property);
                const int length = reply ? xcb_get_property_value_length(reply.get()) : 0;
                if (length > 0) {
                    form.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                      length);
                } else {
                    form.done = true;
                    --left;
                }
                xcb_flush(m_connection);
            }
        }
        for (const Form& form : forms)
            if (form.target == m_png) return form.bytes;
        return {};
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    // The window that takes the clipboard.
    xcb_window_t m_holder = 0;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_atom_t m_saveTargets = XCB_ATOM_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_multiple = XCB_ATOM_NONE;
    xcb_atom_t m_atomPair = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_png = XCB_ATOM_NONE;
    int m_fetchAfterMs = 0;
    bool m_owns = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saveRequests{0};
    std::atomic<int> m_piecewise{0};
    std::atomic<std::chrono::steady_clock::time_point> m_answeredAt{};
    mutable std::mutex m_mutex;
    QByteArray m_saved;
    QList<QByteArray> m_offered;
    std::thread m_thread;
};
