#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The user defaults: small per-user values that are not part of the object store (shortcut
// keys by name, the what's-new versions already presented). Kept in
// $XDG_CONFIG_HOME/Tessarin/Tessarin.conf. Writers go through this object so that readers
// in the same process hear of a change at once.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults* standard();
    // Why the standard defaults cannot be read, or empty when they can. Every file the
    // standard defaults read (the user's, then the system's fallbacks) must be a regular file
    // when it exists: a FIFO there would block the reader for ever, a device never ends.
    // Checked at start, before anything reads them; nothing is opened to check.
    static QString standardFilesProblem();

    explicit UserDefaults(const QString& path = {}, QObject* parent = nullptr);
    ~UserDefaults() override;

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // Emits changed(key) when the stored value really changes.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

Q_SIGNALS:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> m_settings;
};
