/*
 * Lays out the Keymap page as two group boxes of labelled ShortcutRecorder rows, four capture
 * shortcuts and the clipboard one, each recorder tied to its name in ShortcutNames and to the
 * given GlobalShortcuts.
 */
#include "settings/Keymap.h"

#include "settings/ShortcutRecorder.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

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
    const QString clipboardTitle = QStringLiteral("Open from Clipboard");
    // The two boxes are separate forms: one label width for both keeps their fields in line.
    int labelWidth = fontMetrics().horizontalAdvance(clipboardTitle);
    for (const auto& row : rows)
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(row.first));
    // Every label gets the widest title's width as its minimum, measured in this widget's font, so
    // the longest of the five titles sets the label column for both forms.
    auto label = [labelWidth](const QString& title, QWidget* box) {
        auto* text = new QLabel(title, box);
        text->setMinimumWidth(labelWidth);
        return text;
    };
    // A row's display title and its stored name differ; only the name reaches the recorder.
    for (const auto& [title, name] : rows)
        form->addRow(label(title, captures), new ShortcutRecorder(name, captures, shortcuts));
    outer->addWidget(captures);

    auto* clipboard = new QGroupBox(this);
    auto* clipboardForm = new QFormLayout(clipboard);
    clipboardForm->addRow(
        label(clipboardTitle, clipboard),
        new ShortcutRecorder(ShortcutNames::openImageFromClipboard, clipboard, shortcuts));
    outer->addWidget(clipboard);
    outer->addStretch();
}
