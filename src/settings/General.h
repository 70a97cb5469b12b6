#pragma once

#include "shared/AppServices.h"

#include <QPointer>
#include <QWidget>

class Config;
class LaunchAtLoginToggle;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class SettingState;

// The page "General": launch at login, the tray icon, the running version and a manual
// update check whose progress lives in the window's SettingState.
class General : public QWidget {
    Q_OBJECT
public:
    General(Config* config, SettingState* settingState, AppServices services,
            QWidget* parent = nullptr);

    QCheckBox* launchAtLoginToggle() const;
    QCheckBox* showMenuIconToggle() const { return m_showMenuIcon; }
    QLabel* menuIconTip() const { return m_tip; }
    QLabel* updateLabel() const { return m_updateLabel; }
    // The visible content of the update row: "update" link, "latest" text, "checking" text
    // or "check" button.
    QWidget* updateContent() const;
    QPushButton* checkButton() const { return m_checkButton; }
    QPushButton* updateLink() const { return m_updateLink; }

    void checkForUpdates();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showUpdateRow();

    QPointer<Config> m_config;
    QPointer<SettingState> m_state;
    AppServices m_services;
    LaunchAtLoginToggle* m_launchAtLogin;
    QCheckBox* m_showMenuIcon;
    QLabel* m_tip;
    QLabel* m_updateLabel;
    QStackedWidget* m_updateContent;
    QPushButton* m_updateLink;
    QLabel* m_latest;
    QLabel* m_checking;
    QPushButton* m_checkButton;
};
