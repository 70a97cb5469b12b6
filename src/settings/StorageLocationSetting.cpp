#include "settings/StorageLocationSetting.h"

#include "app/Config.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
QString chooseWithDialog(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

StorageLocationSetting::FolderChooser& folderChooser() {
    static StorageLocationSetting::FolderChooser chooser = chooseWithDialog;
    return chooser;
}
} // namespace

void StorageLocationSetting::setFolderChooser(FolderChooser chooser) {
    folderChooser() = chooser ? std::move(chooser) : FolderChooser(chooseWithDialog);
}

StorageLocationSetting::StorageLocationSetting(Config* config, QWidget* parent)
    : QWidget(parent), m_config(config), m_button(new QPushButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Storage Location"), this));
    layout->addStretch();
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    QFont footnote = m_button->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    m_button->setFont(footnote);
    layout->addWidget(m_button);

    const auto show = [this] {
        m_button->setText(m_config ? m_config->storageLocation() : QString());
    };
    show();
    if (m_config) connect(m_config, &Config::storageLocationChanged, this, show);
    connect(m_button, &QPushButton::clicked, this, &StorageLocationSetting::chooseFolder);
}

void StorageLocationSetting::chooseFolder() {
    const QString path = folderChooser()(this);
    if (path.isEmpty() || !m_config) return;
    // A plain file-system path, exactly as chosen (no URL form, no percent escapes).
    m_config->setStorageLocation(path);
}
