// Start-up against a temporary store: rows on first and second start, the tray following
// showMenuIcon, and the guide shown until the what's-new sheet was dismissed.
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/Config.h"
#include "app/Guide.h"
#include "app/Panels.h"
#include "app/Tessarin.h"
#include "app/WhatsNewSheet.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelContainer.h"
#include "platform/UserDefaults.h"
#include "settings/Setting.h"

#include <QApplication>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

class TestAppStartup : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;

    std::unique_ptr<Tessarin> start(const QString& storeName) {
        QString error;
        auto container = ModelContainer::open(m_dir.filePath(storeName), &error);
        if (!container) qFatal("store: %s", qPrintable(error));
        Tessarin::Environment environment;
        environment.appCtx =
            new AppContext(std::move(container),
                           new AutoUpdateManager(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
        AppServices services;
        services.alert = [](const QString&, const QString&) {};
        services.openUrl = [](const QUrl&) {};
        services.checkForUpdates = [](auto, auto, auto onError) { onError(); };
        environment.services = services;
        environment.whatsNew = WhatsNewEnvironment{WhatsNewEnvironment::currentApplicationVersion(),
                                                   m_defaults, WhatsNewProvider::whatsNew()};
        environment.shortcuts = m_shortcuts;
        environment.startUpdateTimer = false;
        return std::make_unique<Tessarin>(environment);
    }

    static QWidget* guideWindow() {
        QWidget* panel = findWindowByIdentifier(QStringLiteral("Guide"));
        return panel && panel->isVisible() ? panel : nullptr;
    }

    static int rowCount(ModelContainer* container, const char* model) {
        return int(container->fetchRows(QString::fromLatin1(model))->size());
    }

private Q_SLOTS:
    void initTestCase() {
        m_defaults = new UserDefaults(m_dir.filePath(QStringLiteral("defaults.conf")), this);
        m_shortcuts = new GlobalShortcuts(m_defaults, this);
    }

    void init() {
        // Guides are windows of their own; start every case without one.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void firstAndSecondStart() {
        {
            auto app = start(QStringLiteral("rows.store"));
            AppContext* ctx = app->appCtx();
            ModelContainer* store = ctx->sharedModelContainer();
            QCOMPARE(rowCount(store, "Config"), 1);
            QCOMPARE(rowCount(store, "ImageConfig"), 1);
            QVERIFY(ctx->config() && ctx->config()->isStored());
            QVERIFY(ctx->imageConfig() && ctx->imageConfig()->isStored());
            QCOMPARE(app->config(), ctx->config());
            QVERIFY(ctx->config()->showMenuIcon());
            QCOMPARE(ctx->imageConfig()->formatOnStorage(), ImageStorageFormat::png);
            QVERIFY(app->trayIcon()->isVisible());
            QVERIFY(!ctx->autoUpdateManager()->timer()->isActive());
            ctx->config()->setShowMenuIcon(false);
            ctx->imageConfig()->setFormatOnStorage(ImageStorageFormat::webp);
        }
        auto app = start(QStringLiteral("rows.store"));
        ModelContainer* store = app->appCtx()->sharedModelContainer();
        QCOMPARE(rowCount(store, "Config"), 1);
        QCOMPARE(rowCount(store, "ImageConfig"), 1);
        QVERIFY(!app->config()->showMenuIcon());
        QVERIFY(!app->trayIcon()->isVisible());
        QCOMPARE(app->appCtx()->imageConfig()->formatOnStorage(), ImageStorageFormat::webp);
    }

    void trayFollowsShowMenuIcon() {
        auto app = start(QStringLiteral("tray.store"));
        Config* config = app->config();
        config->setShowMenuIcon(false);
        QVERIFY(!app->trayIcon()->isVisible());
        config->setShowMenuIcon(true);
        QVERIFY(app->trayIcon()->isVisible());
        // The tray's own hiding never writes the setting back.
        app->trayIcon()->hide();
        QVERIFY(config->showMenuIcon());
    }

    void guideUntilSheetDismissed() {
        m_defaults->remove(QString::fromLatin1(WhatsNewVersionStore::key));
        {
            auto app = start(QStringLiteral("guide.store"));
            QWidget* guide = guideWindow();
            QVERIFY(guide);
            // "OK" closes the guide but records nothing.
            guide->findChild<Guide*>()->finish();
            QVERIFY(!guideWindow());
        }
        {
            auto app = start(QStringLiteral("guide.store"));
            auto* guide = guideWindow() ? guideWindow()->findChild<Guide*>() : nullptr;
            QVERIFY(guide);
            QTRY_VERIFY(guide->sheet());
            guide->sheet()->primaryButton()->click();
            guide->window()->close();
        }
        QCOMPARE(m_defaults->value(QString::fromLatin1(WhatsNewVersionStore::key)).toStringList(),
                 QStringList{WhatsNewEnvironment::currentApplicationVersion().text()});
        auto app = start(QStringLiteral("guide.store"));
        QVERIFY(!guideWindow());
    }

    void openSettingsReusesTheWindow() {
        auto app = start(QStringLiteral("settings.store"));
        app->openSettings();
        Setting* window = app->settingsWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->width(), Setting::contentWidth);
        window->close();
        app->openSettings();
        QCOMPARE(app->settingsWindow(), window);
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
