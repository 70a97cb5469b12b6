#include "platform/ModelContainer.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QDebug>

namespace {

QString quoted(const QString& identifier) { return u'"' + identifier + u'"'; }

QString errorText(const QSqlError& error)
{
    QString text = error.text().trimmed();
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

    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return nullptr;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("the SQLite driver is not available");
        return nullptr;
    }
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError());
        return nullptr;
    }
    if (!container->prepareSchema(error))
        return nullptr;
    return container;
}

bool ModelContainer::prepareSchema(QString* error)
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    auto run = [&](const QString& sql) {
        if (query.exec(sql))
            return true;
        if (error)
            *error = errorText(query.lastError());
        return false;
    };
    // WAL keeps every committed write safe across a crash of the process while letting each
    // field change commit on its own cheaply.
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !run(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return false;
    if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)")))
        return false;

    const QString stored = storedSchemaVersion();
    if (stored.isEmpty()) {
        if (!db.transaction()) {
            if (error)
                *error = errorText(db.lastError());
            return false;
        }
        for (const Model& model : schema()) {
            QStringList columns{QStringLiteral("rowid INTEGER PRIMARY KEY AUTOINCREMENT")};
            for (const Column& c : model.columns)
                columns << quoted(QString::fromLatin1(c.name)) + u' ' + QString::fromLatin1(c.sqlType);
            if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                         .arg(quoted(QString::fromLatin1(model.name)), columns.join(u", ")))) {
                db.rollback();
                return false;
            }
        }
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('schemaVersion', ?)"));
        query.addBindValue(QString::fromLatin1(schemaVersion));
        if (!query.exec()) {
            if (error)
                *error = errorText(query.lastError());
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            if (error)
                *error = errorText(db.lastError());
            return false;
        }
        return true;
    }
    if (stored == QLatin1String(schemaVersion))
        return true;
    return migrate(stored, error);
}

// The one place that knows how stored versions map onto the current schema. A later schema
// adds its step here (ALTER TABLE ... inside one transaction) so existing rows survive.
bool ModelContainer::migrate(const QString& fromVersion, QString* error)
{
    if (error)
        *error = QStringLiteral("the store has schema version %1, which this version of Tessarin "
                                "cannot read (it reads %2)")
                     .arg(fromVersion, QString::fromLatin1(schemaVersion));
    return false;
}

QString ModelContainer::storedSchemaVersion() const
{
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'schemaVersion'")) &&
        query.next())
        return query.value(0).toString();
    return {};
}

std::optional<QList<QVariantMap>> ModelContainer::fetchRows(const QString& model,
                                                            const QString& orderByColumn,
                                                            bool descending) const
{
    if (!isKnown(model) || (!orderByColumn.isEmpty() && !isKnown(model, orderByColumn)))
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

std::optional<qint64> ModelContainer::insertRow(const QString& model, const QVariantMap& values)
{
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
        qWarning().noquote() << "Could not store" << model << ':' << errorText(query.lastError());
        return std::nullopt;
    }
    return query.lastInsertId().toLongLong();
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
    if (!query.exec()) {
        qWarning().noquote() << "Could not store" << model << column << ':'
                             << errorText(query.lastError());
        return false;
    }
    return true;
}

bool ModelContainer::deleteRow(const QString& model, qint64 rowId)
{
    if (!isKnown(model))
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(model)));
    query.addBindValue(rowId);
    return query.exec();
}
