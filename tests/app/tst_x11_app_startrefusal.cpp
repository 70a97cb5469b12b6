// The real binary refusing to start over a file it cannot use: the store or the settings file
// the user has. The reason is shown in an alert (started from the menu or at login nobody
// reads stderr), the process ends with status 1 once it is dismissed, and every file is left
// exactly as it was. A store another program holds locked for a moment is waited for. On a
// display whose pixels are no colours by themselves the start is refused before any window.
#include "../common/AppStart.h"
#include "../common/X11WaitBudget.h"
#include "../common/XcbReply.h"
#include "../common/XdoTool.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {
QStringList windowsNamed(const QString& pattern) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), pattern});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

const QString alertTitle = QStringLiteral("^Tessarin$");

// Everything under a folder: each entry's kind and permissions, and a file's bytes (as a
// digest), but for a database's shared-memory index: while the database is open in another
// program that file is their common working memory, where any reader marks its place. Read
// by another process: closing a file in this one would drop the locks this process holds on
// it, since POSIX record locks belong to the process, not to the descriptor.
QString snapshot(const QString& folder) {
    QProcess list;
    list.setWorkingDirectory(folder);
    list.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("find . -printf '%p %M\\n' | sort && "
                               "find . -type f ! -name '*-shm' -exec sha256sum {} + | sort")});
    if (!list.waitForFinished(10000) || list.exitCode() != 0) return QStringLiteral("unreadable");
    return QString::fromLocal8Bit(list.readAllStandardOutput());
}

// An X server of its own, beside the test's session: Xvfb with `options`, on a display number
// it picks itself.
class OwnServer {
public:
    bool start(const QStringList& options) {
        m_server.start(QStringLiteral("Xvfb"),
                       QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                   QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp")} +
                           options);
        if (!m_server.waitForStarted()) return false;
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        // Written once the server takes connections.
        while (!number.endsWith('\n') && waited.elapsed() < kWindowManagerBudget &&
               m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        if (!number.endsWith('\n')) return false;
        m_display = ':' + number.trimmed();
        return true;
    }
    QByteArray display() const { return m_display; }
    QString errors() { return QString::fromLocal8Bit(m_server.readAllStandardError()); }
    ~OwnServer() {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) m_server.kill();
        m_server.waitForFinished(5000);
    }

private:
    QProcess m_server;
    QByteArray m_display;
};

// Every window mapped on a server's root while it watches, as the server tells of them.
class MapWatcher {
public:
    bool watch(const QByteArray& display) {
        m_c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_c)) return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        return !XcbReply<xcb_generic_error_t>(xcb_request_check(
            m_c,
            xcb_change_window_attributes_checked(m_c, screen->root, XCB_CW_EVENT_MASK, &events)));
    }
    // The windows mapped so far: a round trip first, so that all the server did before is told.
    QList<xcb_window_t> mapped() {
        const XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_c)})
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                m_mapped << reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
        return m_mapped;
    }
    ~MapWatcher() {
        if (m_c) xcb_disconnect(m_c);
    }

private:
    xcb_connection_t* m_c = nullptr;
    QList<xcb_window_t> m_mapped;
};

// A SQLite database made by another program, with statements left in its write-ahead log.
bool makeForeignLogDatabase(const QString& path) {
    const QString made = path + QStringLiteral(".made");
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(made);
        QSqlQuery query(db);
        ok = db.open() && query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
             query.exec(QStringLiteral("CREATE TABLE notes (body TEXT)")) &&
             query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) &&
             query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")) &&
             query.exec(QStringLiteral("INSERT INTO notes VALUES ('keep me')")) &&
             // Copied while the maker holds them, as when the other program was killed.
             QFile::copy(made, path) &&
             QFile::copy(made + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(made + QLatin1String(suffix));
    return ok;
}

// The settings rows in a store; -1 when it cannot be read.
int configRows(const QString& path) {
    int rows = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM Config")) && query.next())
            rows = query.value(0).toInt();
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

// A store of ours, as a first start leaves it.
bool makeStore(const QString& path) {
    QString error;
    return ModelContainer::open(path, &error) != nullptr;
}

// Holds a write lock on a database, as another program in the middle of a transaction does.
class Locker {
public:
    bool lock(const QString& path) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        m_db.setDatabaseName(path);
        return m_db.open() && QSqlQuery(m_db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    void release() {
        if (!m_db.isOpen()) return;
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_db.close();
    }
    ~Locker() {
        release();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }

private:
    QSqlDatabase m_db;
};
} // namespace

class TestX11AppStartRefusal : public QObject {
    Q_OBJECT

    static void stop(QProcess& app) {
        if (app.state() == QProcess::NotRunning) return;
        app.terminate();
        if (!app.waitForFinished(5000)) app.kill();
        app.waitForFinished(5000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFileInfo(tessarinBinary()).isExecutable(), qPrintable(tessarinBinary()));
        QVERIFY(windowsNamed(alertTitle).isEmpty());
    }

    void refusedFileIsShownAndLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // in the stderr line, after the file's name
        QTest::newRow("store of random bytes") << "random"
                                               << "not a database";
        QTest::newRow("store that is a folder") << "folder"
                                                << "it is a folder, not a file";
        if (::geteuid() != 0) // root writes anywhere
            QTest::newRow("store in a read-only folder") << "read-only"
                                                         << "is read-only";
        QTest::newRow("store another program holds locked") << "locked"
                                                            << "another program holds it locked";
        QTest::newRow("another program's database with its log") << "foreign log"
                                                                 << "holds another program's data";
        QTest::newRow("settings file that is a FIFO") << "settings fifo"
                                                      << "is a FIFO";
        QTest::newRow("settings file that is a folder") << "settings folder"
                                                        << "is a folder";
    }
    void refusedFileIsShownAndLeftAlone() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        PrivateProfile home;
        QVERIFY(home.create());
        const QString storeFolder = home.filePath(QStringLiteral("data/Tessarin"));
        const QString store = storeFolder + QStringLiteral("/default.store");
        const QString settings = home.filePath(QStringLiteral("config/Tessarin/Tessarin.conf"));
        QVERIFY(QDir().mkpath(storeFolder));
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        Locker locker;
        QString named = store; // the file the reason names
        if (kind == "random") {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes(8192, Qt::Uninitialized);
            QRandomGenerator generator(7);
            for (char& byte : bytes)
                byte = char(generator.bounded(256));
            file.write(bytes);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(store));
        } else if (kind == "read-only") {
            QVERIFY(QFile::setPermissions(storeFolder, QFile::ReadOwner | QFile::ExeOwner));
        } else if (kind == "locked") {
            QVERIFY(makeStore(store));
            QVERIFY(locker.lock(store));
        } else if (kind == "foreign log") {
            QVERIFY(makeForeignLogDatabase(store));
        } else if (kind == "settings fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
            named = settings;
        } else if (kind == "settings folder") {
            QVERIFY(QDir().mkpath(settings));
            named = settings;
        }
        const auto writable = qScopeGuard([&] {
            QFile::setPermissions(storeFolder,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const QString dataBefore = snapshot(home.filePath(QStringLiteral("data")));
        const QString configBefore = snapshot(home.filePath(QStringLiteral("config")));

        QProcess app;
        app.setProcessEnvironment(home.environment());
        app.start(tessarinBinary(), {});
        QVERIFY(app.waitForStarted());
        const auto end = qScopeGuard([&app] { stop(app); });

        // The alert comes up, and the process waits for the user.
        QTRY_VERIFY2(windowsNamed(alertTitle).size() == 1 || app.state() != QProcess::Running,
                     "no alert came up");
        if (app.state() != QProcess::Running)
            QFAIL(qPrintable("ended without an alert: " + app.readAllStandardError()));
        const QString alert = windowsNamed(alertTitle).first();
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(app.waitForFinished(kWindowManagerBudget), "the alert did not end the start");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);

        // One line on stderr, naming the file and what is wrong with it.
        const QString line = QString::fromLocal8Bit(app.readAllStandardError())
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .filter(QStringLiteral("Could not"))
                                 .value(0);
        QVERIFY2(line.contains(named) && line.contains(reason), qPrintable(line));

        QCOMPARE(snapshot(home.filePath(QStringLiteral("data"))), dataBefore);
        QCOMPARE(snapshot(home.filePath(QStringLiteral("config"))), configBefore);
    }

    // A display the app's painting cannot show, its default visual no TrueColor one: the app
    // ends at once with status 1 and one line on stderr saying what it needs and what the
    // display offers, and no window of it was ever mapped (no alert either: it could not be
    // read there). Nothing crashes on the way.
    void displayWithoutTrueColorIsRefused_data() {
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<QString>("offered");
        QTest::newRow("8-bit PseudoColor")
            << QStringList{QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x8")}
            << "8-bit PseudoColor";
        // TrueColor visuals are there too: the root's is the one Qt paints with.
        QTest::newRow("24-bit DirectColor root")
            << QStringList{QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1600x900x24"), QStringLiteral("-cc"),
                           QStringLiteral("5")}
            << "24-bit DirectColor";
    }
    void displayWithoutTrueColorIsRefused() {
        QFETCH(QStringList, server);
        QFETCH(QString, offered);
        OwnServer own;
        QVERIFY2(own.start(server), qPrintable(own.errors()));
        MapWatcher watcher;
        QVERIFY(watcher.watch(own.display()));
        PrivateProfile home;
        QVERIFY(home.create());
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(own.display()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(tessarinBinary(), {});
        QVERIFY(app.waitForStarted());
        const auto end = qScopeGuard([&app] { stop(app); });
        const bool ended = app.waitForFinished(kWindowManagerBudget);
        const QList<xcb_window_t> mapped = watcher.mapped();
        QVERIFY2(mapped.isEmpty(), qPrintable(QStringLiteral("%1 window(s) mapped, %2")
                                                  .arg(mapped.size())
                                                  .arg(ended ? "then it ended" : "still running")));
        QVERIFY2(ended, "the app did not end");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QStringList lines = QString::fromLocal8Bit(app.readAllStandardError())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(QStringLiteral("Tessarin"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("needs a TrueColor display")) &&
                     lines.first().contains(QStringLiteral("offers ") + offered),
                 qPrintable(lines.first()));
    }

    // A lock another program holds for less than the promised wait is waited out: the app meets
    // the lock, says so on stderr, waits while it is held, and starts once it is let go, with
    // the store opened (its settings rows are in the file), the guide up and no alert.
    void briefLockIsWaitedFor() {
        PrivateProfile home;
        QVERIFY(home.create());
        const QString store = home.filePath(QStringLiteral("data/Tessarin/default.store"));
        QVERIFY(QDir().mkpath(QFileInfo(store).path()));
        QVERIFY(makeStore(store));
        QCOMPARE(configRows(store), 0);
        Locker locker;
        QVERIFY(locker.lock(store));
        // A real stretch of the wait the README promises ("more than four seconds" is refused),
        // leaving the rest of it for a busy machine.
        constexpr int promisedWaitMs = 4000;
        constexpr int holdMs = promisedWaitMs * 3 / 8;

        QProcess app;
        app.setProcessEnvironment(home.environment());
        QString errors;
        QElapsedTimer held;
        connect(&app, &QProcess::readyReadStandardError, this, [&] {
            errors += QString::fromLocal8Bit(app.readAllStandardError());
            if (!held.isValid() &&
                errors.contains(
                    QStringLiteral("Waiting for another program to let go of the store ") +
                    store)) {
                held.start();
                QTimer::singleShot(holdMs, this, [&locker] { locker.release(); });
            }
        });
        app.start(tessarinBinary(), {});
        QVERIFY(app.waitForStarted());
        const auto end = qScopeGuard([&app] { stop(app); });
        QTRY_VERIFY2_WITH_TIMEOUT(held.isValid() || app.state() != QProcess::Running,
                                  "the app never said it met the lock", kWindowManagerBudget);
        QVERIFY2(held.isValid(), qPrintable("ended without meeting the lock: " + errors));
        // A first start greets with the guide, and no alert came.
        QTRY_VERIFY_WITH_TIMEOUT(!windowsNamed(QStringLiteral("Welcome to Tessarin")).isEmpty() ||
                                     !windowsNamed(alertTitle).isEmpty() ||
                                     app.state() != QProcess::Running,
                                 holdMs + kWindowManagerBudget);
        QVERIFY2(app.state() == QProcess::Running, qPrintable("ended: " + errors));
        QVERIFY2(windowsNamed(alertTitle).isEmpty(), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("Could not")), qPrintable(errors));
        QVERIFY2(held.elapsed() >= holdMs, "the app was up before the lock was let go");
        // The store the app waited for is the one it uses: its settings rows were made there.
        QCOMPARE(configRows(store), 1);
    }
};

QTEST_MAIN(TestX11AppStartRefusal)
#include "tst_x11_app_startrefusal.moc"
