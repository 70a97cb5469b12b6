#pragma once

#include "shared/AppServices.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AppContext;
class QAction;
class QMenu;

// The tray icon's menu. Its content is built again whenever the update look changes
// (an update found by the timer, or a manual check starting or ending). The shortcuts its items
// show act while it is open (ShortcutMenu), and only then.
class MenuWindow : public QObject {
    Q_OBJECT
public:
    MenuWindow(AppContext* appCtx, AppServices services, std::function<void()> openSettings,
               QObject* parent = nullptr);
    ~MenuWindow() override;

    QMenu* menu() const { return m_menu; }
    // Item 8 as last built.
    QAction* updateAction() const { return m_updateAction; }

    bool isChecking4Updates() const { return m_isChecking4Updates; }

    void checkForUpdates();
    void bringSettingsToFront();
    void quit();

    static constexpr const char* foundUpdatesLabel = "\u2728  Found available updates";

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    void setIsChecking4Updates(bool value);

    QPointer<AppContext> m_appCtx;
    AppServices m_services;
    std::function<void()> m_openSettings;
    QMenu* m_menu;
    QMenu* m_more; // a child of m_menu
    QAction* m_updateAction = nullptr;
    bool m_isChecking4Updates = false;
};
