#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

// The object store: one SQLite file holding the models Preset, ImageConfig and Config.
// Rows are plain column maps here; the model classes turn them into objects and write every
// field change straight back (see PersistentModel), so nothing ever needs an explicit save.
//
// Table and column names only ever come from the fixed schema below, never from callers'
// data; every value travels as a bound parameter.
class ModelContainer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* schemaVersion = "1.0.0";

    struct Column {
        const char* name;
        const char* sqlType;
    };
    struct Model {
        const char* name;
        QList<Column> columns;
    };
    // Models in schema order.
    static const QList<Model>& schema();
    static QStringList schemaModels();

    // The store file under the XDG data location.
    static QString defaultStorePath();

    // Opens (creating when absent or empty) the store at path. A file holding another
    // program's tables, our tables without our columns, or another schema version is refused
    // and not written to, nor is a write-ahead log beside it folded in (such a file is looked
    // at read-only and immutable first). On failure returns null and fills error with a
    // human-readable reason that names the file. A file another program holds locked is
    // waited for, lockWaitMs at most, before it is given up, and the wait is told on stderr
    // as it begins ("Waiting for another program to let go of the store <path>"), since a
    // start that stalls says why; later writes wait as long.
    static constexpr int lockWaitMs = 4000;
    static std::unique_ptr<ModelContainer> open(const QString& path, QString* error);
    ~ModelContainer() override;

    QString path() const { return m_path; }
    QString storedSchemaVersion() const;

    // Rows of a model, each with the key "rowid" besides its columns, optionally ordered by
    // one of its columns or by "rowid". nullopt when the query fails.
    std::optional<QList<QVariantMap>> fetchRows(const QString& model,
                                                const QString& orderByColumn = {},
                                                bool descending = false) const;
    std::optional<qint64> insertRow(const QString& model, const QVariantMap& values);
    // The model's first row (lowest rowid), or, when it has none, a new row of `values`;
    // fetch and insert are one write transaction, so processes sharing the file all end up
    // with the same single row. nullopt when the store cannot be read or written.
    std::optional<QVariantMap> fetchOrInsertFirstRow(const QString& model, const QVariantMap& values);
    bool updateField(const QString& model, qint64 rowId, const QString& column,
                     const QVariant& value);
    bool deleteRow(const QString& model, qint64 rowId);


    // For tests and migrations only.
    QSqlDatabase database() const;

Q_SIGNALS:
    // An insert, update or delete failed after the last one succeeded: once per run of
    // failures, so a slider dragged or a name typed while the disk is full is reported once,
    // and again only after a write got through. reason is the store's own words. The row
    // made at start-up by fetchOrInsertFirstRow is not counted: a failure there leaves a
    // detached row, and nothing is written through it.
    void writesFailed(const QString& reason);

private:
    explicit ModelContainer(QString connectionName, QString path);
    enum class FileKind { Empty, Ours, OtherVersion, Foreign, Unreadable };
    // busy is set when SQLite answered "busy" or "locked": another process holds the file.
    bool prepareSchema(QString* error, bool* busy);
    // How long SQLite waits for another program's lock before answering "busy".
    void setLockWait(int ms);
    // What the file behind db already is; reason says why when it is not usable.
    FileKind inspectFile(const QSqlDatabase& db, QString* reason) const;
    // Refuses, before any connection that could write has touched it, a file in WAL mode or
    // with a log beside it that is not ours: opening one the usual way folds its log into it.
    bool refuseForeignLog(QString* error) const;
    static QString schemaVersionIn(const QSqlDatabase& db);
    static QString unreadableVersion(const QString& version);
    bool migrate(const QString& fromVersion, QString* error);
    static bool isKnown(const QString& model, const QString& column = {});
    std::optional<qint64> insert(const QString& model, const QVariantMap& values, QString* error);
    // Keeps m_failingWrites and emits writesFailed when a run of failures begins.
    void noteWrite(bool ok, const QString& error);

    QString m_connectionName;
    QString m_path;
    bool m_failingWrites = false;
};
