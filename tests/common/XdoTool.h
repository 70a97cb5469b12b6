#pragma once

// Input through the X server itself, as a user's keyboard and pointer give it.
#include <QProcess>
#include <QStringList>
#include <QtTest>

// How a test waits for xdotool to finish: blocked, so what it sent is handled afterwards, or
// with the event loop running, so each event is handled as it comes (a drag a grab follows,
// a double click).
enum class XdoWait { blocked, handlingEvents };

inline void xdotool(const QStringList& arguments, XdoWait wait = XdoWait::blocked) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (wait == XdoWait::blocked)
        QVERIFY2(process.waitForFinished(5000), "xdotool did not finish");
    else
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 10000);
    QCOMPARE(process.exitCode(), 0);
}
