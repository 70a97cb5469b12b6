#pragma once

#include "platform/GlobalShortcuts.h"

#include <QKeyCombination>
#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QKeySequenceEdit;
class QLabel;
class QToolButton;

// Records one key combination for a named global shortcut and stores it under that name.
// It listens only after a click, or once Tab has reached it and Space or Return is pressed;
// reached with Tab it is a stop like any other, and Tab goes on past it. A press that is not acceptable as a global shortcut
// (GlobalShortcuts::isAcceptable), whose key no grab can name, or that another of our
// shortcuts already uses is refused with a short message under the recorder, and the old
// combination stays; a bare Esc ends the recording and keeps the old combination. A keypad
// key stays a keypad key (stored with Qt's "Num+"), so it fires from the key that recorded
// it. Combinations are shown in X11's words (GlobalShortcuts::displayText). The same place
// reports a stored combination that cannot be used (another program holds it, and so on).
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

    // The message for a state of a stored combination; empty when there is nothing to say.
    static QString describe(GlobalShortcuts::State state);

    // Whether the next key press is recorded (the global shortcuts are let go meanwhile).
    bool isListening() const { return m_listening; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listen(bool on);
    void showStored();
    void showStatus();
    bool recordKey(QKeyEvent* event);
    void record(QKeyCombination combination);
    void cancel();
    void stopListening();
    bool idleKey(QKeyEvent* event);

    QString m_name;
    QPointer<GlobalShortcuts> m_shortcuts;
    QKeySequenceEdit* m_edit;
    QToolButton* m_clear;
    QLabel* m_status;
    bool m_updating = false;
    bool m_listening = false;
    // A recording started from the keyboard keeps the focus when it ends, so Tab goes on.
    bool m_keepFocus = false;
    bool m_forwarding = false;
    QString m_refusal;
};
