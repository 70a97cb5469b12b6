#pragma once

// Waiting on the X server instead of on the clock: until Qt has handled every event the server
// had for it (the pointer's moves after a QCursor::setPos, exposures), and until a window has
// painted all that follows from them and the server has drawn it. A wait ends as soon as its
// condition holds, so a test that waits so costs an idle machine nothing and a loaded one no
// failure.
#include "X11WaitBudget.h"
#include "XcbReply.h"
#include "platform/ApplicationX11.h"
#include "shared/WindowPixels.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

namespace ServerEvents {

// Sees the marker a wait sends itself through the server, and keeps it from Qt.
class MarkerFilter final : public QAbstractNativeEventFilter {
public:
    MarkerFilter(xcb_atom_t marker, uint32_t number) : m_marker(marker), m_number(number) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != m_marker) return false;
        if (client->data.data32[0] == m_number) {
            seen = true;
            if (m_loop) m_loop->quit();
        }
        return true;
    }
    // Runs `loop` until the marker comes, or until `budget` ms have passed.
    void waitIn(QEventLoop& loop, int budget) {
        if (seen) return;
        m_loop = &loop;
        QTimer::singleShot(budget, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
    }
    bool seen = false;

private:
    xcb_atom_t m_marker;
    uint32_t m_number;
    QEventLoop* m_loop = nullptr;
};

// A round trip on Qt's own connection: the server has carried out every request Qt sent before,
// its drawing of a window's pixels included (a round trip on another connection would not wait
// for Qt's).
inline void roundTrip() {
    xcb_connection_t* c = applicationX11()->connection();
    const XcbReply<xcb_get_input_focus_reply_t> sync{
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
}

// Returns once Qt has handled every event the server had queued for it when this was called (a
// key xdotool has pressed, the pointer's moves after a QCursor::setPos, exposures), with the
// event loop running; false when that took longer than the budget. The server sends events in
// order: a message sent through it now, to the root window as Qt watches it, comes back after
// all of them, and once Qt's event thread has handed it over, they have been handed over before.
inline bool caughtUp() {
    xcb_connection_t* c = applicationX11()->connection();
    static const xcb_atom_t marker = [c] {
        const char name[] = "_TESSARIN_TEST_CAUGHT_UP";
        const XcbReply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr)};
        return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    static uint32_t sent = 0;
    MarkerFilter filter(marker, ++sent);
    QAbstractEventDispatcher::instance()->installNativeEventFilter(&filter);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = root;
    message.type = marker;
    message.data.data32[0] = sent;
    // Qt watches the root's properties (its resources, the work area).
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    QEventLoop loop;
    filter.waitIn(loop, kWindowManagerBudget);
    QAbstractEventDispatcher::instance()->removeNativeEventFilter(&filter);
    // What handling those events left for later (a queued call, an update) comes before it.
    QCoreApplication::sendPostedEvents();
    return filter.seen;
}

// Whether an animation of `window` or of any widget in it is running: it repaints on its own
// until it ends.
inline bool animating(QWidget* window) {
    const QList<QAbstractAnimation*> animations = window->findChildren<QAbstractAnimation*>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* a) {
        return a->state() == QAbstractAnimation::Running;
    });
}

// Lets `window` (a top-level widget) paint everything that follows from what the test did and
// the server draw it: the events the server had for it handled, its animations run to their
// end, its pending update painted now, again until a round of that paints nothing; then a round
// trip, once the server has drawn what was sent. False when the window never came to rest
// within the budget.
inline bool settle(QWidget* window) {
    QWidget* top = window->window();
    const QDeadlineTimer budget(kWindowManagerBudget);
    for (bool painting = true; painting;) {
        if (budget.hasExpired()) return false;
        const WindowPaintRecorder painted(top);
        if (!caughtUp()) return false;
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
        if (animating(top) && !QTest::qWaitFor([&] { return !animating(top); },
                                               int(budget.remainingTime())))
            return false;
        QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
        painting = !painted.painted().isEmpty();
    }
    roundTrip();
    return true;
}

} // namespace ServerEvents
