#include "settings/ShortcutRecorder.h"

#include "platform/GlobalShortcuts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

ShortcutRecorder::ShortcutRecorder(const QString& name, QWidget* parent, GlobalShortcuts* shortcuts)
    : QWidget(parent), m_name(name), m_shortcuts(shortcuts ? shortcuts : GlobalShortcuts::shared()),
      m_edit(new QKeySequenceEdit(this)), m_clear(new QToolButton(this)),
      m_status(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* layout = new QHBoxLayout;
    m_status->setObjectName(QStringLiteral("shortcutStatus"));
    m_status->setStyleSheet(QStringLiteral("color: #d93025;"));
    m_status->setVisible(false);
    m_edit->setMinimumWidth(140);
    m_clear->setText(QStringLiteral("×"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAutoRaise(true);
    layout->addWidget(m_edit);
    layout->addWidget(m_clear);
    column->addLayout(layout);
    // The conflict shows under the recorder, in small type.
    QFont small = m_status->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_status->setFont(small);
    column->addWidget(m_status);

    // Focus alone does not record: a recorder that listened as soon as it had the focus (Tab
    // passing through, a window opening, a page changing) would take the next key meant for
    // something else, and while it listens every global shortcut is let go.
    m_edit->setFocusPolicy(Qt::StrongFocus);
    m_edit->installEventFilter(this);
    if (auto* line = m_edit->findChild<QLineEdit*>()) line->installEventFilter(this);
    showStored();
    connect(m_clear, &QToolButton::clicked, this,
            [this] { m_shortcuts->setShortcut(m_name, QKeySequence()); });
    connect(m_shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& changed) {
        if (changed == m_name) showStored();
    });
    connect(m_shortcuts, &GlobalShortcuts::statusChanged, this, [this](const QString& changed) {
        if (changed == m_name) showStatus();
    });
}

QString ShortcutRecorder::describe(GlobalShortcuts::State state) {
    switch (state) {
    case GlobalShortcuts::State::Taken:
        return QStringLiteral("In use by another program");
    case GlobalShortcuts::State::Unavailable:
        return QStringLiteral("Cannot be used here");
    case GlobalShortcuts::State::Refused:
        return QStringLiteral("Add Ctrl, Alt or Super");
    case GlobalShortcuts::State::Duplicate:
        return QStringLiteral("Already used by another shortcut");
    default:
        return {};
    }
}

void ShortcutRecorder::showStored() {
    m_updating = true;
    const QKeySequence stored = m_shortcuts->shortcut(m_name);
    m_edit->setKeySequence(stored);
    // The editor writes Qt's names ("Meta+K"); the user reads the ones the refusal uses.
    if (auto* line = m_edit->findChild<QLineEdit*>())
        line->setText(stored.isEmpty() ? QString() : GlobalShortcuts::displayText(stored[0]));
    m_updating = false;
    m_clear->setEnabled(!m_shortcuts->shortcut(m_name).isEmpty());
    showStatus();
}

void ShortcutRecorder::showStatus() {
    // A refused attempt speaks until the next one; otherwise the stored combination's state.
    const QString text = !m_refusal.isEmpty() ? m_refusal : describe(m_shortcuts->status(m_name));
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

void ShortcutRecorder::record(QKeyCombination combination) {
    if (!GlobalShortcuts::isAcceptable(combination))
        m_refusal = describe(GlobalShortcuts::State::Refused);
    else if (!GlobalShortcuts::hasGrabbableKey(combination))
        m_refusal = describe(GlobalShortcuts::State::Unavailable);
    else if (!m_shortcuts->nameUsing(combination, m_name).isEmpty())
        m_refusal = describe(GlobalShortcuts::State::Duplicate);
    else
        m_refusal.clear();
    if (m_refusal.isEmpty()) {
        m_shortcuts->setShortcut(m_name, QKeySequence(combination));
        stopListening();
    }
    // Refused: the old value comes back and the recorder keeps listening for another try.
    showStored();
}

void ShortcutRecorder::cancel() {
    m_refusal.clear();
    showStored();
    stopListening();
}

void ShortcutRecorder::stopListening() {
    if (m_keepFocus)
        listen(false);
    else
        m_edit->clearFocus(); // which stops the listening
}

bool ShortcutRecorder::idleKey(QKeyEvent* event) {
    // Focused but not recording: Space or Return starts a recording, Tab moves on, and no
    // other key reaches the editor, which would take it for a combination.
    const int key = event->key();
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        m_keepFocus = true;
        listen(true);
    } else if (key == Qt::Key_Tab && modifiers == Qt::NoModifier) {
        focusNextPrevChild(true);
    } else if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && modifiers == Qt::ShiftModifier)) {
        focusNextPrevChild(false);
    }
    return true;
}

bool ShortcutRecorder::recordKey(QKeyEvent* event) {
    // A modifier on its own is not a combination yet; the editor never sees it, or it would
    // take Super for a key of its own.
    if (GlobalShortcuts::isModifierKey(event->key())) return true;
    if (event->key() == Qt::Key_Escape &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        cancel();
        return true;
    }
    // The editor turns the event into a combination (Shift+1 is "Shift+1", not "!"); it starts
    // from empty so each press is one whole attempt, never the next key of a sequence.
    m_forwarding = true;
    m_updating = true;
    m_edit->clear();
    QCoreApplication::sendEvent(m_edit, event);
    const QKeySequence typed = m_edit->keySequence();
    m_updating = false;
    m_forwarding = false;
    if (typed.isEmpty()) {
        showStored();
        return true;
    }
    // The editor drops Qt's KeypadModifier: without it, Ctrl with the keypad's 7 would be
    // stored as the 7 above the letters, and the keypad key would never fire it.
    QKeyCombination combination = typed[0];
    if (event->modifiers().testFlag(Qt::KeypadModifier))
        combination = QKeyCombination(combination.keyboardModifiers() | Qt::KeypadModifier,
                                      combination.key());
    record(GlobalShortcuts::canonical(combination));
    return true;
}

ShortcutRecorder::~ShortcutRecorder() {
    listen(false);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A click into the field records, also when the field has the focus already.
        m_keepFocus = false;
        listen(true);
    }
    if (watched == m_edit && !m_forwarding) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Idle, the window's shortcuts work as anywhere else (the editor would take them).
            if (m_listening) break;
            event->ignore();
            return true;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            return m_listening ? recordKey(key) : idleKey(key);
        }
        case QEvent::FocusIn: {
            // A click, or the program asking for it, records; Tab and the return of the
            // focus to a window only reach the field.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            m_keepFocus = false;
            if (reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason) listen(true);
            break;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            listen(false);
            if (!m_refusal.isEmpty()) {
                m_refusal.clear();
                showStatus();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShortcutRecorder::listen(bool on) {
    if (m_listening == on || !m_shortcuts) return;
    m_listening = on;
    if (on)
        m_shortcuts->suspend();
    else
        m_shortcuts->resume();
}
