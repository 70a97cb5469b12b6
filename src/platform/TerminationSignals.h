#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (what a session logout sends), SIGINT and SIGHUP end the process the way Quit
// does: the app goes away for the user at once (Quit::goAway: every window and the tray icon
// go, a modal dialog that is open is rejected), then the event loop ends, so everything hooked
// to aboutToQuit runs (the image saver finishes the files it is writing, unseen) before the
// process exits. Windows are not asked: the session is going, and a palette that holds itself
// open for its save must not keep it. Nothing waits on the user either: the signal begins the
// Shutdown, so no alert opens from then on. The signal handler
// only marks the Shutdown and writes the signal's number to a pipe, the things a handler may
// safely do; the event loop reads it and quits. A second signal of the same kind while quitting
// ends the process at once, as if no handler were installed, and a signal while Quit waits for
// a save ends it as at any other time. Whatever else ends the event loop begins the Shutdown
// too.
//
// One per process, owned by the application object; install() before the event loop runs.
// A signal that arrives before then is acted on as soon as the loop starts.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static TerminationSignals* install(QObject* owner);
    ~TerminationSignals() override;

Q_SIGNALS:
    // Emitted on the event loop's thread just before the loop is ended.
    void received(int signal);

private:
    explicit TerminationSignals(QObject* owner);
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
