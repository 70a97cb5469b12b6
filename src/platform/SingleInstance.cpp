#include "platform/SingleInstance.h"

#include "platform/Quit.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Longer input than the one request is never a request.
constexpr qint64 maxRequestLength = 64;
// Connections taken per wake-up, so a flood never keeps the interface thread from its
// other events.
constexpr int acceptsPerWakeUp = 32;
// How long to wait before accepting again when the process has no descriptor to spare.
constexpr int acceptRetryMs = 200;

void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}
} // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent), m_directory(directory.isEmpty() ? defaultDirectory() : directory) {}

SingleInstance::~SingleInstance() {
    stepDown();
}

void SingleInstance::stepDown() {
    for (const QPointer<QLocalSocket>& socket : std::as_const(m_held))
        if (socket) drop(socket);
    m_held.clear();
    if (m_listenFd >= 0) {
        delete m_acceptNotifier;
        m_acceptNotifier = nullptr;
        m_acceptRetry->stop();
        ::close(m_listenFd);
        m_listenFd = -1;
        // Only the holder of the lock listens, so the file is ours to remove; removed before
        // the lock is let go, so it is never a new holder's.
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    m_lock.reset();
}

QString SingleInstance::defaultDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/tessarin");
    return QDir::tempPath() + QStringLiteral("/tessarin-") + QString::number(getuid());
}

QString SingleInstance::socketPath() const {
    return m_directory + QStringLiteral("/instance.sock");
}

bool SingleInstance::prepareDirectory() const {
    const QByteArray path = QFile::encodeName(m_directory);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    // The directory may have been made by someone else (a shared temporary folder): use it
    // only when it is ours, a real directory and closed to everyone else.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
}

SingleInstance::Role SingleInstance::start() {
    if (!prepareDirectory()) return Role::Failed;
    m_lock = std::make_unique<QLockFile>(m_directory + QStringLiteral("/instance.lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        // The holder may still be starting its server; give it a moment.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (sendOpenSettings(250)) return Role::Secondary;
            QThread::msleep(100);
        }
        return Role::Failed;
    }
    return listen() ? Role::Primary : Role::Failed;
}

// Our own listening socket rather than QLocalServer's: that one closes itself and removes
// its file on the first failed accept, after which every launch would run as a second
// full instance.
bool SingleInstance::listen() {
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path))) return false;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // We hold the lock, so a socket file left here belongs to a dead process.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    m_listenFd = fd;
    m_acceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this,
            &SingleInstance::acceptConnections);
    m_acceptRetry = new QTimer(this);
    m_acceptRetry->setSingleShot(true);
    m_acceptRetry->setInterval(acceptRetryMs);
    connect(m_acceptRetry, &QTimer::timeout, this, [this] {
        m_acceptNotifier->setEnabled(true);
        acceptConnections();
    });
    connect(Quit::instance(), &Quit::goingAway, this, &SingleInstance::stepDown);
    return true;
}

void SingleInstance::acceptConnections() {
    for (int i = 0; i < acceptsPerWakeUp; ++i) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            hold(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Out of descriptors or memory: the waiting clients stay queued in the kernel
        // until some are free again; the socket itself stays open.
        m_acceptNotifier->setEnabled(false);
        m_acceptRetry->start();
        return;
    }
}

void SingleInstance::hold(int fd) {
    // A launch writes its request right after connecting, so it is usually here already:
    // answer it at once, without taking one of the few places a silent client can hold.
    char peek[maxRequestLength + 1];
    const ssize_t queued = ::recv(fd, peek, sizeof(peek), MSG_PEEK | MSG_DONTWAIT);
    if (queued >= 0) {
        const void* newline = std::memchr(peek, '\n', size_t(queued));
        if (newline || queued == 0 || queued > maxRequestLength) {
            const ssize_t length =
                newline ? static_cast<const char*>(newline) - peek + 1 : ssize_t(0);
            QByteArray line(length, Qt::Uninitialized);
            const bool complete = length > 0 && ::recv(fd, line.data(), length, 0) == length;
            ::close(fd);
            if (complete) handleLine(line);
            return;
        }
    }

    m_held.removeAll(nullptr);
    while (m_held.size() >= maxHeldConnections)
        drop(m_held.takeFirst());
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    m_held.append(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(requestTimeoutMs, socket, [socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxRequestLength) drop(socket);
            return;
        }
        const QByteArray line = socket->readLine(maxRequestLength + 1);
        // One request per connection; anything else is dropped.
        drop(socket);
        handleLine(line);
    });
}

void SingleInstance::handleLine(const QByteArray& line) {
    if (line.trimmed() == openSettingsRequest) Q_EMIT openSettingsRequested();
}

bool SingleInstance::sendOpenSettings(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(QByteArray(openSettingsRequest) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    return true;
}
