#pragma once

#include <QCheckBox>
#include <QString>
#include <QStringList>

// Start at login through an XDG autostart entry, $XDG_CONFIG_HOME/autostart/tessarin.desktop.
namespace LaunchAtLogin {
QString desktopFilePath();
bool isEnabled();
// Writes or removes the entry; false when the file system refuses. The entry starts
// `executable`, by default the running one, by its absolute path: the session that starts
// it at login may not have the PATH of the shell that installed it. TryExec names the same
// path, so a desktop skips the entry once the program is removed (a purged package).
bool setEnabled(bool enabled, const QString& executable = {});

// Whether `executable` runs from an installed tree (its prefix holds our menu entry where
// the install rules put it) rather than from a build folder.
bool isInstalled(const QString& executable);
// Run at start: when running installed, an existing entry that starts another copy (a build
// folder, an earlier prefix) is pointed at this one. A build folder's run never touches the
// entry, so trying a build does not take over the installed app's login start.
void refresh(const QString& executable = {});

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
