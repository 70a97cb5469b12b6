// The real binary refusing to start over a file it cannot use: the store or the settings file
// the user has. The reason is shown in an alert (started from the menu or at login nobody
// reads stderr), the process ends with status 1 once it is dismissed, and every file is left
// exactly as it was. A store another program holds locked for a moment is waited for.
#include "../common/AppStart.h"
#include "../common/X11WaitBudget.h"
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
