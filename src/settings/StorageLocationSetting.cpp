#include "settings/StorageLocationSetting.h"

#include "shared/Config.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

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

PathButton::PathButton(QWidget* parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PathButton::setPath(const QString& path) {
    if (m_path == path && !text().isEmpty()) return;
    m_path = path;
    setToolTip(path);
    updateGeometry();
    updateText();
}

// The button's room around its text, from the style, for a text `textWidth` wide.
static QSize buttonSizeFor(const QPushButton* button, int textWidth) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    const QSize content(textWidth, button->fontMetrics().height());
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, button);
}

int PathButton::pathWidth() const {
    // Whole pixels up: the text's exact advance can be a fraction wider than the rounded one.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_path)));
}

QSize PathButton::sizeHint() const {
    return buttonSizeFor(this, pathWidth() + 2);
}

QSize PathButton::minimumSizeHint() const {
    // Room for a few characters at each end around the ellipsis.
    return buttonSizeFor(this, fontMetrics().horizontalAdvance(QStringLiteral("/abc\u2026abc/")));
}

int PathButton::textRoom() const {
    return width() - (buttonSizeFor(this, 0).width()) - 2;
}

void PathButton::updateText() {
    // Until it is on screen the button has no width of its own to fit. Shortened only when the
    // whole path does not fit: measured the way the button asked for its room, not by the
    // eliding itself, which shortens a path that fits to the pixel.
    const QString shown = !isVisible() || pathWidth() <= textRoom()
                              ? m_path
                              : fontMetrics().elidedText(m_path, Qt::ElideMiddle, textRoom());
    // An ampersand in a folder name is a character, not a keyboard accelerator.
    QPushButton::setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void PathButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    updateText();
}

void PathButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    updateText();
}

void StorageLocationSetting::setFolderChooser(FolderChooser chooser) {
    folderChooser() = chooser ? std::move(chooser) : FolderChooser(chooseWithDialog);
}

StorageLocationSetting::StorageLocationSetting(Config* config, QWidget* parent)
    : QWidget(parent), m_config(config), m_button(new PathButton(this)) {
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
        m_button->setPath(m_config ? m_config->storageLocation() : QString());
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
