#pragma once

#include <QObject>

// Quit as the user chooses it (the tray menu's item, its Ctrl+Q): the app is gone for the user
// at once, and the process ends as soon as the work it owes the user has reached its end, a
// save its file and a copy the clipboard.
//
// At once: the Shutdown begins (no new save or copy starts, no alert waits on anyone, a failure
// goes to stderr) and the app goes away for the user (see goAway). Then the event loop runs on
// while any Work is held, since a copy needs it to reach the clipboard, and ends once the last
// one is let go, or straight away when none is held; what the app holds on the clipboard is
// then handed to the clipboard manager (ClipboardHandover) before it ends. No window is asked
// to close: a palette that holds itself open for its save would refuse, and the process would
// run on unseen. A termination signal meanwhile ends the process as it always does.
//
// Main thread only. One per process, owned by the application object.
class Quit : public QObject {
    Q_OBJECT
public:
    static Quit* instance();

    static void request();

    // The app goes away for the user, whatever ends it (Quit, a termination signal): a dialog
    // running its own loop is rejected, `goingAway` is emitted (the tray icon goes, the global
    // shortcuts and the single-instance channel are let go, so a new start is a new copy of the
    // app rather than the settings of one that is going) and every window is hidden. The display
    // server has carried all of it out when this returns: what follows may hold the interface
    // thread (the writes finished once the event loop is over), and a window left mapped until
    // then would stay on the screen, answering nothing. Once per process; later calls do nothing.
    static void goAway();
    static bool hasGoneAway();

    // Rejects every dialog running its own modal loop. QCoreApplication::exit ends the loops Qt
    // runs, but a native dialog (the desktop's file chooser) may run one of its own, which only
    // closing its dialog ends.
    static void rejectModalDialogs();

    // Held by work that Quit waits for, from its start until its outcome is known: the file
    // written, the clipboard filled, or the failure told.
    class Work {
    public:
        Work();
        ~Work();
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;
    };

Q_SIGNALS:
    // As the app goes away for the user, before its windows are hidden and before anything is
    // waited for.
    void goingAway();

private:
    explicit Quit(QObject* parent);
    static void endWhenIdle();
};
