/*
 * Holds the window's selection and update-check flags; each setter stores and emits only when the
 * value really changes, so listeners can redraw on every signal without loops.
 */
#include "settings/SettingState.h"

SettingState::SettingState(QObject* parent) : QObject(parent) {}

void SettingState::setSelection(SettingSection value) {
    if (m_selection == value) return;
    m_selection = value;
    Q_EMIT selectionChanged();
}

void SettingState::setSelectionName(const QString& value) {
    if (m_selectionName == value) return;
    m_selectionName = value;
    Q_EMIT selectionNameChanged();
}

void SettingState::setHasChecked(bool value) {
    if (m_hasChecked == value) return;
    m_hasChecked = value;
    Q_EMIT hasCheckedChanged();
}

void SettingState::setIsCheck4Updates(bool value) {
    if (m_isCheck4Updates == value) return;
    m_isCheck4Updates = value;
    Q_EMIT isCheck4UpdatesChanged();
}

void SettingState::setFoundAvailableUpdates(bool value) {
    if (m_foundAvailableUpdates == value) return;
    m_foundAvailableUpdates = value;
    Q_EMIT foundAvailableUpdatesChanged();
}

// Each of the three setters emits on its own, so a listener redraws up to three times and may see
// a mix of old and new flags in between.
void SettingState::resetUpdateCheck() {
    setHasChecked(false);
    setIsCheck4Updates(false);
    setFoundAvailableUpdates(false);
}
