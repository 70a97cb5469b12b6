// The update check against a small HTTP server on the loopback interface.
#include "app/AutoUpdateManager.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// Answers every request with one fixed status and body, counting requests.
class ReplyServer : public QObject {
public:
    // Status code written into the reply's status line, set by each test before the request
    // arrives.
    int status = 200;
    // Body sent after the headers; its size gives the Content-Length.
    QByteArray body;
    // Counts only requests whose headers were read in full, which is when a reply is sent.
    int requests = 0;

    ReplyServer()
    {
        // Port 0 makes the system choose a free port; url() reads back the port it chose.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A read that holds no blank line ending the headers gets no reply and is not
                    // counted.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    // The reason text of the status line is a fixed placeholder; only the code and
                    // the body vary between tests.
                    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                                  " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once the client or the server has closed it.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/version").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// None stands for no callback within the wait, or more than one.
enum Outcome { None, New, Latest, Error };

// Runs one update check and reports which callback fired; when a pointer is given it also receives
// the version from the reply.
Outcome check(AutoUpdateManager& manager, QString* version = nullptr)
{
    Outcome outcome = None;
    int calls = 0;
    manager.checkForUpdates(
        [&](const Updates& u) { outcome = New, ++calls, version ? *version = u.version : QString(); },
        [&](const Updates& u) { outcome = Latest, ++calls, version ? *version = u.version : QString(); },
        [&] { outcome = Error, ++calls; });
    // Waits up to 10 seconds for the first callback, then 20 ms more so a second call would still
    // be counted and give None.
    if (!QTest::qWaitFor([&] { return calls > 0; }, 10000))
        return None;
    QTest::qWait(20);
    if (calls != 1)
        return None;
    return outcome;
}

} // namespace

// Lets Outcome serve as a QTest data column.
Q_DECLARE_METATYPE(Outcome)

class TestUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows show the body decides the result: a 500 with a good body is still Latest, any
    // difference in the version string, even one that only adds ".0", counts as new, and a version
    // that is not a string, an empty body or a body that is not JSON is an error.
    void manualCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("expected");
        const QByteArray same = "{\"version\":\"" + Bundle::shortVersion().toUtf8() + "\"}";
        QTest::newRow("same version") << 200 << same << Latest;
        // Inserts an extra member before the rest of the same-version object, giving
        // {"notes":[1],"version":...}.
        QTest::newRow("extra members") << 200 << QByteArray("{\"notes\":[1],") + same.mid(1) << Latest;
        QTest::newRow("error status, good body") << 500 << same << Latest;
        QTest::newRow("string comparison, not numeric")
            << 200 << "{\"version\":\"" + Bundle::shortVersion().toUtf8() + ".0\"}" << New;
        QTest::newRow("other version") << 200 << QByteArray(R"({"version":"9.9"})") << New;
        QTest::newRow("version is a number") << 200 << QByteArray(R"({"version":2})") << Error;
        QTest::newRow("empty body") << 200 << QByteArray() << Error;
        QTest::newRow("not json") << 404 << QByteArray("<html>") << Error;
    }
    void manualCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Outcome, expected);
        ReplyServer server;
        server.status = status;
        server.body = body;
        AutoUpdateManager manager(server.url());
        QCOMPARE(check(manager), expected);
        QCOMPARE(server.requests, 1);
        QVERIFY(!manager.hasAvailableUpdate()); // a manual check never sets the flag
    }

    // The port was bound and then released, so a connection to it is expected to be refused.
    void unreachableEndpointIsAnError()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        AutoUpdateManager manager(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QCOMPARE(check(manager), Error);
    }

    void applicationHasAVersion()
    {
        QVERIFY(!Bundle::shortVersion().isEmpty());
    }

    // start sends a first request at once and then arms the repeating timer with intervalMs.
    void periodicCheckStopsAfterFindingUpdate()
    {
        ReplyServer server;
        server.body = "{\"version\":\"" + Bundle::shortVersion().toUtf8() + "\"}";
        AutoUpdateManager manager(server.url());
        QVERIFY(!manager.timer()->isActive());
        manager.start();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests, 1, 5000);
        QVERIFY(!manager.hasAvailableUpdate());
        QVERIFY(manager.timer()->isActive());
        QCOMPARE(manager.timer()->interval(), AutoUpdateManager::intervalMs);

        // Next tick: a different version. The flag turns on and the timer stops for good.
        server.body = R"({"version":"99.0"})";
        QSignalSpy flag(&manager, &AutoUpdateManager::hasAvailableUpdateChanged);
        // Emits the timer's timeout directly, so the next check runs now instead of after a full
        // interval.
        QMetaObject::invokeMethod(manager.timer(), "timeout", Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(manager.hasAvailableUpdate(), 5000);
        QCOMPARE(flag.size(), 1);
        QVERIFY(!manager.timer()->isActive());
        manager.start(); // nothing restarts a finished check
        QVERIFY(!manager.timer()->isActive());
    }

    // A reply that cannot be read leaves the flag off but keeps the timer running, so the check is
    // tried again on the next tick.
    void periodicFailureClearsFlag()
    {
        ReplyServer server;
        server.body = "garbage";
        AutoUpdateManager manager(server.url());
        manager.start();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests, 1, 5000);
        // Gives the manager time to handle the reply before its state is checked.
        QTest::qWait(50);
        QVERIFY(!manager.hasAvailableUpdate());
        QVERIFY(manager.timer()->isActive());
    }
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_found_update.moc"
