/*
 * Builds the tray menu and keeps its update item in step with the update state. The constructor
 * makes the "More" submenu once and calls rebuild, which clears the top menu and adds its items
 * again, including that submenu. The update item has three looks: a found update, a busy bar
 * during a manual check, or "Check for updates". checkForUpdates drives the middle one through
 * setIsChecking4Updates, which rebuilds only on a real change, and each rebuild ends with the
 * rebuilt signal.
 */
#include "app/MenuWindow.h"

#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/ShortcutMenu.h"
#include "platform/Icons.h"
#include "platform/Quit.h"
#include "settings/Setting.h"
#include "shared/Panels.h"
#include "shared/WindowPixels.h"
#include "shared/WindowPlacement.h"

#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QWidgetAction>

MenuWindow::MenuWindow(AppContext* appCtx, AppServices services, std::function<void()> openSettings,
                       QObject* parent)
    : QObject(parent), m_appCtx(appCtx), m_services(std::move(services)),
      m_openSettings(std::move(openSettings)), m_menu(new ShortcutMenu) {
    // Made once: a rebuild clears the menu's own items, and the submenu's item belongs to the
    // submenu, so a submenu made per rebuild would stay behind as a hidden child each time.
    // A ShortcutMenu below the menu, so that the items' keys act while it is the one open.
    m_more = new ShortcutMenu(QStringLiteral("More"), m_menu);
    m_more->setIcon(Icons::symbol(QStringLiteral("ellipsis")));
    QAction* code =
        m_more->addAction(Icons::symbol(QStringLiteral("apple.terminal")), QStringLiteral("Code"));
    connect(code, &QAction::triggered, this, [this] {
        if (m_appCtx) m_appCtx->captureCode();
    });
    // Qt keeps a menu within its screen in points, which can end a pixel past its pixels.
    for (QMenu* menu : {m_menu, m_more}) {
        keepWithinScreen(menu);
        keepWhollyPainted(menu);
    }
    if (m_appCtx)
        connect(m_appCtx->autoUpdateManager(), &AutoUpdateManager::hasAvailableUpdateChanged, this,
                &MenuWindow::rebuild);
    rebuild();
}

// m_menu is made with no parent, so it is deleted here; m_more goes with it as its child.
MenuWindow::~MenuWindow() {
    delete m_menu;
}

void MenuWindow::rebuild() {
    m_menu->clear();
    AppContext* ctx = m_appCtx;
    // Wraps a context member function in a slot that checks the guarded context when triggered,
    // not when built, so an item chosen after the context is gone does nothing.
    const auto command = [this](void (AppContext::*action)()) {
        return [this, action] {
            if (m_appCtx) (m_appCtx.data()->*action)();
        };
    };

    QAction* area = m_menu->addAction(Icons::symbol(QStringLiteral("viewfinder.rectangular")),
                                      QStringLiteral("Area"));
    connect(area, &QAction::triggered, this, command(&AppContext::captureArea));
    QAction* window =
        m_menu->addAction(Icons::symbol(QStringLiteral("macwindow")), QStringLiteral("Window"));
    connect(window, &QAction::triggered, this, command(&AppContext::captureWindow));
    QAction* fullScreen =
        m_menu->addAction(Icons::symbol(QStringLiteral("tv")), QStringLiteral("Full Screen"));
    connect(fullScreen, &QAction::triggered, this, command(&AppContext::captureFullScreen));

    m_menu->addMenu(m_more);

    m_menu->addSeparator();
    QAction* clipboard =
        m_menu->addAction(Icons::symbol(QStringLiteral("photo.fill.on.rectangle.fill")),
                          QStringLiteral("Open from Clipboard"));
    connect(clipboard, &QAction::triggered, this, command(&AppContext::openImageFromClipboard));
    m_menu->addSeparator();

    // A found update takes precedence over a running check, so the item switches to the download
    // link even mid-check.
    const bool hasUpdate = ctx && ctx->autoUpdateManager()->hasAvailableUpdate();
    if (hasUpdate) {
        m_updateAction = m_menu->addAction(QString::fromUtf8(foundUpdatesLabel));
        connect(m_updateAction, &QAction::triggered, this, [this] {
            if (m_services.openUrl) m_services.openUrl(AppLinks::downloadPage());
        });
    } else if (m_isChecking4Updates) {
        // An indeterminate progress indicator without text, which cannot be chosen.
        auto* progress = new QWidgetAction(m_menu);
        auto* bar = new QProgressBar;
        // A range of 0 to 0 makes the bar show busy motion rather than a fraction.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(90, 8);
        progress->setDefaultWidget(bar);
        progress->setEnabled(false);
        m_menu->addAction(progress);
        // updateAction() then returns this widget action, not a clickable item.
        m_updateAction = progress;
    } else {
        m_updateAction = m_menu->addAction(QStringLiteral("Check for updates"));
        connect(m_updateAction, &QAction::triggered, this, &MenuWindow::checkForUpdates);
    }

    QAction* social = m_menu->addAction(QStringLiteral("Tessarin on X"));
    connect(social, &QAction::triggered, this, [this] {
        if (m_services.openUrl) m_services.openUrl(AppLinks::socialPage());
    });
    QAction* settings = m_menu->addAction(QStringLiteral("Settings..."));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] {
        if (m_openSettings) m_openSettings();
        bringSettingsToFront();
    });
    QAction* quitAction = m_menu->addAction(QStringLiteral("Quit"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &MenuWindow::quit);
    // Sent after every rebuild, the first one in the constructor included.
    Q_EMIT rebuilt();
}

void MenuWindow::setIsChecking4Updates(bool value) {
    // Same value, no rebuild: the menu would otherwise be cleared and remade for nothing.
    if (m_isChecking4Updates == value) return;
    m_isChecking4Updates = value;
    rebuild();
}

void MenuWindow::checkForUpdates() {
    if (m_appCtx && m_appCtx->autoUpdateManager()->hasAvailableUpdate()) {
        // The timer found one after the menu was built: no request, just the page.
        if (m_services.openUrl) m_services.openUrl(AppLinks::downloadPage());
        return;
    }
    // A second request while one is running is dropped, as is any request when no update-check
    // service was given.
    if (m_isChecking4Updates || !m_services.checkForUpdates) return;
    // Set before the request, so the menu already shows the busy bar; each of the three callbacks
    // sets it back to false, which rebuilds the menu again.
    setIsChecking4Updates(true);
    // The callbacks may run after this object is gone; the guard turns them into no-ops then.
    QPointer<MenuWindow> self(this);
    m_services.checkForUpdates(
        [self](const Updates&) {
            if (!self) return;
            if (self->m_services.alert)
                self->m_services.alert(QStringLiteral("Found available updates"), {});
            // Checked again after the alert call, so a window destroyed during it is not touched.
            if (self && self->m_services.openUrl)
                self->m_services.openUrl(AppLinks::downloadPage());
            if (self) self->setIsChecking4Updates(false);
        },
        [self](const Updates&) {
            if (!self) return;
            if (self->m_services.alert)
                self->m_services.alert(QStringLiteral("Current version is the latest."), {});
            if (self) self->setIsChecking4Updates(false);
        },
        [self] {
            if (!self) return;
            if (self->m_services.alert)
                self->m_services.alert(QStringLiteral("Fail to check for updates"), {});
            if (self) self->setIsChecking4Updates(false);
        });
}

void MenuWindow::bringSettingsToFront() {
    // In front, without activating the application.
    showInFront(findWindowByIdentifier(QString::fromLatin1(Setting::windowIdentifier)));
}

void MenuWindow::quit() {
    Quit::request();
}
