#include "platform/Quit.h"

#include "platform/Shutdown.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace {
int heldWork = 0;
bool requested = false;
} // namespace

Quit::Quit(QObject* parent) : QObject(parent) {}

Quit* Quit::instance() {
    static QPointer<Quit> quit;
    if (!quit) quit = new Quit(QCoreApplication::instance());
    return quit;
}

bool Quit::isRequested() {
    return requested;
}

void Quit::rejectModalDialogs() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // exec() marks its dialog so; a dialog merely shown modal runs no loop of its own.
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->testAttribute(Qt::WA_ShowModal)) dialog->reject();
    }
}

void Quit::request() {
    if (requested) return;
    requested = true;
    Shutdown::begin();
    rejectModalDialogs();
    Q_EMIT instance()->begun();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->isVisible()) window->hide();
    }
    endWhenIdle();
}

void Quit::endWhenIdle() {
    if (!requested || heldWork > 0 || !QCoreApplication::instance()) return;
    // Queued: the event loop may not run yet, and whatever let the last work go finishes first.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

Quit::Work::Work() {
    ++heldWork;
}

Quit::Work::~Work() {
    --heldWork;
    endWhenIdle();
}
