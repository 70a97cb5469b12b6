#pragma once

// A test case that runs the application in a child process of the test executable (started
// again with --child and the case's arguments), so that what ends the app (a signal, Quit)
// ends that child only. The child tells the parent how far it is by lines on its stdout.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace ChildApp {

// What the child and the parent may wait for any one step: far beyond what a step takes on a
// machine busy with the whole suite. A wait ends as soon as its step is done.
inline constexpr int stepBudgetMs = 120000;

// A line to the parent, at once.
inline void say(const QByteArray& line) {
    std::puts(line.constData());
    std::fflush(stdout);
}

// A code snippet of `lines` lines, for a card long enough to take a while to export.
inline QString longCode(int lines) {
    QString code;
    for (int i = 0; i < lines; ++i)
        code +=
            QStringLiteral("int step%1(int value) { return value * %1 + 7; } // line %1\n").arg(i);
    return code;
}

// The child, from the parent's side. A child still running when this goes is killed.
class Run {
public:
    explicit Run(const QStringList& arguments) {
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--child")} + arguments);
    }
    ~Run() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    QProcess& process() { return m_process; }
    bool started() { return m_process.waitForStarted(); }
    // Everything the child has said so far.
    const QByteArray& out() {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    // Reads until the child has said `cue`; false when it ended first or has not said it within
    // the step's budget, however much else it says meanwhile. said() then tells which.
    bool readUntil(const QByteArray& cue) {
        return readUntil([&](const QByteArray& out) { return out.contains(cue); },
                         "\"" + cue.trimmed() + "\"");
    }
    // The same for any condition on what the child has said; `what` names it in a failure.
    bool readUntil(const std::function<bool(const QByteArray&)>& said, const QByteArray& what) {
        // A miss told is that of the last read only: an earlier one may have been expected.
        m_missed.clear();
        const QDeadlineTimer deadline(stepBudgetMs);
        while (!said(out()) && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        if (said(out())) return true;
        m_missed = m_process.state() == QProcess::Running
                       ? "the child has not said " + what + " within " +
                             QByteArray::number(stepBudgetMs / 1000) + " s"
                       : "the child ended before it said " + what;
        return false;
    }
    // What the child said on both its outputs, for a failure's message, after what the last
    // read missed.
    QByteArray said() {
        const QByteArray missed = m_missed.isEmpty() ? QByteArray() : m_missed + "; it said:\n";
        return missed + out() + m_process.readAllStandardError();
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_missed;
};

} // namespace ChildApp
