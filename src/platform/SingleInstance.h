#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running Tessarin per user. The first process holds a lock file and listens on a local
// socket in a directory only its user can enter; a later launch sends the one request the
// channel knows ("open settings") and exits.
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

    static constexpr const char* openSettingsRequest = "open settings";

Q_SIGNALS:
    void openSettingsRequested();

private:
    bool prepareDirectory() const;
    void acceptConnection();

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
