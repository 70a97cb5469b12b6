#pragma once

#include "shared/AppServices.h"
#include "app/WhatsNew.h"

#include <QObject>
#include <QPointer>
#include <optional>

class AppContext;
class Config;
class ExportWorkers;
class GlobalShortcuts;
class MenuWindow;
class QSystemTrayIcon;
class Setting;

// The application object: brings the system up in order (context, settings rows, global
// shortcuts, guide, update timer) and holds the tray item and the settings window.
class Tessarin : public QObject {
    Q_OBJECT
public:
    // What start-up uses; anything left empty is the real thing.
    struct Environment {
        AppContext* appCtx = nullptr; // taken over; null makes the real context
        std::optional<AppServices> services;
        std::optional<WhatsNewEnvironment> whatsNew;
        GlobalShortcuts* shortcuts = nullptr;
        bool startUpdateTimer = true;
    };

    explicit Tessarin(QObject* parent = nullptr);
    explicit Tessarin(Environment environment, QObject* parent = nullptr);
    ~Tessarin() override;

    AppContext* appCtx() const { return m_appCtx; }
    Config* config() const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    Setting* settingsWindow() const;

    // Opens the settings window, or brings it to the front when open.
    void openSettings();
    // A relaunch of the running application: opens the settings window, or while the
    // first-use guide is open presents the guide (back from minimised, on this workspace,
    // with the keys): the guide is what a new user is in the middle of, and it holds the
    // settings a new user needs.
    void reopen();

private:
    Config* loadConfigs();
    void registerGlobalShortcuts();
    void showGuideIfNeeded(Config* config);
    void followShowMenuIcon();
    // A change the store refuses (a full disk, a read-only file) is reported in an alert.
    void reportStoreFailures();

    // Before anything that exports: the workers of every export are the application's, joined
    // when the event loop ends and at the latest with this object, before the application
    // object goes.
    ExportWorkers* m_exportWorkers;
    AppContext* m_appCtx = nullptr;
    QPointer<Config> m_config;
    AppServices m_services;
    WhatsNewEnvironment m_whatsNew;
    GlobalShortcuts* m_shortcuts = nullptr;
    MenuWindow* m_menuWindow = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<Setting> m_settings;
};
