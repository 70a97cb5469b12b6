// The tray menu: items, order and texts, the three looks of the update item, and what building
// it again leaves behind.
#include "LocalHttpServer.h"
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/MenuWindow.h"
#include "platform/ModelContainer.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

namespace {
// Stands in for the app services. checkForUpdates only counts the call and keeps the three
// callbacks, so each test decides when and how a check ends. alert and openUrl append to events,
// which keeps their order.
struct Recorder {
    QStringList events; // "alert:<message>|<info>", "open:<url>"
    int requests = 0;
    AutoUpdateManager::UpdatesHandler onNew, onLatest;
    std::function<void()> onError;

    AppServices services() {
        AppServices s;
        s.checkForUpdates = [this](auto onNewHandler, auto onLatestHandler, auto onErrorHandler) {
            ++requests;
            onNew = onNewHandler;
            onLatest = onLatestHandler;
            onError = onErrorHandler;
        };
        s.alert = [this](const QString& m, const QString& i) { events << "alert:" + m + "|" + i; };
        s.openUrl = [this](const QUrl& url) { events << "open:" + url.toString(); };
        return s;
    }
};

// Renders a menu as one string per action: "---" for a separator, the text plus " >" for a
// submenu, and the plain text otherwise.
QStringList describe(const QMenu* menu) {
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            items << QStringLiteral("---");
        else if (action->menu())
            items << action->text() + QStringLiteral(" >");
        else
            items << action->text();
    }
    return items;
}
} // namespace

class TestAppMenu : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Each context opens its store under a fresh random name in the temporary folder, so cases
    // never share rows. The default endpoint is a loopback port that no test serves.
    AppContext* makeContext(const QUrl& endpoint = QUrl(QStringLiteral("http://127.0.0.1:9/"))) {
        QString error;
        auto container = ModelContainer::open(
            m_dir.filePath(QUuid::createUuid().toString(QUuid::Id128)), &error);
        // The context is parented to the test object, so it is freed with it rather than with the
        // menu.
        return new AppContext(std::move(container), new AutoUpdateManager(endpoint), this);
    }

private Q_SLOTS:
    void itemsInOrder() {
        Recorder recorder;
        MenuWindow menu(makeContext(), recorder.services(), {});
        QCOMPARE(
            describe(menu.menu()),
            (QStringList{"Area", "Window", "Full Screen", "More >", "---", "Open from Clipboard",
                         "---", "Check for updates", "Tessarin on X", "Settings...", "Quit"}));
        QMenu* more = menu.menu()->actions().at(3)->menu();
        QCOMPARE(describe(more), QStringList{"Code"});
        const QList<QAction*> actions = menu.menu()->actions();
        QCOMPARE(actions.at(9)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(actions.at(10)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // Area, Window, Full Screen, More and Open from Clipboard sit at indexes 0 to 3 and 5, and
        // each carries an icon. The separators at 4 and 6 are skipped.
        for (int i : {0, 1, 2, 3, 5})
            QVERIFY2(!actions.at(i)->icon().isNull(), qPrintable(actions.at(i)->text()));
        QVERIFY(!more->actions().first()->icon().isNull());

        // The two pages open at their constant addresses.
        actions.at(8)->trigger();
        QCOMPARE(recorder.events, QStringList{"open:" + AppLinks::socialPage().toString()});
    }

    void manualCheck_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("events");
        const QString download = "open:" + AppLinks::downloadPage().toString();
        // A found update alerts and then opens the download page. The other two outcomes only
        // alert, with empty informative text after the bar.
        QTest::newRow("new") << "new" << QStringList{"alert:Found available updates|", download};
        QTest::newRow("latest") << "latest" << QStringList{"alert:Current version is the latest.|"};
        QTest::newRow("error") << "error" << QStringList{"alert:Fail to check for updates|"};
    }

    void manualCheck() {
        QFETCH(QString, outcome);
        QFETCH(QStringList, events);
        Recorder recorder;
        MenuWindow menu(makeContext(), recorder.services(), {});
        QAction* item = menu.updateAction();
        QVERIFY(item->isEnabled());
        item->trigger();
        QCOMPARE(recorder.requests, 1);

        // Checking: a progress indicator without text that cannot be chosen.
        QVERIFY(menu.isChecking4Updates());
        QVERIFY(qobject_cast<QWidgetAction*>(menu.updateAction()));
        QVERIFY(!menu.updateAction()->isEnabled());
        QVERIFY(menu.updateAction()->text().isEmpty());
        // The checking look takes the same place, index 7, as the item it replaces.
        QCOMPARE(menu.menu()->actions().indexOf(menu.updateAction()), 7);
        // A second check while one is pending sends no new request.
        menu.checkForUpdates();
        QCOMPARE(recorder.requests, 1);

        // The kept callbacks end the pending check as the real service would.
        if (outcome == "new")
            recorder.onNew(Updates{"9.9.9"});
        else if (outcome == "latest")
            recorder.onLatest(Updates{Bundle::shortVersion()});
        else
            recorder.onError();
        // The alert comes first; the page opens only after it was dismissed.
        QCOMPARE(recorder.events, events);
        // Whatever the outcome, the item returns to its enabled text look.
        QVERIFY(!menu.isChecking4Updates());
        QCOMPARE(menu.updateAction()->text(), QStringLiteral("Check for updates"));
        QVERIFY(menu.updateAction()->isEnabled());
    }

    // Every change of the update look builds the menu again (two per check); the menu keeps
    // one More submenu, the one it shows, however often that happens.
    void rebuildsKeepOneSubmenu() {
        Recorder recorder;
        MenuWindow menu(makeContext(), recorder.services(), {});
        // 100 checks, each ended as latest, make 200 rebuilds in all.
        for (int i = 0; i < 100; ++i) {
            menu.checkForUpdates();
            recorder.onLatest(Updates{Bundle::shortVersion()});
        }
        QCOMPARE(recorder.requests, 100);
        // Runs pending deleteLater deletions, so submenus dropped by the rebuilds are gone before
        // the children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QMenu*> submenus = menu.menu()->findChildren<QMenu*>();
        QCOMPARE(submenus.size(), 1);
        QCOMPARE(menu.menu()->actions().at(3)->menu(), submenus.first());
        QCOMPARE(describe(submenus.first()), QStringList{"Code"});
    }

    void updateFoundByTimer() {
        // The served version 99.0.0 is above the running one, so the automatic check finds an
        // update. The extra "notes" field is ignored.
        LocalHttpServer server(R"({"version": "99.0.0", "notes": "ignored"})");
        Recorder recorder;
        AppContext* ctx = makeContext(server.url());
        MenuWindow menu(ctx, recorder.services(), {});
        QAction* stale = menu.updateAction();
        QCOMPARE(stale->text(), QStringLiteral("Check for updates"));

        // The manager now checks the served endpoint itself, not through the recorder, so
        // recorder.requests stays 0.
        ctx->autoUpdateManager()->start();
        QTRY_VERIFY_WITH_TIMEOUT(ctx->autoUpdateManager()->hasAvailableUpdate(), 5000);
        QCOMPARE(menu.updateAction()->text(), QString::fromUtf8("\u2728  Found available updates"));
        QCOMPARE(menu.menu()->actions().indexOf(menu.updateAction()), 7);

        // Either look now opens the page at once, with no request and no alert.
        menu.updateAction()->trigger();
        menu.checkForUpdates();
        QCOMPARE(recorder.requests, 0);
        const QString download = "open:" + AppLinks::downloadPage().toString();
        QCOMPARE(recorder.events, (QStringList{download, download}));
    }
};

QTEST_MAIN(TestAppMenu)
#include "tst_app_menu.moc"
