#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class GlobalShortcuts;
class QKeySequenceEdit;
class QLabel;
class QToolButton;

// Records one key combination for a named global shortcut and stores it under that name.
// Shows next to itself when the combination cannot be used (another program holds it).
class ShortcutRecorder : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorder(const QString& name, QWidget* parent = nullptr,
                              GlobalShortcuts* shortcuts = nullptr);
    ~ShortcutRecorder() override;

    QString name() const { return m_name; }
    QKeySequenceEdit* editor() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }
    QLabel* statusLabel() const { return m_status; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listen(bool on);
    void showStored();
    void showStatus();
    void recorded(const QKeySequence& sequence);

    QString m_name;
    QPointer<GlobalShortcuts> m_shortcuts;
    QKeySequenceEdit* m_edit;
    QToolButton* m_clear;
    QLabel* m_status;
    bool m_updating = false;
    bool m_listening = false;
};
