/*
 * Wraps a QSettings store. With an empty path it uses the native per-user store for organisation
 * and application "Tessarin", otherwise an INI file at that path. setValue and remove write
 * through with sync and emit changed only when the stored state changes. standard() creates one
 * shared instance on first use, parented to the application object, and the destructor clears that
 * pointer so a later call builds a new one.
 */
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {
UserDefaults*& standardInstance() {
    static UserDefaults* instance = nullptr;
    return instance;
}
} // namespace

UserDefaults* UserDefaults::standard() {
    UserDefaults*& instance = standardInstance();
    // Created on the first call; without a QCoreApplication yet, the instance has no parent.
    if (!instance) instance = new UserDefaults({}, QCoreApplication::instance());
    return instance;
}

QString UserDefaults::standardFilesProblem() {
    // The files QSettings reads for organisation and application "Tessarin" in the native
    // format: <config dir>/Tessarin/Tessarin.conf and <config dir>/Tessarin.conf, for the
    // user's config folder and then each system one.
    const QString name = QStringLiteral("Tessarin");
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        for (const QString& file : {folder + u'/' + name + u'/' + name + QStringLiteral(".conf"),
                                    folder + u'/' + name + QStringLiteral(".conf")}) {
            struct stat info {};
            // A missing file or a regular one is fine; the first path that exists as anything else
            // is reported.
            if (::stat(QFile::encodeName(file).constData(), &info) != 0 || S_ISREG(info.st_mode))
                continue;
            // Character and block devices, and any other file type, fall to the last branch.
            const QString kind = S_ISFIFO(info.st_mode)   ? QStringLiteral("a FIFO")
                                 : S_ISDIR(info.st_mode)  ? QStringLiteral("a folder")
                                 : S_ISSOCK(info.st_mode) ? QStringLiteral("a socket")
                                                          : QStringLiteral("a device");
            return QStringLiteral("the settings file %1 is %2, not a regular file").arg(file, kind);
        }
    }
    return {};
}

UserDefaults::UserDefaults(const QString& path, QObject* parent) : QObject(parent) {
    if (path.isEmpty())
        m_settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("Tessarin"), QStringLiteral("Tessarin"));
    else
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() {
    if (standardInstance() == this) standardInstance() = nullptr;
}

QVariant UserDefaults::value(const QString& key) const {
    return m_settings->value(key);
}

bool UserDefaults::contains(const QString& key) const {
    return m_settings->contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    // contains is checked first because value() of a missing key is an invalid QVariant, which
    // would compare equal to an invalid value being stored and skip the write.
    if (m_settings->contains(key) && m_settings->value(key) == value) return;
    m_settings->setValue(key, value);
    // Written to storage at once rather than at QSettings' own later sync.
    m_settings->sync();
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString& key) {
    // Removing a key that is not there writes nothing and emits no changed.
    if (!m_settings->contains(key)) return;
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

void UserDefaults::sync() {
    m_settings->sync();
}
