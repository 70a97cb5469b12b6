#pragma once

#include <QPointer>
#include <QWidget>

class Config;
class ImageConfig;
class QComboBox;
class StorageLocationSetting;

// The page "Image": the storage folder and the format of saved files.
class CanvasSetting : public QWidget {
    Q_OBJECT
public:
    CanvasSetting(Config* config, ImageConfig* imageConfig, QWidget* parent = nullptr);

    StorageLocationSetting* storageLocation() const { return m_storage; }
    QComboBox* formatPicker() const { return m_format; }

private:
    QPointer<ImageConfig> m_imageConfig;
    StorageLocationSetting* m_storage;
    QComboBox* m_format;
};
