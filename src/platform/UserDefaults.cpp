#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
UserDefaults*& standardInstance() {
    static UserDefaults* instance = nullptr;
    return instance;
}
} // namespace

UserDefaults* UserDefaults::standard() {
    UserDefaults*& instance = standardInstance();
    if (!instance) instance = new UserDefaults({}, QCoreApplication::instance());
    return instance;
}

void UserDefaults::useFile(const QString& path) {
    UserDefaults*& instance = standardInstance();
    if (!instance) {
        instance = new UserDefaults(path, QCoreApplication::instance());
        return;
    }
    // Keep the object (others hold it and its signal); only swap the backing file.
    instance->m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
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
    if (m_settings->contains(key) && m_settings->value(key) == value) return;
    m_settings->setValue(key, value);
    m_settings->sync();
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString& key) {
    if (!m_settings->contains(key)) return;
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

void UserDefaults::sync() {
    m_settings->sync();
}
