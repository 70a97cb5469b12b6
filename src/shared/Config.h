#pragma once

#include "platform/PersistentModel.h"
#include "shared/ImageStorageFormat.h"

#include <QString>

class ModelContainer;

// The two values of the code-source setting. Anything but clipboard means the selection.
namespace CaptureCodeSource {
inline const QString selection = QStringLiteral("selection");
inline const QString clipboard = QStringLiteral("clipboard");
} // namespace CaptureCodeSource

// The single row of general settings.
class Config : public PersistentModel {
    Q_OBJECT
    Q_PROPERTY(bool showMenuIcon READ showMenuIcon WRITE setShowMenuIcon NOTIFY showMenuIconChanged)
    Q_PROPERTY(QString storageLocation READ storageLocation WRITE setStorageLocation NOTIFY storageLocationChanged)
    Q_PROPERTY(bool isFirstOpen READ isFirstOpen WRITE setIsFirstOpen NOTIFY isFirstOpenChanged)
    Q_PROPERTY(bool captureCursor READ captureCursor WRITE setCaptureCursor NOTIFY captureCursorChanged)
    Q_PROPERTY(QString captureCodeSource READ captureCodeSource WRITE setCaptureCodeSource NOTIFY captureCodeSourceChanged)
public:
    static constexpr const char* modelName = "Config";

    explicit Config(QObject* parent = nullptr);

    bool showMenuIcon() const { return m_showMenuIcon; }
    QString storageLocation() const { return m_storageLocation; }
    bool isFirstOpen() const { return m_isFirstOpen; }
    bool captureCursor() const { return m_captureCursor; }
    QString captureCodeSource() const { return m_captureCodeSource; }

    void setShowMenuIcon(bool value);
    void setStorageLocation(const QString& value);
    void setIsFirstOpen(bool value);
    void setCaptureCursor(bool value);
    void setCaptureCodeSource(const QString& value);

    // Full path of a new output file: storageLocation (the default folder when it is empty or
    // relative), "/Tessarin-", timestamp, ".", ext, with exactly one "/" between folder and
    // name whether or not the stored folder ends in one.
    QString screenshotPath(ImageStorageFormat format) const;
    QString screenshotPath(ImageStorageFormat format, const QString& timestamp) const;

    QVariantMap toRow() const;
    void loadRow(const QVariantMap& row);

Q_SIGNALS:
    void showMenuIconChanged();
    void storageLocationChanged();
    void isFirstOpenChanged();
    void captureCursorChanged();
    void captureCodeSourceChanged();

private:
    // Stores a changed value, writes it through to the row, then notifies (see assignStored).
    template <class T>
    void assign(T& member, const T& value, const char* column, void (Config::*changed)());

    bool m_showMenuIcon = true;
    QString m_storageLocation;
    bool m_isFirstOpen = true;
    bool m_captureCursor = false;
    QString m_captureCodeSource = CaptureCodeSource::selection;
};

// The single row of output settings.
class ImageConfig : public PersistentModel {
    Q_OBJECT
    Q_PROPERTY(ImageStorageFormat formatOnStorage READ formatOnStorage WRITE setFormatOnStorage NOTIFY formatOnStorageChanged)
public:
    static constexpr const char* modelName = "ImageConfig";

    explicit ImageConfig(QObject* parent = nullptr);

    ImageStorageFormat formatOnStorage() const { return m_formatOnStorage; }
    void setFormatOnStorage(ImageStorageFormat value);

    QVariantMap toRow() const;
    void loadRow(const QVariantMap& row);

Q_SIGNALS:
    void formatOnStorageChanged();

private:
    ImageStorageFormat m_formatOnStorage = ImageStorageFormat::png;
};

// The row at start-up: the first stored row, or a new default row inserted into the store,
// or (when the store cannot be read) a default object that is never stored. Never fails.
Config* fetchOrCreateConfig(ModelContainer* container, QObject* parent = nullptr);
ImageConfig* fetchOrCreateImageConfig(ModelContainer* container, QObject* parent = nullptr);

// The storage folder of a new profile: the XDG download folder, with a trailing "/".
QString defaultStorageLocation();
// Whether folder names the default storage folder (trailing "/" or not). Only that folder is
// created when missing at save time; a folder the user chose and later removed is reported.
bool isDefaultStorageFolder(const QString& folder);
// The folder files are saved into for a stored storageLocation: itself when it is an absolute
// path, else (empty or relative) the default folder.
QString storageFolderOrDefault(const QString& folder);
// folder + "/" + name with one separator, however many "/" folder ends in ("/" stays root).
QString joinPath(const QString& folder, const QString& name);

// The current local time as "yyyy-MM-dd HH.mm.ss".
QString currentTimestampString();
