#pragma once

// Input through the X server itself, as a user's keyboard and pointer give it.
#include <QProcess>
#include <QStringList>
#include <QtTest>

inline void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(process.waitForFinished(5000), "xdotool did not finish");
    QCOMPARE(process.exitCode(), 0);
}
