#include "platform/ModelContainer.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QString& identifier) { return u'"' + identifier + u'"'; }

// The database's own words ("file is not a database", "database or disk is full"), without
// the driver's note on which call failed.
QString errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

} // namespace

const QList<ModelContainer::Model>& ModelContainer::schema()
{
    static const QList<Model> models = {
        {"Preset",
         {{"id", "TEXT"},
          {"name", "TEXT"},
          {"padding", "REAL"},
          {"inset", "REAL"},
          {"insetRadius", "REAL"},
          {"radius", "REAL"},
          {"shadowRadius", "REAL"},
          {"backgroundId", "TEXT"},
          {"createdTime", "REAL"},
          {"aspectRatio", "TEXT"}}},
        {"ImageConfig", {{"formatOnStorage", "TEXT"}}},
        {"Config",
         {{"showMenuIcon", "INTEGER"},
          {"storageLocation", "TEXT"},
          {"isFirstOpen", "INTEGER"},
          {"captureCursor", "INTEGER"},
          {"captureCodeSource", "TEXT"}}},
    };
    return models;
}

QStringList ModelContainer::schemaModels()
{
    QStringList names;
    for (const Model& model : schema())
        names << QString::fromLatin1(model.name);
    return names;
}

bool ModelContainer::isKnown(const QString& model, const QString& column)
{
    for (const Model& m : schema()) {
        if (model != QLatin1String(m.name))
            continue;
        if (column.isEmpty())
            return true;
        for (const Column& c : m.columns)
            if (column == QLatin1String(c.name))
                return true;
        return false;
    }
    return false;
}

QString ModelContainer::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/default.store");
}

ModelContainer::ModelContainer(QString connectionName, QString path)
    : m_connectionName(std::move(connectionName)), m_path(std::move(path))
{
}

ModelContainer::~ModelContainer()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase ModelContainer::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

std::unique_ptr<ModelContainer> ModelContainer::open(const QString& path, QString* error)
{
    static QAtomicInteger<int> serial;
    const QString connection = QStringLiteral("tessarin-store-%1").arg(serial.fetchAndAddRelaxed(1));
    std::unique_ptr<ModelContainer> container(new ModelContainer(connection, path));
    // SQLite's own words name no file; the user has to know which one is meant.
    const auto refuse = [&](const QString& why) {
        if (error) *error = QStringLiteral("the store %1 cannot be used: %2").arg(path, why);
        return nullptr;
    };

    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return nullptr;
    }
    // Anything but a file there would fail later with words that do not say so, or, a FIFO,
    // block the first read for ever.
    struct stat node {};
    if (::stat(QFile::encodeName(path).constData(), &node) == 0 && !S_ISREG(node.st_mode)) {
        const QString kind = S_ISDIR(node.st_mode)    ? QStringLiteral("a folder")
                             : S_ISFIFO(node.st_mode) ? QStringLiteral("a FIFO")
                             : S_ISSOCK(node.st_mode) ? QStringLiteral("a socket")
                                                      : QStringLiteral("a device");
        return refuse(QStringLiteral("it is %1, not a file").arg(kind));
    }
    // The store keeps its log and shared memory beside it, so even an existing store needs a
    // folder it can write.
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        return refuse(QStringLiteral("its folder %1 is read-only").arg(info.absolutePath()));
    if (container->refuseForeignLog(error)) return nullptr;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("the SQLite driver is not available");
        return nullptr;
    }
    db.setDatabaseName(path);
    // The first try does not wait, so a lock is known as soon as it is met.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open()) return refuse(errorText(db.lastError()));
    // Another program holding the file locked gets a few seconds to let go. SQLite waits for
    // it, but answers "busy" at once where waiting could deadlock (switching the journal,
    // upgrading a read lock); the preparation is safe to repeat, so it is tried again until
    // the same few seconds are up, and each try waits only for what is left of them.
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        bool busy = false;
        QString reason;
        if (container->prepareSchema(&reason, &busy)) {
            container->setLockWait(lockWaitMs);
            return container;
        }
        if (!busy) {
            // Our own reasons name the file already.
            if (!reason.contains(path)) return refuse(reason);
            if (error) *error = reason;
            return nullptr;
        }
        if (attempt == 1)
            qWarning().noquote() << QStringLiteral(
                                        "Waiting for another program to let go of the store %1")
                                        .arg(path);
        const qint64 left = lockWaitMs - clock.elapsed();
        if (left <= 0) return refuse(QStringLiteral("another program holds it locked"));
        QThread::msleep(std::min<qint64>(left, 10 + 7 * (attempt % 5)));
        container->setLockWait(int(std::max<qint64>(0, lockWaitMs - clock.elapsed())));
    }
}

void ModelContainer::setLockWait(int ms) {
    QSqlQuery(database()).exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms));
}

bool ModelContainer::prepareSchema(QString* error, bool* busy)
{
    QSqlQuery query(database());
    auto run = [&](const QString& sql) {
        if (query.exec(sql))
            return true;
        const int code = query.lastError().nativeErrorCode().toInt() & 0xff;
        *busy = code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
        if (error)
            *error = errorText(query.lastError());
        return false;
    };
    auto rollback = [&] {
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        return false;
    };

    // The whole look-and-create runs under the write lock, so two processes opening a new
    // file at once cannot both decide it is empty. Until the file is known to be ours nothing
    // is written to it, not even the journal mode: a stranger's database is left as it was.
    if (!run(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    QString reason;
    switch (inspectFile(database(), &reason)) {
    case FileKind::Unreadable:
    case FileKind::Foreign:
        if (error)
            *error = reason;
        return rollback();
    case FileKind::OtherVersion:
        migrate(storedSchemaVersion(), error);
        return rollback();
    case FileKind::Empty:
        if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)")))
            return rollback();
        query.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES ('schemaVersion', ?)"));
        query.addBindValue(QString::fromLatin1(schemaVersion));
        if (!query.exec()) {
            if (error)
                *error = errorText(query.lastError());
            return rollback();
        }
        [[fallthrough]];
    case FileKind::Ours:
        // A table of ours that went missing (dropped by hand) comes back empty; the model's
        // fetch-or-create fills it.
        for (const Model& model : schema()) {
            QStringList columns{QStringLiteral("rowid INTEGER PRIMARY KEY AUTOINCREMENT")};
            for (const Column& c : model.columns)
                columns << quoted(QString::fromLatin1(c.name)) + u' ' + QString::fromLatin1(c.sqlType);
            if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                         .arg(quoted(QString::fromLatin1(model.name)), columns.join(u", "))))
                return rollback();
        }
        break;
    }
    if (!run(QStringLiteral("COMMIT")))
        return rollback();

    // WAL keeps every committed write safe across a crash of the process while letting each
    // field change commit on its own cheaply.
    return run(QStringLiteral("PRAGMA journal_mode=WAL")) &&
           run(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

ModelContainer::FileKind ModelContainer::inspectFile(const QSqlDatabase& db,
                                                     QString* reason) const {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
        *reason = errorText(query.lastError());
        return FileKind::Unreadable;
    }
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    // Earlier versions made the meta table before the rest, so a start cut off in between
    // left only that table, empty: still a new store of ours.
    if (tables.isEmpty() ||
        (tables == QStringList{QStringLiteral("meta")} && schemaVersionIn(db).isEmpty() &&
         query.exec(QStringLiteral("SELECT 1 FROM meta LIMIT 1")) && !query.next()))
        return FileKind::Empty;

    const QString foreign =
        QStringLiteral("the file %1 holds another program's data, not a Tessarin store (%2)");
    const QString stored =
        tables.contains(QStringLiteral("meta")) ? schemaVersionIn(db) : QString();
    if (stored.isEmpty()) {
        *reason = foreign.arg(m_path, QStringLiteral("it has tables but no Tessarin schema version"));
        return FileKind::Foreign;
    }
    if (stored != QLatin1String(schemaVersion))
        return FileKind::OtherVersion;
    for (const Model& model : schema()) {
        const QString name = QString::fromLatin1(model.name);
        if (!tables.contains(name))
            continue;
        const QSqlRecord record = db.record(name);
        for (const Column& c : model.columns) {
            if (!record.contains(QString::fromLatin1(c.name))) {
                *reason = foreign.arg(m_path, QStringLiteral("its table %1 has no column %2")
                                                  .arg(name, QString::fromLatin1(c.name)));
                return FileKind::Foreign;
            }
        }
    }
    return FileKind::Ours;
}

bool ModelContainer::refuseForeignLog(QString* error) const {
    const QByteArray file = QFile::encodeName(m_path);
    const QByteArray log = file + "-wal";
    struct stat logInfo {};
    const bool logBeside = ::lstat(log.constData(), &logInfo) == 0;

    // Only the header is read, without blocking: a FIFO or device here is left to the usual
    // open, which reports it.
    bool walMode = false;
    bool hasContent = false;
    const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            hasContent = info.st_size > 0;
            unsigned char header[20] = {};
            walMode = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
                      std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 &&
                      header[19] == 2;
        } else {
            ::close(fd);
            return false;
        }
        ::close(fd);
    }
    if (!logBeside && !walMode)
        return false; // a rollback-journal file: the locked inspection writes nothing to it

    const QString foreign =
        QStringLiteral("the file %1 holds another program's data, not a Tessarin store (%2)");
    if (!hasContent) {
        // SQLite would delete the log of an empty file; ours never has one.
        if (error)
            *error = foreign.arg(m_path, QStringLiteral("it is empty but has a log beside it"));
        return true;
    }

    // Immutable and read-only: no lock, no log recovery, no shared-memory file, no checkpoint.
    // It reads the file without its log, which is enough to tell whose file it is: our tables
    // are made before the store switches to a log.
    const QString name = m_connectionName + QStringLiteral("-inspect");
    FileKind kind = FileKind::Unreadable;
    QString reason;
    QString version;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=ro&immutable=1"));
        // Without locks a checkpoint running in another process can show a torn page; a
        // store of ours reads whole again a moment later.
        for (int attempt = 0; attempt < 5 && kind == FileKind::Unreadable; ++attempt) {
            if (attempt > 0) QThread::msleep(20);
            if (db.open()) {
                kind = inspectFile(db, &reason);
                if (kind == FileKind::OtherVersion) version = schemaVersionIn(db);
                db.close();
            } else {
                reason = errorText(db.lastError());
            }
        }
    }
    QSqlDatabase::removeDatabase(name);

    switch (kind) {
    case FileKind::Ours:
        return false;
    case FileKind::Empty:
        if (!logBeside) return false;
        reason = foreign.arg(m_path, QStringLiteral("its tables are only in a log beside it"));
        break;
    case FileKind::OtherVersion:
        // No migration yet reads another version (see migrate), and none may run here.
        reason = unreadableVersion(version);
        break;
    case FileKind::Foreign:
    case FileKind::Unreadable:
        break;
    }
    if (error) *error = reason;
    return true;
}

// The one place that knows how stored versions map onto the current schema. A later schema
// adds its step here (ALTER TABLE ... inside one transaction) so existing rows survive.
bool ModelContainer::migrate(const QString& fromVersion, QString* error)
{
    if (error) *error = unreadableVersion(fromVersion);
    return false;
}

QString ModelContainer::unreadableVersion(const QString& version) {
    return QStringLiteral("the store has schema version %1, which this version of Tessarin "
                          "cannot read (it reads %2)")
        .arg(version, QString::fromLatin1(schemaVersion));
}

QString ModelContainer::storedSchemaVersion() const
{
    return schemaVersionIn(database());
}

QString ModelContainer::schemaVersionIn(const QSqlDatabase& db) {
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schemaVersion'")) &&
        query.next())
        return query.value(0).toString();
    return {};
}

std::optional<QList<QVariantMap>> ModelContainer::fetchRows(const QString& model,
                                                            const QString& orderByColumn,
                                                            bool descending) const
{
    const bool knownOrder = orderByColumn.isEmpty() || orderByColumn == QLatin1String("rowid") ||
                            isKnown(model, orderByColumn);
    if (!isKnown(model) || !knownOrder)
        return std::nullopt;
    QString sql = QStringLiteral("SELECT * FROM %1").arg(quoted(model));
    if (!orderByColumn.isEmpty())
        sql += QStringLiteral(" ORDER BY %1 %2").arg(quoted(orderByColumn),
                                                     descending ? QStringLiteral("DESC")
                                                                : QStringLiteral("ASC"));
    QSqlQuery query(database());
    if (!query.exec(sql))
        return std::nullopt;
    QList<QVariantMap> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        rows << row;
    }
    return rows;
}

void ModelContainer::noteWrite(bool ok, const QString& error) {
    const bool wasFailing = m_failingWrites;
    m_failingWrites = !ok;
    if (!ok && !wasFailing) Q_EMIT writesFailed(error);
}

std::optional<qint64> ModelContainer::insertRow(const QString& model, const QVariantMap& values)
{
    QString error;
    const std::optional<qint64> rowId = insert(model, values, &error);
    noteWrite(rowId.has_value(), error);
    return rowId;
}

std::optional<qint64> ModelContainer::insert(const QString& model, const QVariantMap& values,
                                             QString* error) {
    *error = QStringLiteral("Tessarin has no such field in its store");
    if (!isKnown(model))
        return std::nullopt;
    QStringList columns, marks;
    QVariantList bound;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!isKnown(model, it.key()))
            return std::nullopt;
        columns << quoted(it.key());
        marks << QStringLiteral("?");
        bound << it.value();
    }
    QSqlQuery query(database());
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(model))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoted(model), columns.join(u", "), marks.join(u", "));
    query.prepare(sql);
    for (const QVariant& v : bound)
        query.addBindValue(v);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        qWarning().noquote() << "Could not store" << model << ':' << *error;
        return std::nullopt;
    }
    return query.lastInsertId().toLongLong();
}

std::optional<QVariantMap> ModelContainer::fetchOrInsertFirstRow(const QString& model,
                                                                const QVariantMap& values)
{
    if (!isKnown(model))
        return std::nullopt;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return std::nullopt;
    const auto finish = [&](std::optional<QVariantMap> row) -> std::optional<QVariantMap> {
        if (!QSqlQuery(database()).exec(row ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")))
            return std::nullopt;
        return row;
    };
    std::optional<QList<QVariantMap>> rows = fetchRows(model, QStringLiteral("rowid"));
    if (!rows)
        return finish(std::nullopt);
    if (!rows->isEmpty())
        return finish(rows->first());
    QString error;
    const std::optional<qint64> rowId = insert(model, values, &error);
    if (!rowId)
        return finish(std::nullopt);
    QVariantMap row = values;
    row.insert(QStringLiteral("rowid"), *rowId);
    return finish(row);
}

bool ModelContainer::updateField(const QString& model, qint64 rowId, const QString& column,
                                 const QVariant& value)
{
    if (!isKnown(model, column) || column.isEmpty())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(quoted(model), quoted(column)));
    query.addBindValue(value);
    query.addBindValue(rowId);
    const bool ok = query.exec();
    const QString error = ok ? QString() : errorText(query.lastError());
    if (!ok) qWarning().noquote() << "Could not store" << model << column << ':' << error;
    noteWrite(ok, error);
    return ok;
}

bool ModelContainer::deleteRow(const QString& model, qint64 rowId)
{
    if (!isKnown(model))
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(model)));
    query.addBindValue(rowId);
    const bool ok = query.exec();
    noteWrite(ok, ok ? QString() : errorText(query.lastError()));
    return ok;
}
