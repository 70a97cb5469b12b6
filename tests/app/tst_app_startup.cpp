// Start-up against a temporary store: rows on first and second start, the tray following
// showMenuIcon, and the guide shown until the what's-new sheet was dismissed.
#include "../common/AppStart.h"
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/Guide.h"
#include "app/Tessarin.h"
#include "app/WhatsNewSheet.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelContainer.h"
#include "platform/UserDefaults.h"
#include "settings/Setting.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestAppStartup : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each alert the app raises, stored as message and informative text joined by a newline;
    // cleared before every case.
    QStringList m_alerts;
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;

    // Starts a full app on the named store in the temporary folder, sharing the test's defaults
    // and shortcuts. Alerts are recorded, URLs are ignored and every update check fails at once.
    // Starting again with the same store name is how a case sees a second start.
    std::unique_ptr<Tessarin> start(const QString& storeName) {
        Tessarin::Environment environment =
            testEnvironment(m_dir.filePath(storeName), m_defaults, m_shortcuts);
        AppServices services;
        services.alert = [this](const QString& message, const QString& informative) {
            m_alerts << message + u'\n' + informative;
        };
        services.openUrl = [](const QUrl&) {};
        services.checkForUpdates = [](auto, auto, auto onError) { onError(); };
        environment.services = services;
        return std::make_unique<Tessarin>(environment);
    }

    // The guide counts only while visible; a hidden one found by its identifier gives null.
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
        // Flushes pending deferred deletions so widgets scheduled for deletion are gone before the
        // case starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_alerts.clear();
    }

    void firstAndSecondStart() {
        {
            // This app is destroyed at the end of the block, before the second start opens the
            // same store.
            auto app = start(QStringLiteral("rows.store"));
            AppContext* ctx = app->appCtx();
            ModelContainer* store = ctx->sharedModelContainer();
            // A first start creates exactly one Config row and one ImageConfig row, with
            // showMenuIcon on and PNG storage.
            QCOMPARE(rowCount(store, "Config"), 1);
            QCOMPARE(rowCount(store, "ImageConfig"), 1);
            QVERIFY(ctx->config() && ctx->config()->isStored());
            QVERIFY(ctx->imageConfig() && ctx->imageConfig()->isStored());
            QCOMPARE(app->config(), ctx->config());
            QVERIFY(ctx->config()->showMenuIcon());
            QCOMPARE(ctx->imageConfig()->formatOnStorage(), ImageStorageFormat::png);
            QVERIFY(app->trayIcon()->isVisible());
            // The automatic update timer is not running right after start.
            QVERIFY(!ctx->autoUpdateManager()->timer()->isActive());
            ctx->config()->setShowMenuIcon(false);
            ctx->imageConfig()->setFormatOnStorage(ImageStorageFormat::webp);
        }
        // The second start finds the existing rows instead of adding more, and both changed values
        // come back: no tray icon and WebP.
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
        // With no version recorded as presented, the guide shows on start.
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
            // The guide widget sits inside the top-level window found by its identifier.
            auto app = start(QStringLiteral("guide.store"));
            auto* guide = guideWindow() ? guideWindow()->findChild<Guide*>() : nullptr;
            QVERIFY(guide);
            QTRY_VERIFY(guide->sheet());
            // Continue on the sheet records the version; closing the window then ends this second
            // start.
            guide->sheet()->primaryButton()->click();
            guide->window()->close();
        }
        // The record is a list holding the text of the current application version.
        QCOMPARE(m_defaults->value(QString::fromLatin1(WhatsNewVersionStore::key)).toStringList(),
                 QStringList{WhatsNewEnvironment::currentApplicationVersion().text()});
        // A third start, with the version recorded, shows no guide.
        auto app = start(QStringLiteral("guide.store"));
        QVERIFY(!guideWindow());
    }

    void openSettingsReusesTheWindow() {
        auto app = start(QStringLiteral("settings.store"));
        app->openSettings();
        Setting* window = app->settingsWindow();
        QVERIFY(window && window->isVisible());
        // The window opens at the content width that Setting declares.
        QCOMPARE(window->width(), Setting::contentWidth);
        window->close();
        app->openSettings();
        // Opening again after close returns the same window object and shows it.
        QCOMPARE(app->settingsWindow(), window);
        QVERIFY(window->isVisible());
    }

    // A settings file that is not a regular file is refused at start with a message, as an
    // unusable store is, instead of hanging in its first read with no tray icon and the
    // single-instance channel taken. The real binary, on a private profile.
    void settingsFileThatIsNotAFileIsRefusedAtStart_data() {
        // Four non-regular settings files: a FIFO, a folder and a symlink to a FIFO at the app's
        // own file, and a FIFO at the organisation-level file one folder up.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file"); // under the config folder
        QTest::newRow("FIFO") << "fifo"
                              << "Tessarin/Tessarin.conf";
        QTest::newRow("folder") << "folder"
                                << "Tessarin/Tessarin.conf";
        QTest::newRow("link to a FIFO") << "link"
                                        << "Tessarin/Tessarin.conf";
        QTest::newRow("organisation file a FIFO") << "fifo"
                                                  << "Tessarin.conf";
    }
    void settingsFileThatIsNotAFileIsRefusedAtStart() {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        // Runs the built binary, so it must exist and be executable.
        const QString binary = tessarinBinary();
        QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary));
        PrivateProfile home;
        QVERIFY(home.create());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("config/Tessarin")));
        const QString settings = home.filePath("config/" + file);
        // For "link", the FIFO is made at home/pipe and the settings path becomes a symlink to it.
        // For "fifo", the FIFO sits at the settings path itself, and "folder" makes a directory
        // there instead.
        const QByteArray target =
            QFile::encodeName(kind == "link" ? home.filePath("pipe") : settings);
        if (kind == "folder")
            QVERIFY(QDir().mkpath(settings));
        else
            QCOMPARE(::mkfifo(target.constData(), 0600), 0);
        if (kind == "link") QVERIFY(QFile::link(home.filePath("pipe"), settings));

        QProcessEnvironment env = home.environment();
        // The offscreen platform needs no display, so the settings file is what must stop the
        // start.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(binary, {});
        QVERIFY(app.waitForStarted());
        // 20 seconds bound a hang. A process still running then is killed so the test leaves
        // nothing behind.
        const bool ended = app.waitForFinished(20000);
        if (!ended) app.kill();
        QVERIFY2(ended, "the start hung on the settings file");
        // Any nonzero exit counts as a refusal. stderr must name the settings path and say it is
        // not a regular file.
        QVERIFY(app.exitCode() != 0);
        const QString message = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(message.contains("Could not read the settings: the settings file " + settings),
                 qPrintable(message));
        QVERIFY2(message.contains("not a regular file"), qPrintable(message));
    }

    // With no display at all the app cannot run, but a file that refuses the start is still
    // told on stderr, and the process ends with status 1 rather than Qt's abort.
    void refusalWithoutDisplayReachesStderr_data() {
        // line carries %1 for the path of the planted file. The last row plants nothing and
        // expects only the display error.
        QTest::addColumn<QString>("file"); // under the profile
        QTest::addColumn<QString>("line");
        QTest::newRow("store of random bytes")
            << "data/Tessarin/default.store"
            << "Could not create ModelContainer: the store %1 cannot be used: file is not a "
               "database";
        QTest::newRow("settings file that is a FIFO")
            << "config/Tessarin/Tessarin.conf"
            << "Could not read the settings: the settings file %1 is a FIFO";
        QTest::newRow("usable files") << QString() << "Tessarin: could not connect to a display";
    }
    void refusalWithoutDisplayReachesStderr() {
        QFETCH(QString, file);
        QFETCH(QString, line);
        PrivateProfile home;
        QVERIFY(home.create());
        if (!file.isEmpty()) {
            const QString path = home.filePath(file);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // A .conf path becomes a FIFO. The store gets 4096 bytes of 'x', which is not a
            // database.
            if (file.endsWith(".conf")) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QFile store(path);
                QVERIFY(store.open(QIODevice::WriteOnly));
                store.write(QByteArray(4096, 'x'));
            }
            // Only rows that plant a file put its path into the expected line.
            line = line.arg(path);
        }
        QProcessEnvironment env = home.environment();
        // xcb with DISPLAY and WAYLAND_DISPLAY removed leaves no display to reach, so the start
        // fails after any file check.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(tessarinBinary(), {});
        QVERIFY(app.waitForFinished(20000));
        // A deliberate exit ends as NormalExit with code 1; an abort would end as CrashExit.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QString message = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(message.contains(line), qPrintable(message));
    }

    // The store refusing writes (here a read-only handle; a full disk answers the same way):
    // the control goes back to what is stored, the menu icon stays, and one alert tells the
    // user, however often the control is tried, until a write gets through again.
    void refusedSettingsWriteAlertsOnceAndTheControlShowsTheStoredValue() {
        auto app = start(QStringLiteral("refusing.store"));
        ModelContainer* store = app->appCtx()->sharedModelContainer();
        const auto refuseWrites = [store](bool refuse) {
            QVERIFY(QSqlQuery(store->database())
                        .exec(QStringLiteral("PRAGMA query_only=%1").arg(refuse ? 1 : 0)));
        };
        // Reads showMenuIcon from the stored Config row rather than from the in-memory config.
        const auto storedShowMenuIcon = [store] {
            return store->fetchRows(QStringLiteral("Config"))
                ->first()
                .value("showMenuIcon")
                .toBool();
        };
        app->openSettings();
        QCheckBox* box = nullptr;
        // Finds the checkbox by its label.
        for (QCheckBox* candidate : app->settingsWindow()->findChildren<QCheckBox*>())
            if (candidate->text() == QStringLiteral("Show Menu Icon")) box = candidate;
        QVERIFY(box && box->isChecked());

        refuseWrites(true);
        // Each refused click snaps the box back to checked, and the config and tray keep their
        // shown state. Events are processed between clicks so any queued alert can arrive.
        for (int i = 0; i < 3; ++i) {
            box->click();
            QVERIFY(box->isChecked());
            QVERIFY(app->config()->showMenuIcon());
            QVERIFY(app->trayIcon()->isVisible());
            QCoreApplication::processEvents();
        }
        // Three refusals give a single alert, whose text carries the refusal's readonly wording.
        QTRY_COMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts.first().contains(QStringLiteral("readonly")),
                 qPrintable(m_alerts.first()));
        QVERIFY(storedShowMenuIcon());

        refuseWrites(false);
        // With writes allowed, the click holds: the box is unchecked, the tray hidden and the
        // stored value false.
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!app->trayIcon()->isVisible());
        QVERIFY(!storedShowMenuIcon());

        // After a write got through, the next refusal is news again.
        refuseWrites(true);
        // This refusal happens with false already stored, so the box stays unchecked and a second
        // alert follows.
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!app->config()->showMenuIcon());
        QTRY_COMPARE(m_alerts.size(), 2);
        // A further round of events brings no extra alert for the same refusal.
        QCoreApplication::processEvents();
        QCOMPARE(m_alerts.size(), 2);
        // Writes are allowed again before the app is torn down.
        refuseWrites(false);
    }
};

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
