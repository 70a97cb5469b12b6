#include "app/Tessarin.h"

#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/ContextServices.h"
#include "app/Guide.h"
#include "app/MenuWindow.h"
#include "app/WhatsNewSheet.h"
#include "palette/ExportWorkers.h"
#include "palette/PinButton.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelContainer.h"
#include "platform/Quit.h"
#include "presets/PaletteControls.h"
#include "settings/Keymap.h"
#include "settings/Setting.h"
#include "shared/Config.h"
#include "shared/Logo.h"
#include "shared/Panels.h"
#include "shared/WindowPixels.h"
#include "shared/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

Tessarin::Tessarin(QObject* parent) : Tessarin(Environment{}, parent) {}

Tessarin::Tessarin(Environment environment, QObject* parent)
    : QObject(parent), m_exportWorkers(new ExportWorkers(this)) {
    // Before any window: the windows Qt makes for the app are kept as the app's own are.
    new QtWindowsKeeper(this);
    // 1. The relaunch path (the single-instance channel) is wired by main, which must know
    //    whether another instance runs before anything is built.
    // 2. The one context, with the store and the update manager.
    m_appCtx = environment.appCtx ? environment.appCtx : new AppContext;
    m_appCtx->setParent(this);
    installPaletteControls(m_appCtx->sharedModelContainer());
    m_services = environment.services ? *environment.services : contextServices(m_appCtx);
    m_whatsNew = environment.whatsNew ? *environment.whatsNew : WhatsNewEnvironment::standard();
    m_shortcuts = environment.shortcuts ? environment.shortcuts : GlobalShortcuts::shared();

    // 3. The two settings rows.
    m_config = loadConfigs();
    reportStoreFailures();
    // 4. The five global shortcuts.
    registerGlobalShortcuts();
    // The tray item and its menu, shown while showMenuIcon is true.
    m_menuWindow = new MenuWindow(
        m_appCtx, m_services, [this] { openSettings(); }, this);
    m_tray = new QSystemTrayIcon(Logo::icon(), this);
    m_tray->setToolTip(QStringLiteral("Tessarin"));
    m_tray->setContextMenu(m_menuWindow->menu());
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A pull-down menu: a plain click opens it too.
                if (reason == QSystemTrayIcon::Trigger) m_menuWindow->menu()->popup(QCursor::pos());
            });
    followShowMenuIcon();
    connect(Quit::instance(), &Quit::goingAway, this, &Tessarin::followShowMenuIcon);
    connect(m_appCtx, &AppContext::configChanged, this, &Tessarin::followShowMenuIcon);
    if (m_config)
        connect(m_config, &Config::showMenuIconChanged, this, &Tessarin::followShowMenuIcon);
    // 5. The guide, unless this version's notes were presented.
    showGuideIfNeeded(m_config);
    // 6. The update timer.
    if (environment.startUpdateTimer) m_appCtx->autoUpdateManager()->start();
}

Tessarin::~Tessarin() {
    delete m_settings.data();
    delete m_exportWorkers;
}

Config* Tessarin::config() const {
    return m_config;
}

Setting* Tessarin::settingsWindow() const {
    return m_settings;
}

Config* Tessarin::loadConfigs() {
    Config* config = fetchOrCreateConfig(m_appCtx->sharedModelContainer());
    ImageConfig* imageConfig = fetchOrCreateImageConfig(m_appCtx->sharedModelContainer());
    m_appCtx->setConfig(config);
    m_appCtx->setImageConfig(imageConfig);
    return config;
}

void Tessarin::registerGlobalShortcuts() {
    QPointer<AppContext> ctx = m_appCtx;
    const QList<std::pair<QString, void (AppContext::*)()>> bindings = {
        {ShortcutNames::captrueScreen, &AppContext::captureArea},
        {ShortcutNames::captureWindow, &AppContext::captureWindow},
        {ShortcutNames::captureCode, &AppContext::captureCode},
        {ShortcutNames::captureFullScreen, &AppContext::captureFullScreen},
        {ShortcutNames::openImageFromClipboard, &AppContext::openImageFromClipboard},
    };
    for (const auto& [name, action] : bindings) {
        m_shortcuts->onKeyUp(name, [ctx, action = action] {
            if (ctx) (ctx.data()->*action)();
        });
    }
}

void Tessarin::reportStoreFailures() {
    ModelContainer* store = m_appCtx->sharedModelContainer();
    if (!store) return;
    // Queued: the failing write runs inside a control's handler (a toggle, a slider step), which
    // should finish and show the stored value before a modal alert takes over.
    connect(
        store, &ModelContainer::writesFailed, this,
        [this](const QString& reason) {
            if (!m_services.alert) return;
            m_services.alert(QStringLiteral("Could not save your change"),
                             QStringLiteral("Tessarin could not write to its store (%1), so the "
                                            "change was not kept.")
                                 .arg(reason));
        },
        Qt::QueuedConnection);
}

void Tessarin::followShowMenuIcon() {
    if (m_config != m_appCtx->config()) {
        if (m_config) disconnect(m_config, nullptr, this, nullptr);
        m_config = m_appCtx->config();
        if (m_config)
            connect(m_config, &Config::showMenuIconChanged, this, &Tessarin::followShowMenuIcon);
    }
    // Where no tray exists the app runs on: shortcuts and relaunch still reach everything. An
    // app that is quitting shows none: it may still be finishing a save.
    m_tray->setVisible(m_config && m_config->showMenuIcon() && !Quit::hasGoneAway());
}

void Tessarin::showGuideIfNeeded(Config* config) {
    if (m_whatsNew.isCurrentVersionPresented()) return;
    auto* guide = new Guide(m_appCtx, config, m_whatsNew, m_services.openUrl, nullptr, m_shortcuts);
    GuidePanel* panel = makePanel<GuidePanel>(QString::fromLatin1(Guide::windowIdentifier), guide);
    panel->setWindowTitle(QStringLiteral("Welcome to Tessarin"));
    // Centred on the screen, so its what's-new sheet comes up in the middle too.
    centreWindow(panel, nullptr);
    presentWindow(panel);
    setCollectionBehavior(panel, CollectionBehavior::palette);
}

void Tessarin::openSettings() {
    if (!m_settings) {
        m_settings = new Setting(m_appCtx->config(), m_appCtx->imageConfig(), m_services, nullptr,
                                 m_shortcuts);
        m_settings->setWindowIcon(Logo::icon());
        keepWhollyPainted(m_settings);
    }
    presentWindow(m_settings);
}

void Tessarin::reopen() {
    // Not both: the settings window would come up with the keys while the guide still waits.
    auto* guide = qobject_cast<MyPanel*>(
        findWindowByIdentifier(QString::fromLatin1(Guide::windowIdentifier)));
    if (!guide) {
        openSettings();
        return;
    }
    presentWindow(guide);
    // Its sheet, when up, is what takes the keys.
    if (auto* content = qobject_cast<Guide*>(guide->content()); content && content->sheet())
        presentWindow(content->sheet());
}
