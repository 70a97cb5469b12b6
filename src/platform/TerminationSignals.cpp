#include "platform/TerminationSignals.h"

#include "platform/Quit.h"
#include "platform/Shutdown.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe's two ends; -1 while no handler is installed.
int readEnd = -1;
int writeEnd = -1;

// Async-signal-safe: called from the handler too.
void takeDefaultAction(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
}

void onSignal(int signal) {
    const int savedErrno = errno;
    // At once, not when the event loop reads the pipe: an alert due before then must not open.
    Shutdown::beginOnSignal();
    // The next one of this kind takes the default action: a user who presses Ctrl-C again
    // while a large file is written means it.
    takeDefaultAction(signal);
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        const ssize_t written = ::write(writeEnd, &byte, 1);
        (void)written; // a full pipe already holds a signal to act on
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals* TerminationSignals::install(QObject* owner) {
    if (readEnd >= 0) return nullptr; // one per process
    return new TerminationSignals(owner);
}

TerminationSignals::TerminationSignals(QObject* owner) : QObject(owner) {
    // Quit ends the process too: after the event loop nothing may wait on the user either.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Shutdown::begin);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (const int signal : handledSignals)
        takeDefaultAction(signal);
    if (readEnd < 0) return;
    delete m_notifier;
    ::close(writeEnd);
    ::close(readEnd);
    writeEnd = readEnd = -1;
}

void TerminationSignals::readSignal() {
    unsigned char byte = 0;
    bool any = false;
    while (::read(readEnd, &byte, 1) == 1)
        any = true;
    if (!any) return;
    Shutdown::begin();
    Q_EMIT received(byte);
    // Gone for the user now, as at Quit: once the loop has ended, the writes still under way
    // hold this thread, and nothing shown could be redrawn or answer until they are done.
    Quit::goAway();
    // exit rather than quit: quit first asks every window to close, and a palette holding
    // itself open for its save would refuse and keep the process running.
    QCoreApplication::exit(0);
}
