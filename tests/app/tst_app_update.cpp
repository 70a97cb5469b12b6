// The update check against a small HTTP server on the loopback interface.
#include "app/AutoUpdateManager.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// Answers every request with one fixed status and body, counting requests.
class ReplyServer : public QObject {
public:
    int status = 200;
    QByteArray body;
    int requests = 0;

    ReplyServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                                  " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/version").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// Sends a reply that never ends: headers, then `chunk` forever, one chunk each time the
// socket has drained (or every `everyMs` when set), counting the bytes that left.
class EndlessServer : public QObject {
public:
    QByteArray head = "{\"version\":\"9.9\"}";
    QByteArray chunk;
    int everyMs = 0;
    qint64 sent = 0;

    EndlessServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Connection: close\r\n\r\n" + head);
                const auto more = [this, socket] {
                    if (chunk.isEmpty() || socket->state() != QAbstractSocket::ConnectedState ||
                        socket->bytesToWrite() > 0)
                        return;
                    sent += socket->write(chunk);
                };
                if (everyMs > 0) {
                    auto* timer = new QTimer(socket);
                    connect(timer, &QTimer::timeout, socket, more);
                    timer->start(everyMs);
                } else {
                    connect(socket, &QTcpSocket::bytesWritten, socket, more);
                }
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/version").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

enum Outcome { None, New, Latest, Error };

Outcome check(AutoUpdateManager& manager, QString* version = nullptr)
{
    Outcome outcome = None;
    int calls = 0;
    manager.checkForUpdates(
        [&](const Updates& u) { outcome = New, ++calls, version ? *version = u.version : QString(); },
        [&](const Updates& u) { outcome = Latest, ++calls, version ? *version = u.version : QString(); },
        [&] { outcome = Error, ++calls; });
    if (!QTest::qWaitFor([&] { return calls > 0; }, 20000))
        return None;
    QTest::qWait(20);
    if (calls != 1)
        return None;
    return outcome;
}

// Starts a periodic check with `tick` and waits until the manager has reacted to its reply.
// The manager's handler deletes the reply once it has reacted, so the reply's end is the
// check's, whatever the reaction.
bool periodicCheck(AutoUpdateManager& manager, const std::function<void()>& tick) {
    auto* network = manager.findChild<QNetworkAccessManager*>();
    if (!network) return false;
    QSignalSpy finished(network, &QNetworkAccessManager::finished);
    tick();
    if (!finished.wait(30000)) return false;
    const QPointer<QNetworkReply> reply = finished.first().first().value<QNetworkReply*>();
    return QTest::qWaitFor([&] { return reply.isNull(); }, 30000);
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manualCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Outcome>("expected");
        const QByteArray same = "{\"version\":\"" + Bundle::shortVersion().toUtf8() + "\"}";
        QTest::newRow("same version") << 200 << same << Latest;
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

    // A version reply is tiny; a long one is refused as soon as it passes the bound, even when
    // it would decode in the end.
    void oversizedReplyFails()
    {
        ReplyServer server;
        server.body = QByteArray(1024 * 1024, ' ') + "{\"version\":\"9.9\"}";
        AutoUpdateManager manager(server.url());
        QCOMPARE(check(manager), Error);

        // An endless fast body: refused at the bound, long before the timeout, and the
        // sender is cut off after little more than what the sockets buffer.
        EndlessServer endless;
        endless.chunk = QByteArray(16 * 1024, ' ');
        AutoUpdateManager flooded(endless.url());
        flooded.setTransferTimeout(15000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(check(flooded), Error);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(200);
        QVERIFY2(endless.sent < 16 * 1024 * 1024, qPrintable(QString::number(endless.sent)));
    }

    // A reply that never ends fails at the transfer timeout, whether it falls silent after a
    // good start or keeps trickling.
    void neverEndingReplyFailsAtTimeout_data()
    {
        QTest::addColumn<int>("everyMs");
        QTest::newRow("silent after a valid start") << 0;
        QTest::newRow("trickles forever") << 100;
    }
    void neverEndingReplyFailsAtTimeout()
    {
        QFETCH(int, everyMs);
        EndlessServer server;
        server.everyMs = everyMs;
        if (everyMs > 0)
            server.chunk = " ";
        AutoUpdateManager manager(server.url());
        manager.setTransferTimeout(1500);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(check(manager), Error);
        QVERIFY(clock.elapsed() >= 1400);
    }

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
        QMetaObject::invokeMethod(manager.timer(), "timeout", Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(manager.hasAvailableUpdate(), 5000);
        QCOMPARE(flag.size(), 1);
        QVERIFY(!manager.timer()->isActive());
        manager.start(); // nothing restarts a finished check
        QVERIFY(!manager.timer()->isActive());
    }

    // A periodic check that fails after one that found the same version leaves the flag false,
    // says nothing and keeps the timer running: the next tick asks again, and a different
    // version then turns the flag on.
    void periodicFailureLeavesFlagFalse() {
        ReplyServer server;
        server.body = "{\"version\":\"" + Bundle::shortVersion().toUtf8() + "\"}";
        AutoUpdateManager manager(server.url());
        QSignalSpy flag(&manager, &AutoUpdateManager::hasAvailableUpdateChanged);
        QVERIFY(periodicCheck(manager, [&] { manager.start(); })); // the timer's own first tick
        QCOMPARE(server.requests, 1);
        QVERIFY(!manager.hasAvailableUpdate());
        QVERIFY(manager.timer()->isActive());

        // The next tick, six hours on: the reply does not decode.
        server.body = "garbage";
        QVERIFY(periodicCheck(manager, [&] {
            QMetaObject::invokeMethod(manager.timer(), "timeout", Qt::DirectConnection);
        }));
        QCOMPARE(server.requests, 2);
        QVERIFY(!manager.hasAvailableUpdate());
        QVERIFY(flag.isEmpty());
        QVERIFY(manager.timer()->isActive());
        QCOMPARE(manager.timer()->interval(), AutoUpdateManager::intervalMs);

        server.body = R"({"version":"99.0"})";
        QMetaObject::invokeMethod(manager.timer(), "timeout", Qt::DirectConnection);
        QVERIFY(flag.wait(30000));
        QVERIFY(manager.hasAvailableUpdate());
        QCOMPARE(server.requests, 3);
    }
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_app_update.moc"
