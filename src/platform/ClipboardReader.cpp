/*
 * Reads the X11 clipboard or primary selection on a worker thread over an xcb connection of its
 * own, and reads Qt's clipboard directly when the data lives in this process. read() picks the
 * path; on X it runs fetchFromX11 through QtConcurrent, and a QFutureWatcher parented to context
 * turns the fetched pairs into a QMimeData on context's thread. fetchFromX11 drives one
 * SelectionRequest: it asks for TARGETS, folds every text target into "text/plain", lets the
 * chooser pick, then converts each chosen format in turn. It stops once a wait has run out or the
 * connection failed.
 */
#include "platform/ClipboardReader.h"

#include <QClipboard>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// Nothing we read from a clipboard is larger: the biggest picture file we open.
constexpr qsizetype maxTransferBytes = qsizetype(1) << 30;
// Atoms in a list of formats we look at; owners offer a few dozen at most.
constexpr int maxTargets = 256;
// Bytes read from a property per request.
constexpr uint32_t propertyChunkWords = 1 << 20;

// The X names of text, best first. STRING is Latin-1; the others are read as UTF-8.
constexpr const char* textTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT",
                                       "text/plain"};
// The one MIME name that all text targets collapse into; it is put first in the offer whenever any
// text target is present.
const QString plainText = QStringLiteral("text/plain");

// libxcb allocates replies and events with malloc, so they are released with free; holding them in
// Reply frees them on every early return.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Pairs of MIME type and bytes in the order the chooser listed them, returned by value from the
// worker to the main thread.
struct Fetched {
    QList<QPair<QString, QByteArray>> data;
};

// type distinguishes STRING (Latin-1) from other text and marks an INCR transfer.
struct Converted {
    QByteArray bytes;
    xcb_atom_t type = XCB_ATOM_NONE;
};

// One conversation with the owner of a selection, on a connection of its own, so an owner
// that never answers only ever holds up this worker, and a late answer goes nowhere.
class SelectionRequest {
public:
    // Any failure here returns early and leaves m_ready false, so ready() reports it; the
    // destructor still disconnects.
    explicit SelectionRequest(const char* selectionName) {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // Walks to the screen named by the display string; the request window is created on that
        // screen's root.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) return;
        m_window = xcb_generate_id(m_connection);
        // Property changes tell us when the next piece of an incremental transfer is there.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // An input-only 1×1 window that is never shown; it only serves as the requestor, receiving
        // the converted property and its change events.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, it.data->root, -1, -1, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        m_selection = atom(selectionName);
        m_property = atom("_TESSARIN_SELECTION");
        m_incr = atom("INCR");
        // A missing INCR atom does not stop reading; only the selection and our property are
        // required.
        m_ready = m_selection != XCB_ATOM_NONE && m_property != XCB_ATOM_NONE;
    }
    ~SelectionRequest() {
        if (!m_connection) return;
        if (m_window) xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }
    SelectionRequest(const SelectionRequest&) = delete;
    SelectionRequest& operator=(const SelectionRequest&) = delete;

    // Also false once the connection has failed at any point.
    bool ready() const { return m_ready && !xcb_connection_has_error(m_connection); }
    // The owner let a request go unanswered: asking it anything more is pointless.
    bool gaveUp() const { return m_gaveUp; }

    // A failed reply counts as no owner.
    bool hasOwner() {
        auto cookie = xcb_get_selection_owner(m_connection, m_selection);
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(m_connection, cookie, nullptr));
        return reply && reply->owner != XCB_WINDOW_NONE;
    }

    // only_if_exists is 0, so the atom is created when needed; NONE comes back only when the reply
    // fails.
    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The names of the formats the owner offers; nullopt when it refused or did not answer.
    std::optional<QList<QByteArray>> targets() {
        const std::optional<Converted> list = convert(atom("TARGETS"));
        if (!list) return std::nullopt;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list->bytes.constData());
        // TARGETS is a list of 32-bit atoms, so 40 bytes give 10 names; at most 256 are looked up.
        // All name requests go out before any reply is read, so the round trips overlap. Atoms
        // whose name lookup fails are dropped.
        const int count = std::min(int(list->bytes.size() / 4), maxTargets);
        QList<xcb_get_atom_name_cookie_t> cookies;
        for (int i = 0; i < count; ++i)
            cookies << xcb_get_atom_name(m_connection, atoms[i]);
        QList<QByteArray> names;
        for (const xcb_get_atom_name_cookie_t& cookie : std::as_const(cookies)) {
            Reply<xcb_get_atom_name_reply_t> reply(
                xcb_get_atom_name_reply(m_connection, cookie, nullptr));
            if (reply)
                names << QByteArray(xcb_get_atom_name_name(reply.get()),
                                    xcb_get_atom_name_name_length(reply.get()));
        }
        return names;
    }

    // The selection converted to target; nullopt when refused, too large or not in time.
    std::optional<Converted> convert(xcb_atom_t target) {
        // After one unanswered wait every further conversion returns at once, so a silent owner
        // costs a single deadline in total.
        if (m_gaveUp || target == XCB_ATOM_NONE) return std::nullopt;
        xcb_convert_selection(m_connection, m_window, m_selection, target, m_property,
                              XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        // Matching requestor, selection and target drops notifications meant for other requests.
        Reply<xcb_generic_event_t> event(waitFor([&](const xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return n->requestor == m_window && n->selection == m_selection && n->target == target;
        }));
        if (!event) return std::nullopt;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        // A property of NONE means the owner refused this target.
        if (notify->property == XCB_ATOM_NONE) return std::nullopt;
        std::optional<Converted> value = takeProperty();
        if (!value || value->type != m_incr) return value;
        // Too large for one property: taking the INCR property asked for the first piece,
        // and each piece taken asks for the next, until an empty one ends it.
        Converted whole;
        // Each piece gets a fresh deadline, so a long transfer keeps going as long as the pieces
        // keep arriving.
        for (;;) {
            Reply<xcb_generic_event_t> piece(waitFor([&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return p->window == m_window && p->atom == m_property &&
                       p->state == XCB_PROPERTY_NEW_VALUE;
            }));
            if (!piece) return std::nullopt;
            const std::optional<Converted> part = takeProperty();
            if (!part) return std::nullopt;
            // The result takes its type from the last non-empty piece; an immediately empty
            // transfer yields empty bytes typed NONE.
            if (part->bytes.isEmpty()) return whole;
            whole.type = part->type;
            whole.bytes += part->bytes;
            // The running total is capped at 1 GiB, checked after each piece.
            if (whole.bytes.size() > maxTransferBytes) return std::nullopt;
        }
    }

private:
    // Reads our property whole and deletes it.
    std::optional<Converted> takeProperty() {
        // Offset and length count four-byte units, so each request takes up to 4 MiB; after a full
        // first chunk the offset becomes 1048576.
        Converted value;
        for (uint32_t offset = 0;;) {
            auto cookie = xcb_get_property(m_connection, 0, m_window, m_property,
                                           XCB_GET_PROPERTY_TYPE_ANY, offset, propertyChunkWords);
            Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(m_connection, cookie, nullptr));
            if (!reply) return std::nullopt;
            value.type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            value.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               length);
            if (value.bytes.size() > maxTransferBytes) return std::nullopt;
            // A zero-length reply ends the loop even if bytes_after claims more, so the offset
            // cannot stall.
            if (reply->bytes_after == 0 || length <= 0) break;
            offset += uint32_t(length / 4);
        }
        // Deletion clears the property for the next conversion, and during INCR it tells the owner
        // to send the next piece.
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        return value;
    }

    // The first event that matches, or nullptr once the owner has had deadlineMs; events in
    // between are dropped (this connection listens for nothing else).
    template <class Match> xcb_generic_event_t* waitFor(Match match) {
        // The deadline is fixed once per wait, so unrelated events do not extend it.
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(ClipboardReader::deadlineMs);
        for (;;) {
            // Events libxcb has already queued are drained first, because poll on the socket would
            // not report them.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if (match(event)) return event;
                std::free(event);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (xcb_connection_has_error(m_connection) || left.count() <= 0) {
                m_gaveUp = true;
                return nullptr;
            }
            // The return value of poll is not needed: the loop re-checks the queue, the error
            // state and the time left.
            pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&wait, 1, int(left.count()));
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    bool m_ready = false;
    bool m_gaveUp = false;
};

// Exact byte comparison: any other spelling of a name is not counted as text, and if it contains
// "/" it is offered as a MIME type of its own.
bool isTextTarget(const QByteArray& name) {
    return std::any_of(std::begin(textTargets), std::end(textTargets),
                       [&](const char* text) { return name == text; });
}

// Runs on a worker.
Fetched fetchFromX11(ClipboardReader::Source source, const ClipboardReader::Chooser& choose) {
    Fetched fetched;
    SelectionRequest request(source == ClipboardReader::Source::Selection ? "PRIMARY"
                                                                          : "CLIPBOARD");
    // Without an owner nobody is asked anything, and the result is empty.
    if (!request.ready() || !request.hasOwner()) return fetched;

    QList<QByteArray> textOffered;
    QStringList offered;
    // Names without "/" that are not text, such as TARGETS or TIMESTAMP, are not MIME types and
    // are left out of the offer.
    if (const std::optional<QList<QByteArray>> targets = request.targets()) {
        for (const QByteArray& name : *targets) {
            if (isTextTarget(name))
                textOffered << name;
            else if (name.contains('/'))
                offered << QString::fromLatin1(name);
        }
    } else if (request.gaveUp()) {
        return fetched;
    } else {
        // An owner that cannot list its formats may still have text.
        textOffered = {"UTF8_STRING", "STRING"};
    }
    if (!textOffered.isEmpty()) offered.prepend(plainText);

    // The chooser's order sets the fetch order; names it returns that were not offered are
    // ignored.
    for (const QString& format : choose(offered)) {
        if (!offered.contains(format)) continue;
        if (format == plainText) {
            // Targets are tried in preference order and the first one that converts wins: an owner
            // offering only STRING and TEXT is asked for STRING first.
            for (const char* name : textTargets) {
                if (!textOffered.contains(name)) continue;
                const std::optional<Converted> text = request.convert(request.atom(name));
                if (!text) continue;
                // The reply's type decides the encoding, not the target asked for; a TEXT request
                // answered as STRING is converted from Latin-1.
                const bool latin1 = text->type == XCB_ATOM_STRING;
                fetched.data.append(
                    {plainText, latin1 ? QString::fromLatin1(text->bytes).toUtf8() : text->bytes});
                break;
            }
        } else if (const std::optional<Converted> value =
                       request.convert(request.atom(format.toLatin1().constData()))) {
            fetched.data.append({format, value->bytes});
        }
        if (request.gaveUp()) break;
    }
    return fetched;
}

} // namespace

namespace ClipboardReader {

void read(Source source, const Chooser& choose, QObject* context,
          std::function<void(const QMimeData&)> done) {
    const QClipboard::Mode mode =
        source == Source::Selection ? QClipboard::Selection : QClipboard::Clipboard;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool owned =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // singleShot with 0 delay runs done after read returns, on context's thread, and not at all if
    // context is destroyed first.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || owned) {
        // In this process: nobody to wait for.
        QTimer::singleShot(0, context, [mode, done = std::move(done)] {
            if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode))
                done(*data);
            else
                done(QMimeData());
        });
        return;
    }
    // Parenting to context means destroying context deletes the watcher, so done is never called;
    // the worker still runs to its end and closes its own connection.
    auto* watcher = new QFutureWatcher<Fetched>(context);
    QObject::connect(watcher, &QFutureWatcher<Fetched>::finished, context,
                     [watcher, done = std::move(done)] {
                         // The result is copied out before the watcher is scheduled for deletion.
                         const Fetched fetched = watcher->result();
                         watcher->deleteLater();
                         // A stack object, so the QMimeData passed to done lives only for that
                         // call.
                         QMimeData data;
                         for (const auto& [format, bytes] : fetched.data)
                             data.setData(format, bytes);
                         done(data);
                     });
    // QtConcurrent::run stores copies of source and choose, so the caller's chooser need not
    // outlive this call.
    watcher->setFuture(QtConcurrent::run(fetchFromX11, source, choose));
}

QList<QUrl> uriList(const QMimeData& data) {
    QList<QUrl> urls;
    const QString format = QStringLiteral("text/uri-list");
    if (!data.hasFormat(format)) return urls;
    for (const QByteArray& line : data.data(format).split('\n')) {
        // Trimming removes the carriage return that CRLF line endings leave on each split line.
        const QByteArray address = line.trimmed();
        if (address.isEmpty() || address.startsWith('#')) continue;
        urls << QUrl::fromEncoded(address);
    }
    return urls;
}

} // namespace ClipboardReader
