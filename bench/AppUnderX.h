#pragma once

// What the benchmarks that drive the real app share: their own Xvfb, an event loop pumped while
// xdotool runs (the driver may serve selections meanwhile), and a private profile with the
// capture shortcuts assigned and the guide already dismissed.
#include "app/AutoUpdateManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

inline pid_t& xvfbPid() {
    static pid_t pid = 0;
    return pid;
}

// Starts Xvfb with one screen of `screen` ("1920x1080x24"): on $BENCH_DISPLAY (":56") when set,
// else on a free display it picks and writes to the pipe. Returns the display, empty if none.
inline QString startXvfb(const char* screen) {
    const QString fixed = qEnvironmentVariable("BENCH_DISPLAY");
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray name = fixed.toLocal8Bit();
    std::vector<const char*> argv{"Xvfb"};
    if (fixed.isEmpty())
        argv.insert(argv.end(), {"-displayfd", "3"});
    else
        argv.push_back(name.constData());
    argv.insert(argv.end(), {"-screen", "0", screen, "-nolisten", "tcp", "+extension", "XFIXES",
                             "+extension", "Composite", nullptr});
    const int rc = posix_spawnp(&xvfbPid(), "Xvfb", &actions, nullptr,
                                const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) return {};
    if (!fixed.isEmpty()) {
        close(fds[0]);
        // Xvfb is ready once the lock file names it and the socket accepts; give it a moment.
        usleep(1500000);
        return fixed;
    }
    char buffer[32] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n <= 0) return {};
    return QStringLiteral(":") + QString::fromLatin1(buffer).trimmed();
}

inline void stopXvfb() {
    if (xvfbPid() > 0) {
        kill(xvfbPid(), SIGTERM);
        waitpid(xvfbPid(), nullptr, 0);
        xvfbPid() = 0;
    }
}

// Starts an Xvfb of `screen`, stopped at exit, and points this process's Qt at it: false, with
// a line on stderr, when it did not start. Before the QApplication is made.
inline bool useOwnXvfb(const char* screen) {
    const QString display = startXvfb(screen);
    if (display.isEmpty()) {
        std::fputs("Xvfb did not start\n", stderr);
        return false;
    }
    std::atexit(stopXvfb);
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// The app to drive: the first argument, or the one built beside the benchmarks.
inline QString appBinary(const QStringList& args) {
    return args.value(
        1, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tessarin")));
}

// Runs the event loop for `ms`.
inline void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// xdotool, run while the event loop keeps running.
inline QString xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // waitForFinished is false once the events pumped here have seen the end: ask the state.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(5))
        QCoreApplication::processEvents();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

inline void key(const QString& keys) {
    xdotool({QStringLiteral("key"), keys});
}

const QString kArea = QStringLiteral("ctrl+alt+1");
const QString kWindow = QStringLiteral("ctrl+alt+2");
const QString kCode = QStringLiteral("ctrl+alt+3");
const QString kFull = QStringLiteral("ctrl+alt+4");
const QString kClipboard = QStringLiteral("ctrl+alt+5");

// A profile under `configHome` with the shortcuts above and What's New already seen.
inline void writeProfile(const QString& configHome) {
    QSettings s(configHome + QStringLiteral("/Tessarin/Tessarin.conf"), QSettings::IniFormat);
    s.setValue(QStringLiteral("captrueScreen"), QStringLiteral("Ctrl+Alt+1"));
    s.setValue(QStringLiteral("captureWindow"), QStringLiteral("Ctrl+Alt+2"));
    s.setValue(QStringLiteral("captureCode"), QStringLiteral("Ctrl+Alt+3"));
    s.setValue(QStringLiteral("captureFullScreen"), QStringLiteral("Ctrl+Alt+4"));
    s.setValue(QStringLiteral("openImageFromClipboard"), QStringLiteral("Ctrl+Alt+5"));
    s.setValue(QStringLiteral("whatsNewPresentedVersions"), QStringList{Bundle::shortVersion()});
    s.sync();
}

// A fresh user's folders inside `profile` (config with the profile above, data, cache and a
// private runtime folder) and the environment that points the app at them and at `display`,
// so a benchmark never reads or writes the real profile.
inline QProcessEnvironment privateProfile(const QTemporaryDir& profile, const QString& display) {
    const QString configHome = profile.filePath(QStringLiteral("config"));
    const QString runtime = profile.filePath(QStringLiteral("runtime"));
    QDir().mkpath(configHome);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeProfile(configHome);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), profile.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

// The app's user and system time so far, in seconds; -1 when it cannot be read.
inline double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// The time each thread of a process has run on a core so far, in nanoseconds, by thread id:
// the scheduler's own count. /proc/PID/stat counts in clock ticks, 10 ms, where a pointer move
// costs a few milliseconds: over a drag of 36 moves a tick is 0.28 ms of each move.
using ThreadTimes = std::map<QString, qint64>;
inline ThreadTimes threadTimes(qint64 pid) {
    ThreadTimes times;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!schedstat.open(QIODevice::ReadOnly)) continue;
        bool ok = false;
        const qint64 ran = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
        if (ok) times[tid] = ran;
    }
    return times;
}

// The time the process's threads have run since `before` (threadTimes), in seconds: each
// thread's own time since then, all of it for a thread started since. A thread that ended in
// between is not counted (nor is its time before, which `before` holds).
inline double cpuSecondsSince(qint64 pid, const ThreadTimes& before) {
    qint64 ran = 0;
    for (const auto& [tid, now] : threadTimes(pid)) {
        const auto was = before.find(tid);
        ran += was == before.end() ? now : now - was->second;
    }
    return double(ran) / 1e9;
}

// How long the app's main thread has waited for a core so far, in seconds; 0 when unknown.
inline double runQueueSeconds(qint64 pid) {
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = schedstat.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e9 : 0;
}

// The app's windows now mapped, as xdotool names them.
inline QStringList visibleWindows(qint64 pid) {
    const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(pid)});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// Where a window lies on the root, in pixels.
inline QRect geometry(const QString& window) {
    std::map<QString, int> values;
    const QString out =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

// A window of the app's other than those in `known`, waiting up to `timeoutMs` for it.
inline QString newWindow(qint64 pid, const QStringList& known, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const QString& w : visibleWindows(pid))
            if (!known.contains(w)) return w;
        pump(50);
    }
    return {};
}

} // namespace bench
