/*
 * Builds the image settings page: the storage-location widget and a format picker whose items
 * carry each format's enum value as data. The picker is kept in step with ImageConfig in both
 * directions.
 */
#include "settings/CanvasSetting.h"

#include "settings/StorageLocationSetting.h"
#include "shared/Config.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

CanvasSetting::CanvasSetting(Config* config, ImageConfig* imageConfig, QWidget* parent)
    : QWidget(parent), m_imageConfig(imageConfig), m_storage(new StorageLocationSetting(config)),
      m_format(new QComboBox) {
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->addRow(m_storage);
    for (const ImageStorageFormat format : ImageCodecs::formats)
        m_format->addItem(extension(format), int(format));
    form->addRow(QStringLiteral("Save as..."), m_format);
    outer->addWidget(group);
    outer->addStretch();

    if (!m_imageConfig) return;
    const auto show = [this] {
        // findData gives -1 for a format not in the list, which leaves the picker with no
        // selection.
        m_format->setCurrentIndex(m_format->findData(int(m_imageConfig->formatOnStorage())));
    };
    show();
    connect(m_imageConfig, &ImageConfig::formatOnStorageChanged, this, show);
    // activated fires only on a user's choice, not on setCurrentIndex, so show() never writes back
    // to the config.
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        if (m_imageConfig)
            m_imageConfig->setFormatOnStorage(
                ImageStorageFormat(m_format->itemData(index).toInt()));
    });
}
