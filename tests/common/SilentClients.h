#pragma once

// Clients of the single-instance socket that connect and then say nothing.
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A connected client, or -1 when no socket or connection could be had. A blocking connect
// waits while the server's queue is full; a non-blocking one gives up at once.
inline int silentClient(const QString& socketPath, bool blocking = false) {
    const int fd =
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed this client's connection.
inline bool closedByServer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

inline int countClosed(const QList<int>& fds) {
    return int(std::count_if(fds.begin(), fds.end(), closedByServer));
}
