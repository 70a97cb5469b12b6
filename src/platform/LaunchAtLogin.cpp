/*
 * Writes, reads and removes the XDG autostart entry that starts the app at login, and drives a
 * checkbox that mirrors whether that entry exists. setEnabled builds the Exec and TryExec values
 * from the program's absolute path and writes them through QSaveFile. refresh compares the values
 * stored in the entry with the ones it would write now, and rewrites the entry only when they
 * differ and the running copy is installed. The toggle reads the file again when it is shown and
 * after a failed write, and blocks its own signal while doing so.
 */
#include "platform/LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace {
QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString quoteArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes) return argument;
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// The general escapes of a string value, applied after the quoting.
QString escapeStringValue(const QString& value) {
    // Backslash, newline, tab and CR each become a two-character escape. Because execLine applies
    // this after quoting, a backslash added by the quoting is doubled: a$b becomes "a\$b" and then
    // "a\\$b".
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString runningExecutable(const QString& executable) {
    return executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
}

// The value of `key` in an entry file, as written (escaped); empty when it has none.
QString valueOf(const QString& entryPath, const QString& key) {
    // Returns the first line that starts with key=, as written and still escaped. refresh compares
    // it with freshly escaped text, so the two match only when both were produced the same way.
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString prefix = key + u'=';
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// TryExec takes a plain path: no quoting, only a string's escapes.
QString tryExecLine(const QString& program) {
    return escapeStringValue(program);
}
} // namespace

QString LaunchAtLogin::desktopFilePath() {
    return configHome() + QStringLiteral("/autostart/tessarin.desktop");
}

bool LaunchAtLogin::isEnabled() {
    return QFileInfo::exists(desktopFilePath());
}

QString LaunchAtLogin::execLine(const QStringList& programAndArguments) {
    QStringList parts;
    for (const QString& argument : programAndArguments) {
        QString quoted = quoteArgument(argument);
        // In Exec a percent sign begins a field code, so it is doubled after quoting: 50% becomes
        // 50%%.
        quoted.replace(u'%', QStringLiteral("%%"));
        parts << quoted;
    }
    return escapeStringValue(parts.join(u' '));
}

bool LaunchAtLogin::setEnabled(bool enabled, const QString& executable) {
    const QString path = desktopFilePath();
    // Disabling counts as done when there is no entry; otherwise the result is whether the removal
    // worked.
    if (!enabled) return !QFileInfo::exists(path) || QFile::remove(path);

    const QString program = QFileInfo(runningExecutable(executable)).absoluteFilePath();
    // The autostart folder need not exist yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tessarin\n"
                                         "Comment=Screenshots and image presentation\n"
                                         "Exec=%1\n"
                                         "TryExec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execLine({program}), tryExecLine(program));
    file.write(entry.toUtf8());
    // The file is replaced only if every write succeeded; on failure any earlier entry stays as it
    // was.
    return file.commit();
}

bool LaunchAtLogin::isInstalled(const QString& executable) {
    const QFileInfo program(executable);
    // TESSARIN_INSTALLED_ENTRY: the menu entry's path relative to the executable's folder,
    // given by the install rules.
    return program.isAbsolute() &&
           QFileInfo::exists(program.absolutePath() + QStringLiteral("/" TESSARIN_INSTALLED_ENTRY));
}

void LaunchAtLogin::refresh(const QString& executable) {
    const QString program = QFileInfo(runningExecutable(executable)).absoluteFilePath();
    if (!isEnabled() || !isInstalled(program)) return;
    // An entry from before TryExec was written gets it too.
    const QString entry = desktopFilePath();
    // The entry is rewritten only on a mismatch, so an ordinary start writes nothing.
    if (valueOf(entry, QStringLiteral("Exec")) != execLine({program}) ||
        valueOf(entry, QStringLiteral("TryExec")) != tryExecLine(program))
        setEnabled(true, program);
}

LaunchAtLoginToggle::LaunchAtLoginToggle(const QString& label, QWidget* parent)
    : QCheckBox(label, parent) {
    setChecked(LaunchAtLogin::isEnabled());
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        // The check has already flipped when this runs, so a refused write must set it back.
        if (!LaunchAtLogin::setEnabled(on)) {
            // Show the truth when the entry could not be written or removed.
            const QSignalBlocker blocker(this);
            setChecked(LaunchAtLogin::isEnabled());
        }
    });
}

void LaunchAtLoginToggle::showEvent(QShowEvent* event) {
    // The entry may have been removed by hand while the window was hidden.
    const QSignalBlocker blocker(this);
    setChecked(LaunchAtLogin::isEnabled());
    QCheckBox::showEvent(event);
}
