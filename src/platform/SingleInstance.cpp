#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Longer input than the one request is never a request.
constexpr qint64 maxRequestLength = 64;
} // namespace

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent), m_directory(directory.isEmpty() ? defaultDirectory() : directory) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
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
    // We hold the lock, so a socket file left here belongs to a dead process.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        delete m_server;
        m_server = nullptr;
        return Role::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return Role::Primary;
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

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard) return;
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > maxRequestLength) guard->abort();
                return;
            }
            const QByteArray line = guard->readLine(maxRequestLength + 1).trimmed();
            // One request per connection; anything else is dropped.
            guard->disconnectFromServer();
            if (line == openSettingsRequest) Q_EMIT openSettingsRequested();
        });
    }
}
