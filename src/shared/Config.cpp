/*
 * Implements the two single-row settings models and the helpers that turn a stored folder into
 * output file paths. Each setter hands its column name and stored value to assignStored.
 * fetchOrCreate builds a model with defaults, asks the container for the first row (its defaults
 * become the inserted row when none exists), loads that row and attaches the model to its rowid.
 * Stored folders pass through storageFolderOrDefault when loaded and again when a screenshot path
 * is built, so an empty or relative value never reaches a file name.
 */
#include "shared/Config.h"

#include "platform/ModelContainer.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>

Config::Config(QObject* parent)
    : PersistentModel(parent), m_storageLocation(defaultStorageLocation())
{
}

// The value stored is the member's own QVariant; ImageConfig stores JSON text instead, so it calls
// assignStored directly.
template <class T>
void Config::assign(T& member, const T& value, const char* column, void (Config::*changed)())
{
    assignStored(member, value, modelName, column, QVariant::fromValue(value), changed);
}

void Config::setShowMenuIcon(bool value)
{
    assign(m_showMenuIcon, value, "showMenuIcon", &Config::showMenuIconChanged);
}

void Config::setStorageLocation(const QString& value)
{
    assign(m_storageLocation, value, "storageLocation", &Config::storageLocationChanged);
}

void Config::setIsFirstOpen(bool value)
{
    assign(m_isFirstOpen, value, "isFirstOpen", &Config::isFirstOpenChanged);
}

void Config::setCaptureCursor(bool value)
{
    assign(m_captureCursor, value, "captureCursor", &Config::captureCursorChanged);
}

void Config::setCaptureCodeSource(const QString& value)
{
    assign(m_captureCodeSource, value, "captureCodeSource", &Config::captureCodeSourceChanged);
}

QString Config::screenshotPath(ImageStorageFormat format) const
{
    return screenshotPath(format, currentTimestampString());
}

QString Config::screenshotPath(ImageStorageFormat format, const QString& timestamp) const
{
    // For a stored "/home/u/Pictures/", this gives "/home/u/Pictures/" + prefix + timestamp + "."
    // + ext with one slash; a stored "Pictures" goes to the default folder instead.
    return joinPath(storageFolderOrDefault(m_storageLocation),
                    QStringLiteral("Tessarin-") + timestamp + u'.' + extension(format));
}

QVariantMap Config::toRow() const
{
    // Keys match the column names the setters pass to assign; fetchOrCreate inserts this map as
    // the default row when the store has none.
    return {{QStringLiteral("showMenuIcon"), m_showMenuIcon},
            {QStringLiteral("storageLocation"), m_storageLocation},
            {QStringLiteral("isFirstOpen"), m_isFirstOpen},
            {QStringLiteral("captureCursor"), m_captureCursor},
            {QStringLiteral("captureCodeSource"), m_captureCodeSource}};
}

void Config::loadRow(const QVariantMap& row)
{
    // A column left NULL (a row written by hand, or a future migration) keeps the default.
    auto has = [&](const char* key) { return !row.value(QString::fromLatin1(key)).isNull(); };
    if (has("showMenuIcon"))
        m_showMenuIcon = row.value(QStringLiteral("showMenuIcon")).toBool();
    // Normalised on load: an empty or relative stored folder shows as the default, but the row
    // itself is not rewritten here.
    if (has("storageLocation"))
        m_storageLocation =
            storageFolderOrDefault(row.value(QStringLiteral("storageLocation")).toString());
    if (has("isFirstOpen"))
        m_isFirstOpen = row.value(QStringLiteral("isFirstOpen")).toBool();
    if (has("captureCursor"))
        m_captureCursor = row.value(QStringLiteral("captureCursor")).toBool();
    if (has("captureCodeSource"))
        m_captureCodeSource = row.value(QStringLiteral("captureCodeSource")).toString();
}

ImageConfig::ImageConfig(QObject* parent) : PersistentModel(parent) {}

namespace {
// The stored text of a format: its encoded form as compact JSON.
QString storedFormat(ImageStorageFormat format) {
    // The same text toRow writes, so a row written by either path is read back by loadRow alike.
    return QString::fromUtf8(
        QJsonDocument(encodeImageStorageFormat(format)).toJson(QJsonDocument::Compact));
}
} // namespace

void ImageConfig::setFormatOnStorage(ImageStorageFormat value)
{
    assignStored(m_formatOnStorage, value, modelName, "formatOnStorage", storedFormat(value),
                 &ImageConfig::formatOnStorageChanged);
}

QVariantMap ImageConfig::toRow() const
{
    return {{QStringLiteral("formatOnStorage"), storedFormat(m_formatOnStorage)}};
}

void ImageConfig::loadRow(const QVariantMap& row)
{
    // A stored value that does not decode falls back to PNG rather than failing the load:
    // the user can still save, and picking a format in the settings rewrites the row.
    const QJsonDocument doc =
        QJsonDocument::fromJson(row.value(QStringLiteral("formatOnStorage")).toString().toUtf8());
    m_formatOnStorage = decodeImageStorageFormat(doc.object()).value_or(ImageStorageFormat::png);
}

namespace {

template <class Model>
Model* fetchOrCreate(ModelContainer* container, QObject* parent)
{
    // Built before the fetch so its default values supply the row inserted into an empty store.
    auto* model = new Model(parent);
    const auto row = container ? container->fetchOrInsertFirstRow(
                                     QString::fromLatin1(Model::modelName), model->toRow())
                               : std::nullopt;
    if (!row)
        return model; // detached: shows defaults, keeps changes in memory only
    model->loadRow(*row);
    // The fetched row must carry a rowid entry; a missing one reads as 0.
    model->attach(container, row->value(QStringLiteral("rowid")).toLongLong());
    return model;
}

} // namespace

Config* fetchOrCreateConfig(ModelContainer* container, QObject* parent)
{
    return fetchOrCreate<Config>(container, parent);
}

ImageConfig* fetchOrCreateImageConfig(ModelContainer* container, QObject* parent)
{
    return fetchOrCreate<ImageConfig>(container, parent);
}

namespace {
QString withoutTrailingSlashes(QString folder)
{
    // size() > 1 keeps a lone "/": "/" stays root, "/a//" becomes "/a", and "" stays empty.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}
} // namespace

QString defaultStorageLocation()
{
    // Whatever slashes the platform path ends in, exactly one is added, e.g. "/home/u/Downloads"
    // becomes "/home/u/Downloads/".
    return withoutTrailingSlashes(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)) +
           u'/';
}

bool isDefaultStorageFolder(const QString& folder)
{
    // Earlier versions stored the home folder's Downloads whatever the XDG setting said.
    const QString given = withoutTrailingSlashes(folder);
    // An empty name never matches; both sides drop trailing slashes, so "/home/u/Downloads" and
    // "/home/u/Downloads/" match alike.
    return !given.isEmpty() &&
           (given == withoutTrailingSlashes(defaultStorageLocation()) ||
            given == QDir::homePath() + QStringLiteral("/Downloads"));
}

QString storageFolderOrDefault(const QString& folder) {
    // A relative folder would be resolved against wherever the process happens to run, and
    // an empty one would put files into "/".
    return folder.startsWith(u'/') ? folder : defaultStorageLocation();
}

QString joinPath(const QString& folder, const QString& name)
{
    const QString base = withoutTrailingSlashes(folder);
    // Root is the one base that still ends in "/": ("/", "a.png") gives "/a.png", and ("/x//",
    // "a.png") gives "/x/a.png".
    return base == QLatin1String("/") ? base + name : base + u'/' + name;
}

QString currentTimestampString()
{
    // Local time, with dots rather than colons between the time fields; screenshotPath puts it
    // into the file name.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}
