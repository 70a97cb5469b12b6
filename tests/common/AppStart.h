#pragma once

// Starting Tessarin in a test, in process or as its own binary, without the profile of whoever
// runs the tests: the store, the defaults and the XDG folders are the test's own.
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/Tessarin.h"
#include "app/WhatsNew.h"
#include "platform/ModelContainer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

// What an in-process start gets: the store at storePath, the test's defaults and shortcuts,
// no update timer, and update checks sent to a port where nothing listens.
inline Tessarin::Environment testEnvironment(const QString& storePath, UserDefaults* defaults,
                                             GlobalShortcuts* shortcuts) {
    QString error;
    auto container = ModelContainer::open(storePath, &error);
    if (!container) qFatal("store: %s", qPrintable(error));
    Tessarin::Environment environment;
    environment.appCtx = new AppContext(
        std::move(container), new AutoUpdateManager(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
    environment.whatsNew = WhatsNewEnvironment{WhatsNewEnvironment::currentApplicationVersion(),
                                               defaults, WhatsNewProvider::whatsNew()};
    environment.shortcuts = shortcuts;
    environment.startUpdateTimer = false;
    return environment;
}

#ifdef TESSARIN_BINARY
// The built app. Only the tests that tests/CMakeLists.txt lists as starting it are given its
// path, and they are built after it.
inline QString tessarinBinary() {
    return QString::fromUtf8(TESSARIN_BINARY);
}
#endif

// A home of its own for a started binary: HOME, and the runtime (owner only, as the XDG rules
// ask), config and data folders inside it.
class PrivateProfile {
public:
    // Makes the folders; false when one could not be made.
    bool create() {
        for (const char* dir : {"run", "config", "data"})
            if (!QDir(m_home.path()).mkpath(QString::fromLatin1(dir))) return false;
        return QFile::setPermissions(filePath(QStringLiteral("run")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return m_home.path(); }
    QString filePath(const QString& name) const { return m_home.filePath(name); }
    // This process's environment with the profile's folders in place of the user's.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
        return env;
    }

private:
    QTemporaryDir m_home;
};
