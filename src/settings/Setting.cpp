/*
 * Builds the settings window: a bold title over a sidebar list, and beside it a detail layout
 * holding one page at a time. The window's SettingState is the single source of the chosen
 * section; sidebar clicks write it, and its selectionChanged signal makes showSelection rebuild
 * the page and publish its name, which the title label then shows.
 */
#include "settings/Setting.h"

#include "platform/Icons.h"
#include "settings/CanvasSetting.h"
#include "settings/CaptureSetting.h"
#include "settings/General.h"
#include "settings/Keymap.h"
#include "shared/Config.h"
#include "shared/FocusRing.h"
#include "shared/Logo.h"
#include "shared/Panels.h"
#include "shared/WindowPixels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace {
struct SidebarRow {
    SettingSection section;
    const char* title;
    const char* symbol; // null: the "Logo" image
    QColor tint;
};

// The 12-point logo centred in a frame of the sidebar's icon size: a smaller icon would pull
// its row's label out of line with the others.
QIcon framedLogo(QSize frame, qreal dpr) {
    // Worked case: a 16 by 16 frame at factor 2 is a 32 by 32 pixmap, and the 12-point logo is
    // drawn at (2, 2) in points, leaving equal margins on each side.
    QPixmap framed(frame * dpr);
    framed.setDevicePixelRatio(dpr);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.drawPixmap(QPointF((frame.width() - 12) / 2.0, (frame.height() - 12) / 2.0),
                       Logo::pixmap(12, dpr));
    return QIcon(framed);
}

// Rows must stay in SettingSection's order: showSelection and the selection handler index the list
// widget by int(section), so a reordered row would show one page under another's entry.
const QList<SidebarRow>& sidebarRows() {
    static const QList<SidebarRow> rows = {
        {SettingSection::general, "General", "gearshape.fill", QColor()},
        {SettingSection::capture, "Capture", "camera.on.rectangle.fill", QColor(0x00, 0xc7, 0xbe)},
        {SettingSection::canvas, "Image", "paintpalette.fill", QColor(0x32, 0xad, 0xe6)},
        {SettingSection::keymap, "Keymap", "command.square.fill", QColor()},
        {SettingSection::about, "About", nullptr, QColor()},
    };
    return rows;
}
} // namespace

Setting::Setting(Config* config, ImageConfig* imageConfig, AppServices services, QWidget* parent,
                 GlobalShortcuts* shortcuts)
    : QWidget(parent), m_config(config), m_imageConfig(imageConfig),
      m_services(std::move(services)), m_shortcuts(shortcuts), m_state(new SettingState(this)),
      m_sidebar(new QListWidget(this)), m_title(new QLabel(this)) {
    setWindowIdentifier(this, QString::fromLatin1(windowIdentifier));
    setWindowTitle(QStringLiteral("Tessarin Settings"));
    // Where 600 points end on a half pixel, or between the window manager's size steps, the
    // painters would stop short of the last column the X window has.
    setPaintedFixedWidth(this, contentWidth);
    showKeyboardFocus(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    m_title->setContentsMargins(15, 15, 0, 0);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    m_title->setFont(titleFont);
    m_title->setTextFormat(Qt::PlainText);
    side->addWidget(m_title);
    m_sidebar->setFixedWidth(170);
    m_sidebar->setIconSize(QSize(16, 16));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const SidebarRow& row : sidebarRows()) {
        auto* item = new QListWidgetItem(QString::fromLatin1(row.title), m_sidebar);
        item->setIcon(row.symbol ? Icons::symbol(QString::fromLatin1(row.symbol), row.tint)
                                 : framedLogo(m_sidebar->iconSize(), devicePixelRatioF()));
        item->setData(Qt::UserRole, int(row.section));
    }
    side->addWidget(m_sidebar);
    layout->addLayout(side);

    m_detail = new QVBoxLayout;
    m_detail->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(m_detail, 1);

    // The selection can never become empty: clicking empty space re-selects the page.
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_sidebar->selectedItems();
        if (selected.isEmpty()) {
            // Re-selecting fires this handler again with one item selected; setSelection then sees
            // the same section and returns without a signal.
            m_sidebar->item(int(m_state->selection()))->setSelected(true);
            return;
        }
        m_state->setSelection(SettingSection(selected.first()->data(Qt::UserRole).toInt()));
    });
    connect(m_state, &SettingState::selectionChanged, this, &Setting::showSelection);
    connect(m_state, &SettingState::selectionNameChanged, this,
            [this] { m_title->setText(m_state->selectionName()); });
    // Called directly because the state starts on General without emitting, so no signal would
    // build the first page.
    showSelection();
}

// Clears all three flags, a found update included, whereas General's own showEvent keeps a found
// update; each opening of the window therefore starts from the check button.
void Setting::showEvent(QShowEvent* event) {
    // Each showing forgets the last manual update check.
    m_state->resetUpdateCheck();
    QWidget::showEvent(event);
}

void Setting::showSelection() {
    const SettingSection section = m_state->selection();
    QListWidgetItem* item = m_sidebar->item(int(section));
    if (!item->isSelected()) item->setSelected(true);
    m_sidebar->setCurrentItem(item);

    // The previous page leaves the layout at once and is destroyed later by the event loop; a new
    // page object is built on every switch, so pages keep nothing between visits beyond what
    // Config or SettingState hold.
    if (m_page) {
        m_detail->removeWidget(m_page);
        m_page->deleteLater();
    }
    QString name;
    switch (section) {
    case SettingSection::general:
        m_page = new General(m_config, m_state, m_services, this);
        name = QStringLiteral("General");
        break;
    case SettingSection::capture:
        m_page = new CaptureSetting(m_config, this);
        name = QStringLiteral("Capture");
        break;
    case SettingSection::canvas:
        m_page = new CanvasSetting(m_config, m_imageConfig, this);
        name = QStringLiteral("Image");
        break;
    case SettingSection::keymap:
        m_page = new Keymap(this, m_shortcuts);
        name = QStringLiteral("Keymap");
        break;
    case SettingSection::about:
        // The About page is the application's own; a window without one shows an empty page.
        m_page = m_services.aboutPage ? m_services.aboutPage(this) : new QWidget(this);
        break;
    }
    m_detail->addWidget(m_page);
    // For About the name stays empty, so the title goes blank; an unchanged name emits nothing.
    m_state->setSelectionName(name);
    // The window is resized to the new page's size hint, since pages differ in height.
    adjustSize();
}
