#include "settings/Keymap.h"

#include "settings/ShortcutRecorder.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

Keymap::Keymap(QWidget* parent, GlobalShortcuts* shortcuts) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* captures = new QGroupBox(this);
    auto* form = new QFormLayout(captures);
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Capture Screen"), ShortcutNames::captrueScreen},
        {QStringLiteral("Capture Window"), ShortcutNames::captureWindow},
        {QStringLiteral("Capture Fullscreen"), ShortcutNames::captureFullScreen},
        {QStringLiteral("Capture Code"), ShortcutNames::captureCode},
    };
    for (const auto& [title, name] : rows)
        form->addRow(title, new ShortcutRecorder(name, captures, shortcuts));
    outer->addWidget(captures);

    auto* clipboard = new QGroupBox(this);
    auto* clipboardForm = new QFormLayout(clipboard);
    clipboardForm->addRow(
        QStringLiteral("Open from Clipboard"),
        new ShortcutRecorder(ShortcutNames::openImageFromClipboard, clipboard, shortcuts));
    outer->addWidget(clipboard);
    outer->addStretch();
}
