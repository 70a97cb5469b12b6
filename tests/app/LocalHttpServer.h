/*
 * Serves one fixed JSON body over HTTP on the loopback interface for tests. The constructor
 * listens on port 0, so the system picks a free port, and url() reads that port back. Each socket
 * answers once a chunk holding the blank line that ends the request head arrives: it sends a 200
 * response, adds one to requests and closes.
 */
#pragma once

// A one-route HTTP server on 127.0.0.1 for update-check tests: every GET gets the same body.
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class LocalHttpServer : public QTcpServer {
public:
    explicit LocalHttpServer(QByteArray body, QObject* parent = nullptr)
        : QTcpServer(parent), m_body(std::move(body)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/version.json").arg(serverPort()));
    }
    int requests = 0;

private:
    QByteArray m_body;
};
