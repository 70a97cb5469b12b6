#include "settings/ShortcutRecorder.h"

#include "platform/GlobalShortcuts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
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

    m_edit->installEventFilter(this);
    showStored();
    showStatus();
    connect(m_edit, &QKeySequenceEdit::keySequenceChanged, this, &ShortcutRecorder::recorded);
    connect(m_clear, &QToolButton::clicked, this,
            [this] { m_shortcuts->setShortcut(m_name, QKeySequence()); });
    connect(m_shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& changed) {
        if (changed == m_name) showStored();
    });
    connect(m_shortcuts, &GlobalShortcuts::statusChanged, this, [this](const QString& changed) {
        if (changed == m_name) showStatus();
    });
}

void ShortcutRecorder::showStored() {
    m_updating = true;
    m_edit->setKeySequence(m_shortcuts->shortcut(m_name));
    m_updating = false;
    m_clear->setEnabled(!m_shortcuts->shortcut(m_name).isEmpty());
    showStatus();
}

void ShortcutRecorder::showStatus() {
    switch (m_shortcuts->status(m_name)) {
    case GlobalShortcuts::State::Taken:
        m_status->setText(QStringLiteral("In use by another program"));
        m_status->setVisible(true);
        break;
    case GlobalShortcuts::State::Unavailable:
        m_status->setText(QStringLiteral("Cannot be used here"));
        m_status->setVisible(true);
        break;
    default:
        m_status->setVisible(false);
    }
}

void ShortcutRecorder::recorded(const QKeySequence& sequence) {
    if (m_updating || sequence.isEmpty()) return;
    // A global shortcut is one combination: stop recording after the first.
    m_shortcuts->setShortcut(m_name, QKeySequence(sequence[0]));
    m_edit->clearFocus();
    showStored();
}

ShortcutRecorder::~ShortcutRecorder() {
    listen(false);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            listen(true);
        else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
            listen(false);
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
