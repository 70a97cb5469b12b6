/*
 * Acts as a second X client that owns one or more selections through its own connection and
 * window. The constructor interns the atoms it needs and claims each selection. It then asks the
 * server for the owner, and owns() reports whether every claim held. When answers is set, it
 * starts a thread running serve() until the destructor sets m_stop and joins it. serve() passes
 * selection requests to answer() and property deletions to nextPiece(), so only that thread ever
 * touches m_transfers. Offers larger than pieceBytes go out as INCR transfers, whose pieces
 * piecesSent() counts.
 */
#pragma once

// Another X client that owns a selection, on a connection and thread of its own, as a
// program beside ours would. It either never answers (a program that took the clipboard and
// then stopped) or answers every request for the formats it holds, sending data larger than
// a piece in INCR pieces as large transfers go between X programs.
#include "../common/XcbReply.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <algorithm>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

class SelectionOwner {
public:
    using Offer = QPair<QByteArray, QByteArray>; // target name, bytes

    // pieceBytes is both the size above which an offer is sent by INCR and the size of each piece.
    // With answers false no thread starts, so requests are never answered.
    SelectionOwner(QList<QByteArray> selections, bool answers, QList<Offer> offers = {},
                   int pieceBytes = 64 * 1024)
        : m_pieceBytes(pieceBytes) {
        m_connection = xcb_connect(nullptr, nullptr);
        // On a failed connection nothing is created or claimed, and m_owns stays false.
        if (xcb_connection_has_error(m_connection)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        for (const auto& [name, bytes] : offers)
            m_offers.append({atom(name.constData()), bytes});
        bool owned = true;
        for (const QByteArray& selection : selections) {
            const xcb_atom_t which = atom(selection.constData());
            // The get-owner reply is a round trip, so the set request is processed before the
            // owner is read back. owned stays true only if every selection now names m_window.
            xcb_set_selection_owner(m_connection, m_window, which, XCB_CURRENT_TIME);
            auto cookie = xcb_get_selection_owner(m_connection, which);
            const XcbReply<xcb_get_selection_owner_reply_t> reply{
                xcb_get_selection_owner_reply(m_connection, cookie, nullptr)};
            owned = owned && reply && reply->owner == m_window;
        }
        m_owns = owned;
        // serve() starts only after every field is set, since it reads them from the new thread.
        if (answers) m_thread = std::thread([this] { serve(); });
    }
    ~SelectionOwner() {
        // serve() sees m_stop within one 20 ms poll. Disconnecting only after the join keeps the
        // connection open while the thread may still use it.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        xcb_disconnect(m_connection);
    }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    bool owns() const { return m_owns; }
    int piecesSent() const { return m_piecesSent; }

private:
    // One INCR transfer in progress: where the pieces go, their type, how many bytes have gone
    // out, and whether the closing empty piece was written.
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;
        qsizetype sent = 0;
        bool done = false;
    };

    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        const XcbReply<xcb_intern_atom_reply_t> reply{
            xcb_intern_atom_reply(m_connection, cookie, nullptr)};
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void serve() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop) {
            // Waits up to 20 ms for input, then drains every queued event. The loop therefore
            // checks m_stop at least that often.
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 20);
            while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
                // The top bit marks events delivered by SendEvent. Masking it handles them like
                // any other.
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST)
                    answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
                else if (type == XCB_PROPERTY_NOTIFY)
                    nextPiece(*reinterpret_cast<const xcb_property_notify_event_t*>(event.get()));
            }
            xcb_flush(m_connection);
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        // A request that names no property (zero) gets its data on the property whose atom is the
        // target.
        xcb_atom_t property = request.property ? request.property : request.target;
        if (request.target == m_targets) {
            QList<xcb_atom_t> atoms{m_targets};
            for (const auto& [target, bytes] : std::as_const(m_offers))
                atoms << target;
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.constData());
        } else {
            auto found = std::find_if(m_offers.cbegin(), m_offers.cend(),
                                      [&](const auto& o) { return o.first == request.target; });
            if (found == m_offers.cend()) {
                property = XCB_ATOM_NONE;
            } else if (found->second.size() > m_pieceBytes) {
                const uint32_t size = uint32_t(found->second.size());
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Requests PropertyNotify on the requestor's window, because the requestor
                // deleting the property is what triggers each next piece. Event masks are kept per
                // client, so this changes only what this connection receives.
                xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK,
                                             &events);
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                    property, m_incr, 32, 1, &size);
                m_transfers.append({request.requestor, property, found->first, found->second});
            } else {
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                    property, found->first, 8, uint32_t(found->second.size()),
                                    found->second.constData());
            }
        }
        // A notify goes out for every request, whether answered or refused. With an empty event
        // mask it is delivered to the client that created the requestor window.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    // The requestor took the last piece (deleted the property): the next one, and an empty
    // one after the last.
    void nextPiece(const xcb_property_notify_event_t& event) {
        if (event.state != XCB_PROPERTY_DELETE) return;
        for (qsizetype i = 0; i < m_transfers.size(); ++i) {
            Transfer& t = m_transfers[i];
            if (t.requestor != event.window || t.property != event.atom) continue;
            if (t.done) {
                m_transfers.removeAt(i);
                return;
            }
            // With 100000 bytes and 65536-byte pieces: the first deletion sends 65536, the second
            // 34464, and the third 0, which sets done. The fourth deletion removes the transfer,
            // and piecesSent has grown by 3.
            const qsizetype length = std::min<qsizetype>(m_pieceBytes, t.data.size() - t.sent);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, t.requestor, t.property,
                                t.type, 8, uint32_t(length), t.data.constData() + t.sent);
            t.sent += length;
            ++m_piecesSent;
            if (length == 0) t.done = true;
            return;
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    QList<QPair<xcb_atom_t, QByteArray>> m_offers;
    QList<Transfer> m_transfers;
    int m_pieceBytes;
    bool m_owns = false;
    // Both are read by the test thread while the serving thread writes them.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_piecesSent{0};
    std::thread m_thread;
};
