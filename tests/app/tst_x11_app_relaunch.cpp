// The real binary on a real X server without a tray: a second launch reaches the running
// instance, which brings back its first-use guide while that is open and else opens its
// settings window, and the second process exits 0; also while other clients hold silent
// connections to its socket.
#include "../common/AppStart.h"
#include "../common/X11WaitBudget.h"
#include "../common/SilentClients.h"
#include "platform/SingleInstance.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

namespace {
int openDescriptors(qint64 pid) {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files).size());
}

QStringList windowsNamed(const QString& name) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--name"), name});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The X server's own answer: whether the window shows (not withdrawn, not minimised).
bool isViewable(const QString& id) {
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    info.waitForFinished(5000);
    return QString::fromLatin1(info.readAllStandardOutput()).contains(QLatin1String("IsViewable"));
}
} // namespace

class TestX11AppRelaunch : public QObject {
    Q_OBJECT
    PrivateProfile m_home;
    QProcessEnvironment m_env;
    QString m_binary;

    QProcess* launch() {
        auto* process = new QProcess(this);
        process->setProcessEnvironment(m_env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(m_binary, {});
        return process;
    }

private Q_SLOTS:
    void initTestCase() {
        m_binary = tessarinBinary();
        QVERIFY2(QFileInfo(m_binary).isExecutable(), qPrintable(m_binary));
        QVERIFY(m_home.create());
        m_env = m_home.environment();
    }

    void relaunchOpensSettingsOfTheRunningInstance() {
        // openbox has no tray: the app must run and answer all the same.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QProcess* first = launch();
        QVERIFY(first->waitForStarted());
        const auto stop = qScopeGuard([first] {
            first->terminate();
            if (!first->waitForFinished(5000)) first->kill();
        });
        // A fresh install greets with the guide.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("Welcome to Tessarin")).isEmpty(),
                                 10000);
        QVERIFY(windowsNamed(QStringLiteral("Tessarin Settings")).isEmpty());
        // The window manager offers to minimise the guide whatever its hints say; nothing in
        // the app would show it again but the relaunch.
        const QString guide = windowsNamed(QStringLiteral("Welcome to Tessarin")).first();
        QTRY_VERIFY_WITH_TIMEOUT(isViewable(guide), 10000);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), guide});
        QTRY_VERIFY_WITH_TIMEOUT(!isViewable(guide), 10000);

        // While the guide is open, a relaunch brings back the guide a new user is in the
        // middle of, with the keys: Return answers its what's-new sheet and its pages.
        QProcess* second = launch();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(isViewable(guide), 10000);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(windowsNamed(QStringLiteral("Tessarin Settings")).isEmpty());
        for (int press = 0; press < 3; ++press) {
            QTest::qWait(500);
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("key"), QStringLiteral("Return")});
        }
        QTRY_VERIFY_WITH_TIMEOUT(windowsNamed(QStringLiteral("Welcome to Tessarin")).isEmpty(),
                                 10000);

        // Afterwards a relaunch opens the settings window.
        QProcess* settings = launch();
        QVERIFY(settings->waitForFinished(10000));
        QCOMPARE(settings->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("Tessarin Settings")).isEmpty(),
                                 10000);

        // Another relaunch keeps one settings window.
        QProcess* third = launch();
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QTest::qWait(500);
        QCOMPARE(windowsNamed(QStringLiteral("Tessarin Settings")).size(), 1);
    }

    void relaunchGetsThroughSilentConnections() {
        QProcess* first = launch();
        QVERIFY(first->waitForStarted());
        const auto stop = qScopeGuard([first] {
            first->terminate();
            if (!first->waitForFinished(5000)) first->kill();
        });
        const QString socket = m_home.filePath(QStringLiteral("run/tessarin/instance.sock"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 10000);
        QTest::qWait(2000); // start-up opens its files and connections
        const int idle = openDescriptors(first->processId());

        QList<int> clients;
        const auto closeAll = qScopeGuard([&clients] {
            for (int fd : std::as_const(clients))
                ::close(fd);
        });
        for (int i = 0; i < 200; ++i) {
            const int fd = silentClient(socket, true);
            QVERIFY(fd >= 0);
            clients << fd;
        }
        QTRY_VERIFY_WITH_TIMEOUT(countClosed(clients) >= 200 - SingleInstance::maxHeldConnections,
                                 10000);
        // Only a few are held, so the flood costs the running copy no more descriptors.
        QVERIFY2(openDescriptors(first->processId()) <=
                     idle + SingleInstance::maxHeldConnections + 8,
                 qPrintable(QString::number(openDescriptors(first->processId()) - idle)));

        QProcess* second = launch();
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("Tessarin Settings")).isEmpty(),
                                 10000);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(QFileInfo::exists(socket));
    }
};

QTEST_MAIN(TestX11AppRelaunch)
#include "tst_x11_app_relaunch.moc"
