#include "platform/Quit.h"

#include "platform/ApplicationX11.h"
#include "platform/ClipboardHandover.h"
#include "platform/Shutdown.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
int heldWork = 0;
bool requested = false;
bool goneAway = false;
bool clipboardOffered = false;

// Returns once the X server has carried out every request made so far on the application's
// connection: a round trip is answered only after all of them.
void syncWithDisplayServer() {
    auto* x11 = applicationX11();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
} // namespace

Quit::Quit(QObject* parent) : QObject(parent) {}

Quit* Quit::instance() {
    static QPointer<Quit> quit;
    if (!quit) quit = new Quit(QCoreApplication::instance());
    return quit;
}

bool Quit::hasGoneAway() {
    return goneAway;
}

void Quit::rejectModalDialogs() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // exec() marks its dialog so; a dialog merely shown modal runs no loop of its own.
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->testAttribute(Qt::WA_ShowModal)) dialog->reject();
    }
}

void Quit::goAway() {
    if (goneAway) return;
    goneAway = true;
    rejectModalDialogs();
    Q_EMIT instance()->goingAway();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->isVisible()) window->hide();
    }
    syncWithDisplayServer();
}

void Quit::request() {
    if (requested) return;
    requested = true;
    Shutdown::begin();
    goAway();
    endWhenIdle();
}

void Quit::endWhenIdle() {
    if (!requested || heldWork > 0 || !QCoreApplication::instance()) return;
    // Queued: the event loop may not run yet, and whatever let the last work go finishes first.
    // Work taken on in between holds the process as any other: looked at again when the call
    // runs, and letting that work go queues the next call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (heldWork > 0) return;
            // What was copied outlives the process only once the clipboard manager has it: it is
            // offered now, while the event loop answers the manager's reads, and the handover
            // holds the process with a Work as any other work does.
            if (!clipboardOffered) {
                clipboardOffered = true;
                if (ClipboardHandover::start()) return;
            }
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

Quit::Work::Work() {
    ++heldWork;
}

Quit::Work::~Work() {
    --heldWork;
    endWhenIdle();
}
