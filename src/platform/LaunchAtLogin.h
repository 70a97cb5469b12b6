#pragma once

#include <QCheckBox>
#include <QString>
#include <QStringList>

// Start at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/tessarin.desktop.
namespace LaunchAtLogin {
QString desktopFilePath();
bool isEnabled();
// Writes or removes the entry; false when the file system refuses.
bool setEnabled(bool enabled, const QString& executable = {});

// The Exec value that starts program with arguments, quoted and escaped as the Desktop Entry
// format asks (reserved characters quoted, "%" doubled, backslashes escaped for a string).
QString execLine(const QStringList& programAndArguments);
} // namespace LaunchAtLogin

// The switch for the settings window: shows whether the entry exists and writes or removes
// it when flipped.
class LaunchAtLoginToggle : public QCheckBox {
    Q_OBJECT
public:
    explicit LaunchAtLoginToggle(const QString& label, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
