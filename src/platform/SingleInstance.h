#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalSocket;
class QLockFile;
class QSocketNotifier;
class QTimer;

// One running Tessarin per user. The first process holds a lock file and listens on a local
// socket in a directory only its user can enter; a later launch sends the one request the
// channel knows ("open settings") and exits.
//
// Whoever connects cannot harm the running process: a connection that has not sent a
// complete request within requestTimeoutMs is closed, at most maxHeldConnections wait at
// once (a new one pushes out the one that has waited longest), and no client and no failed
// accept (file descriptors run out, say) closes the listening socket or removes its file.
//
// Once the app goes away for the user (Quit::goAway, at Quit or a termination signal), the
// primary lets the lock and the socket go (stepDown): a launch from then on starts a new copy
// of the app, instead of asking one that is going for its settings.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Failed };

    // directory: where the lock and the socket live; empty means the per-user default
    // (XDG_RUNTIME_DIR, else a private directory under the temporary folder).
    explicit SingleInstance(const QString& directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultDirectory();

    // Becomes the primary instance, or, when another one runs, hands it the request and
    // answers Secondary. Failed means neither worked (for example an unsafe directory);
    // the caller then runs on its own.
    Role start();

    QString socketPath() const;

    // Sends the request to the running instance; false when none answers.
    bool sendOpenSettings(int timeoutMs = 2000) const;

    // Stops answering and lets the lock and the socket go; a later start() may take them again.
    void stepDown();

    static constexpr const char* openSettingsRequest = "open settings";
    static constexpr int requestTimeoutMs = 2000;
    static constexpr int maxHeldConnections = 8;

Q_SIGNALS:
    void openSettingsRequested();

private:
    bool prepareDirectory() const;
    bool listen();
    void acceptConnections();
    void hold(int fd);
    void handleLine(const QByteArray& line);

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer* m_acceptRetry = nullptr;
    QList<QPointer<QLocalSocket>> m_held; // oldest first
};
