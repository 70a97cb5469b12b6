#pragma once

#include <QObject>
#include <QString>

// The pages of the settings window, in sidebar order; canvas is the page labelled "Image".
enum class SettingSection { general, capture, canvas, keymap, about };

// The small observable state of one settings window: the page shown, the title its toolbar
// shows, and the flags of the General page's manual update check.
class SettingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString selectionName READ selectionName WRITE setSelectionName NOTIFY selectionNameChanged)
    Q_PROPERTY(bool hasChecked READ hasChecked WRITE setHasChecked NOTIFY hasCheckedChanged)
    Q_PROPERTY(bool isCheck4Updates READ isCheck4Updates WRITE setIsCheck4Updates NOTIFY
                   isCheck4UpdatesChanged)
    Q_PROPERTY(bool foundAvailableUpdates READ foundAvailableUpdates WRITE setFoundAvailableUpdates
                   NOTIFY foundAvailableUpdatesChanged)
public:
    explicit SettingState(QObject* parent = nullptr);

    SettingSection selection() const { return m_selection; }
    void setSelection(SettingSection value);
    QString selectionName() const { return m_selectionName; }
    void setSelectionName(const QString& value);
    bool hasChecked() const { return m_hasChecked; }
    void setHasChecked(bool value);
    bool isCheck4Updates() const { return m_isCheck4Updates; }
    void setIsCheck4Updates(bool value);
    bool foundAvailableUpdates() const { return m_foundAvailableUpdates; }
    void setFoundAvailableUpdates(bool value);

    // Forgets any earlier manual check.
    void resetUpdateCheck();

Q_SIGNALS:
    void selectionChanged();
    void selectionNameChanged();
    void hasCheckedChanged();
    void isCheck4UpdatesChanged();
    void foundAvailableUpdatesChanged();

private:
    SettingSection m_selection = SettingSection::general;
    QString m_selectionName;
    bool m_hasChecked = false;
    bool m_isCheck4Updates = false;
    bool m_foundAvailableUpdates = false;
};
