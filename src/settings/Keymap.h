#pragma once

#include <QStringList>
#include <QWidget>

class GlobalShortcuts;

// The names of the five global shortcuts. They are also the user-defaults keys under which
// the recorded combinations are kept, so the spelling ("captrueScreen") must stay.
namespace ShortcutNames {
inline const QString captrueScreen = QStringLiteral("captrueScreen");
inline const QString captureWindow = QStringLiteral("captureWindow");
inline const QString captureFullScreen = QStringLiteral("captureFullScreen");
inline const QString captureCode = QStringLiteral("captureCode");
inline const QString openImageFromClipboard = QStringLiteral("openImageFromClipboard");
} // namespace ShortcutNames

// The page "Keymap": one recorder per shortcut; the clipboard command in a group of its own.
class Keymap : public QWidget {
    Q_OBJECT
public:
    explicit Keymap(QWidget* parent = nullptr, GlobalShortcuts* shortcuts = nullptr);
};
