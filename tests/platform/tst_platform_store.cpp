// The object store: rows created once, every field write on disk at once (even if the
// process dies right after), presets kept with every field, and failures to open it.
#include "app/AppContext.h"
#include "document/Preset.h"
#include "platform/ModelContainer.h"
#include "shared/Config.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <QtTest>
#include <unistd.h>

namespace {

// Logs the error on failure, so a failed QVERIFY(store) still shows why the open failed; null is
// returned in that case.
std::unique_ptr<ModelContainer> openStore(const QString& path)
{
    QString error;
    auto store = ModelContainer::open(path, &error);
    if (!store)
        qWarning() << "open failed:" << error;
    return store;
}

// A failed fetch gives an empty optional and counts as 0, so a missing table reads the same as an
// empty one.
int rowCount(ModelContainer* store, const QString& model)
{
    return int(store->fetchRows(model).value_or(QList<QVariantMap>{}).size());
}

// Child process modes, so a test can watch a process stop or die.
int childMain(const QString& mode, const QString& path)
{
    // Returning 0 only shows that making the container succeeded; on failure the call is expected
    // to end the process with a message, which processStopsWithMessage reads from stderr.
    if (mode == QLatin1String("--open-default")) {
        makeSharedModelContainer(); // stops the process on failure
        return 0;
    }
    // Sets two Config fields and then leaves through _exit, so writeSurvivesProcessDeath sees only
    // what the setters themselves put on disk.
    if (mode == QLatin1String("--write-and-die")) {
        auto store = ModelContainer::open(path, nullptr);
        Config* config = fetchOrCreateConfig(store.get());
        config->setStorageLocation(QStringLiteral("/srv/shots"));
        config->setCaptureCursor(true);
        ::_exit(0); // no destructors, no close: as if the process crashed
    }
    if (mode == QLatin1String("--create-rows")) {
        // Start together with the siblings: wait for the parent's go file.
        const QString go = QCoreApplication::arguments().value(3);
        while (!QFile::exists(go))
            QThread::usleep(200);
        // Exit code 3 means the open failed, with the reason on stderr; 4 means a settings object
        // has no row behind it; 0 prints the Config row id.
        QString why;
        auto store = ModelContainer::open(path, &why);
        if (!store) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 3;
        }
        std::unique_ptr<Config> config(fetchOrCreateConfig(store.get()));
        std::unique_ptr<ImageConfig> imageConfig(fetchOrCreateImageConfig(store.get()));
        if (!config->isStored() || !imageConfig->isStored())
            return 4;
        // The parent collects these printed ids from all siblings and requires them all to be
        // equal.
        std::printf("%lld\n", config->rowId());
        return 0;
    }
    // An unknown mode returns 2.
    return 2;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The store path sits in a folder that does not exist yet, so open must create it. Setters
    // persist without any save call, and a reopen reads the changed values back.
    void newStoreHasSchemaAndSingleRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/default.store"));
        {
            auto store = openStore(path);
            QVERIFY(store);
            QCOMPARE(store->storedSchemaVersion(), QStringLiteral("1.0.0"));
            QCOMPARE(ModelContainer::schemaModels(),
                     (QStringList{QStringLiteral("Preset"), QStringLiteral("ImageConfig"), QStringLiteral("Config")}));

            std::unique_ptr<Config> config(fetchOrCreateConfig(store.get()));
            std::unique_ptr<ImageConfig> imageConfig(fetchOrCreateImageConfig(store.get()));
            QVERIFY(config->isStored());
            QVERIFY(config->showMenuIcon());
            QVERIFY(config->isFirstOpen());
            QVERIFY(!config->captureCursor());
            QCOMPARE(config->captureCodeSource(), CaptureCodeSource::selection);
            QCOMPARE(imageConfig->formatOnStorage(), ImageStorageFormat::png);

            // Changes go to disk by themselves.
            config->setShowMenuIcon(false);
            config->setStorageLocation(QStringLiteral("/tmp/a folder"));
            imageConfig->setFormatOnStorage(ImageStorageFormat::webp);

            // A second fetch must find the existing row rather than insert another, so the count
            // stays 1 and the row ids match.
            std::unique_ptr<Config> again(fetchOrCreateConfig(store.get()));
            QCOMPARE(rowCount(store.get(), QStringLiteral("Config")), 1);
            QCOMPARE(again->rowId(), config->rowId());
        }
        // The first store is destroyed at the closing brace above, so this open sees only what
        // reached the file.
        auto reopened = openStore(path);
        QVERIFY(reopened);
        std::unique_ptr<Config> config(fetchOrCreateConfig(reopened.get()));
        std::unique_ptr<ImageConfig> imageConfig(fetchOrCreateImageConfig(reopened.get()));
        QVERIFY(!config->showMenuIcon());
        QCOMPARE(config->storageLocation(), QStringLiteral("/tmp/a folder"));
        QCOMPARE(imageConfig->formatOnStorage(), ImageStorageFormat::webp);
        QCOMPARE(rowCount(reopened.get(), QStringLiteral("ImageConfig")), 1);
    }

    void writeSurvivesProcessDeath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("default.store"));
        QProcess child;
        // Runs this same executable in --write-and-die mode and waits up to 20 s for it to finish.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-and-die"), path});
        QVERIFY(child.waitForFinished(20000));
        auto store = openStore(path);
        QVERIFY(store);
        std::unique_ptr<Config> config(fetchOrCreateConfig(store.get()));
        QCOMPARE(config->storageLocation(), QStringLiteral("/srv/shots"));
        QVERIFY(config->captureCursor());
    }

    // Two Config rows are inserted directly. The fetch loads one of them and neither deletes the
    // extra row nor adds a third, so the count stays 2.
    void extraRowsAreLeftAlone()
    {
        QTemporaryDir dir;
        auto store = openStore(dir.filePath(QStringLiteral("s.store")));
        Config first, second;
        QVERIFY(store->insertRow(QStringLiteral("Config"), first.toRow()));
        QVERIFY(store->insertRow(QStringLiteral("Config"), second.toRow()));
        std::unique_ptr<Config> loaded(fetchOrCreateConfig(store.get()));
        QVERIFY(loaded->isStored());
        QCOMPARE(rowCount(store.get(), QStringLiteral("Config")), 2);
    }

    // With the ImageConfig table dropped the fetch fails, so the returned object has no row behind
    // it. Its setters change memory only, and fetchRows still gives an empty optional.
    void failedFetchGivesDetachedDefaults()
    {
        QTemporaryDir dir;
        auto store = openStore(dir.filePath(QStringLiteral("s.store")));
        QSqlQuery(store->database()).exec(QStringLiteral("DROP TABLE \"ImageConfig\""));
        std::unique_ptr<ImageConfig> imageConfig(fetchOrCreateImageConfig(store.get()));
        QVERIFY(!imageConfig->isStored());
        imageConfig->setFormatOnStorage(ImageStorageFormat::jpg); // kept in memory only
        QCOMPARE(imageConfig->formatOnStorage(), ImageStorageFormat::jpg);
        QVERIFY(!store->fetchRows(QStringLiteral("ImageConfig")));
    }

    // A formatOnStorage value that cannot be decoded reads back as png instead of failing the
    // fetch.
    void undecodableFormatFallsBackToPng()
    {
        QTemporaryDir dir;
        auto store = openStore(dir.filePath(QStringLiteral("s.store")));
        QVERIFY(store->insertRow(QStringLiteral("ImageConfig"),
                                 {{QStringLiteral("formatOnStorage"), QStringLiteral(R"({"gif":{}})")}}));
        std::unique_ptr<ImageConfig> imageConfig(fetchOrCreateImageConfig(store.get()));
        QCOMPARE(imageConfig->formatOnStorage(), ImageStorageFormat::png);
    }

    void presetsKeepEveryField()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.store"));
        QString firstId;
        {
            auto store = openStore(path);
            // A new Preset has default name and radii, an auto aspect ratio and a 36-character id
            // made of upper-case text.
            Preset older;
            QCOMPARE(older.name(), QStringLiteral("My Preset"));
            QCOMPARE(older.radius(), 10.0);
            QCOMPARE(older.shadowRadius(), 10.0);
            QVERIFY(older.aspectRatio().isAuto());
            QCOMPARE(older.id().size(), 36);
            QCOMPARE(older.id(), older.id().toUpper());
            QVERIFY(Preset::insert(store.get(), &older));
            // Waiting 5 ms makes the second preset's created time strictly later than the first's.
            QTest::qWait(5);
            Preset newer;
            QVERIFY(newer.createdTime() > older.createdTime());
            QVERIFY(newer.id() != older.id());
            QVERIFY(Preset::insert(store.get(), &newer));
            // Written after insertion: must reach the row too.
            newer.setName(QStringLiteral("Wide"));
            newer.setPadding(42.5);
            newer.setBackgroundId(QStringLiteral("bg23"));
            newer.setAspectRatio(AspectRatio::custom(1.91, 1));
            firstId = newer.id();

            // Two records with the same id are two presets.
            Preset twin;
            // The twin shares newer's id but gets its own row. Removing it leaves newer's row in
            // place and marks the twin as not stored.
            twin.setId(newer.id());
            QVERIFY(Preset::insert(store.get(), &twin));
            QVERIFY(Preset::remove(&twin));
            QVERIFY(!twin.isStored());
        }
        auto store = openStore(path);
        // After the reopen, fetchAll returns the two remaining presets newest first, and the newer
        // one carries the values set after its insert.
        auto presets = Preset::fetchAll(store.get());
        QVERIFY(presets);
        QCOMPARE(presets->size(), 2);
        Preset* newest = presets->first();
        QCOMPARE(newest->id(), firstId);
        QCOMPARE(newest->name(), QStringLiteral("Wide"));
        QCOMPARE(newest->padding(), 42.5);
        QCOMPARE(newest->backgroundId(), QStringLiteral("bg23"));
        QCOMPARE(newest->aspectRatio(), AspectRatio::custom(1.91, 1));
        QVERIFY(newest->createdTime() > presets->at(1)->createdTime());
        // At least one created time has a fractional part, so times are kept below whole-second
        // precision.
        QVERIFY(newest->createdTime() != std::floor(newest->createdTime()) ||
                presets->at(1)->createdTime() != std::floor(presets->at(1)->createdTime()));
        // The fetched presets belong to the caller and are deleted here.
        qDeleteAll(*presets);
    }

    void unusableStoreIsReported_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reason");
        // 4096 bytes of 'x' carry no SQLite header, so the error must hold SQLite's "not a
        // database" text.
        QTest::newRow("not a database") << QByteArray(4096, 'x') << QStringLiteral("not a database");
    }
    void unusableStoreIsReported()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.store"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QString error;
        QVERIFY(!ModelContainer::open(path, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // A file that is not a store of this version is refused and left exactly as it was: no
    // tables added, no journal mode changed.
    void strangeStoreIsRefusedUntouched_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another program's tables")
            << QStringList{QStringLiteral("CREATE TABLE notes (body TEXT)"),
                           QStringLiteral("INSERT INTO notes VALUES ('keep me')")}
            << QStringLiteral("no Tessarin schema version");
        // Using our table names does not help: without a schemaVersion row in meta, the file still
        // counts as foreign.
        QTest::newRow("our table names, no meta row")
            << QStringList{QStringLiteral("CREATE TABLE Config (id INTEGER, name TEXT)"),
                           QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)")}
            << QStringLiteral("no Tessarin schema version");
        // With the right version but a Config table lacking an expected column, the file is
        // refused and the error names the table and column.
        QTest::newRow("our version, other columns")
            << QStringList{QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)"),
                           QStringLiteral("INSERT INTO meta VALUES ('schemaVersion', '1.0.0')"),
                           QStringLiteral("CREATE TABLE Config (id INTEGER, name TEXT)")}
            << QStringLiteral("Config has no column showMenuIcon");
        // A newer schema version is refused, and the error quotes that version.
        QTest::newRow("newer schema")
            << QStringList{QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)"),
                           QStringLiteral("INSERT INTO meta VALUES ('schemaVersion', '2.0.0')"),
                           QStringLiteral("CREATE TABLE Config (rowid INTEGER PRIMARY KEY, "
                                          "showMenuIcon INTEGER, futureField TEXT)")}
            << QStringLiteral("2.0.0");
    }
    void strangeStoreIsRefusedUntouched()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.store"));
        {
            // The file is built through a separate connection named maker, which is closed and
            // removed before the store opens the file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            for (const QString& sql : statements)
                QVERIFY2(QSqlQuery(db).exec(sql), qPrintable(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The full bytes are kept so the test can show that the refused open wrote nothing. No
        // -wal file afterwards shows the journal mode was not switched to WAL.
        const QByteArray before = file.readAll();
        file.close();

        QString error;
        QVERIFY(!ModelContainer::open(path, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }

    // Another program's database in WAL mode, with writes still in its log: refused, and the
    // file and its log stay exactly as they were (no fold, no checkpoint, no recovery), with
    // no shared-memory file left beside them.
    void foreignLogIsRefusedByteForByte_data() {
        QTest::addColumn<QStringList>("inFile");
        QTest::addColumn<QStringList>("inLog");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tables in the file, rows in the log")
            << QStringList{QStringLiteral("CREATE TABLE notes (body TEXT)")}
            << QStringList{QStringLiteral("INSERT INTO notes VALUES ('keep me')"),
                           QStringLiteral("INSERT INTO notes VALUES ('and me')")}
            << QStringLiteral("no Tessarin schema version");
        // The main file is empty and the whole schema lives in the WAL. This must still be
        // refused, with a reason saying the tables exist only in a log.
        QTest::newRow("tables only in the log")
            << QStringList{}
            << QStringList{QStringLiteral("CREATE TABLE notes (body TEXT)"),
                           QStringLiteral("INSERT INTO notes VALUES ('keep me')")}
            << QStringLiteral("only in a log");
        QTest::newRow("a newer store of ours")
            << QStringList{QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)"),
                           QStringLiteral("INSERT INTO meta VALUES ('schemaVersion', '2.0.0')"),
                           QStringLiteral("CREATE TABLE Config (showMenuIcon INTEGER)")}
            << QStringList{QStringLiteral("INSERT INTO Config VALUES (0)")}
            << QStringLiteral("2.0.0");
    }
    void foreignLogIsRefusedByteForByte() {
        QFETCH(QStringList, inFile);
        QFETCH(QStringList, inLog);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.db"));
        const QString path = dir.filePath(QStringLiteral("s.store"));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(made);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // A TRUNCATE checkpoint folds the inFile statements into the main file and empties the
            // log. Autocheckpoint 0 then keeps the inLog writes in the -wal file.
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            for (const QString& sql : inFile)
                QVERIFY2(query.exec(sql), qPrintable(sql));
            QVERIFY(query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
            QVERIFY(query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            for (const QString& sql : inLog)
                QVERIFY2(query.exec(sql), qPrintable(sql));
            // Copied while the maker still holds them: the log is not folded in yet, as
            // when the other program was killed.
            QVERIFY(QFile::copy(made, path));
            // The log is copied as path plus -wal, the name SQLite pairs with the copied file.
            QVERIFY(QFile::copy(made + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        // A missing or unreadable file reads as an empty array.
        const auto contents = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray fileBefore = contents(path);
        const QByteArray logBefore = contents(path + QStringLiteral("-wal"));
        // A WAL header is 32 bytes, so a longer log holds at least one frame of pending writes.
        QVERIFY(logBefore.size() > 32);

        QString error;
        QVERIFY(!ModelContainer::open(path, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(contents(path) == fileBefore);
        QVERIFY(contents(path + QStringLiteral("-wal")) == logBefore);
        // No -shm file may be left beside the copy after the refusal.
        QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    }

    // A start of an earlier version cut off after making only the empty meta table.
    void emptyMetaTableIsANewStore()
    {
        // A meta table with no rows is taken as an unfinished new store. Open completes it to
        // schema 1.0.0 instead of refusing it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.store"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        auto store = openStore(path);
        QVERIFY(store);
        QCOMPARE(store->storedSchemaVersion(), QStringLiteral("1.0.0"));
        std::unique_ptr<Config> config(fetchOrCreateConfig(store.get()));
        QVERIFY(config->isStored());
    }

    // Processes that share one new store (the single-instance channel failed) must all
    // land on the same settings rows.
    void simultaneousStartsShareOneRow()
    {
        // Each of the three rounds uses a fresh folder and six children of this executable in
        // --create-rows mode.
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("default.store"));
            const QString go = dir.filePath(QStringLiteral("go"));
            std::vector<std::unique_ptr<QProcess>> children;
            for (int i = 0; i < 6; ++i) {
                children.push_back(std::make_unique<QProcess>());
                children.back()->start(QCoreApplication::applicationFilePath(),
                                       {QStringLiteral("--create-rows"), path, go});
            }
            for (auto& child : children)
                QVERIFY(child->waitForStarted());
            // The 300 ms wait lets every child reach its polling loop before the go file appears,
            // so they all race to create the store.
            QTest::qWait(300);
            QFile(go).open(QIODevice::WriteOnly);
            QSet<QByteArray> rowIds;
            for (auto& child : children) {
                QVERIFY(child->waitForFinished(20000));
                QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
                rowIds << child->readAllStandardOutput().trimmed();
            }
            // One distinct printed id, plus one row per model afterwards, means no child inserted
            // its own settings rows.
            QCOMPARE(rowIds.size(), 1);
            auto store = openStore(path);
            QCOMPARE(rowCount(store.get(), QStringLiteral("Config")), 1);
            QCOMPARE(rowCount(store.get(), QStringLiteral("ImageConfig")), 1);
        }
    }

    void processStopsWithMessage()
    {
        QTemporaryDir dir;
        // The data folder is a plain file, so the store's folder cannot be made.
        const QString blocker = dir.filePath(QStringLiteral("data"));
        QFile(blocker).open(QIODevice::WriteOnly);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the child gets the changed XDG_DATA_HOME. It must exit nonzero, and its stderr must
        // start with the fixed stop prefix.
        env.insert(QStringLiteral("XDG_DATA_HOME"), blocker);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-default")});
        QVERIFY(child.waitForFinished(20000));
        QVERIFY(child.exitCode() != 0);
        QVERIFY2(child.readAllStandardError().startsWith("Could not create ModelContainer: "),
                 "missing the stop message");
    }
};

int main(int argc, char* argv[])
{
    // A first argument starting with -- runs a child mode instead of the tests. The application
    // name is set before that mode runs.
    if (argc >= 2 && QByteArray(argv[1]).startsWith("--")) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessarin"));
        // argv[2] is the store path when given. --create-rows also reads its go file from the
        // third argument.
        return childMain(QString::fromLocal8Bit(argv[1]), argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    }
    QCoreApplication app(argc, argv);
    TestStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platform_store.moc"
