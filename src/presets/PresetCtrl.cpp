#include "presets/PresetCtrl.h"

#include "document/ImagePaletteContext.h"
#include "document/Preset.h"
#include "document/PresetManager.h"
#include "platform/Icons.h"
#include "presets/PresetStore.h"
#include "presets/PresetView.h"
#include "shared/InspectorRow.h"
#include "shared/PopoverFrame.h"
#include "shared/WindowPixels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowMargin = 10;
constexpr int kTileSpacing = 20;
} // namespace

void PresetCtrlState::setCurrentRename(const QString& value) {
    if (m_currentRename == value) return;
    m_currentRename = value;
    Q_EMIT currentRenameChanged();
}

void PresetCtrlState::setIsShown(bool value) {
    if (m_isShown == value) return;
    m_isShown = value;
    Q_EMIT isShownChanged();
}

SavePresetTile::SavePresetTile(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(tileWidth, 98 + 6 + 24);
    setCursor(Qt::PointingHandCursor);
    // A Tab stop like the palette's other tiles; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Save current layout"));
}

void SavePresetTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QRectF square((width() - 98) / 2.0, 0, 98, 98);
    QPen dashed(ink, 1, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    const QPointF c = square.center();
    painter.fillRect(QRectF(c.x() - 0.5, c.y() - 25, 1, 50), ink);
    painter.fillRect(QRectF(c.x() - 25, c.y() - 0.5, 50, 1), ink);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, 98 + 6, width(), 24), Qt::AlignCenter,
                     QStringLiteral("Save current layout"));
}

PresetCtrl::PresetCtrl(ImagePaletteContext* ctx, PresetStore* store, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(store) {
    m_state = new PresetCtrlState(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::symbol(QStringLiteral("photo.stack")).pixmap(QSize(20, 16)));
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_button->setFocusPolicy(Qt::StrongFocus);
    connect(m_button, &QToolButton::clicked, this, [this] { m_state->setIsShown(true); });
    layoutInspectorRow(this, icon, inspectorCaption(QStringLiteral("Preset"), this), {m_button});

    m_popover = new PopoverFrame(this);
    m_popover->installEventFilter(this);
    auto* stack = new QVBoxLayout(m_popover);
    m_scroll = new QScrollArea(m_popover);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    useThinScrollBars(m_scroll);
    m_scroll->setWidgetResizable(true);
    // The row is no Tab stop of its own (Space and Return would do nothing there): its tiles
    // are, and the row scrolls to the one Tab reaches.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(m_scroll);
    content->installEventFilter(this);
    m_row = new QHBoxLayout(content);
    m_row->setContentsMargins(kRowMargin, 10, kRowMargin, 10);
    m_row->setSpacing(kTileSpacing);
    content->setFixedHeight(150 + 20);
    m_saveTile = new SavePresetTile(content);
    connect(m_saveTile, &QAbstractButton::clicked, this, &PresetCtrl::saveCurrentLayout);
    m_row->addWidget(m_saveTile);
    m_row->addStretch(1);
    setContentPaintedBeneath(m_scroll, content);
    stack->addWidget(m_scroll);

    connect(m_state, &PresetCtrlState::isShownChanged, this, [this] {
        if (m_state->isShown() && !m_popover->isVisible()) {
            m_popover->popup(m_button);
        } else if (!m_state->isShown() && m_popover->isVisible()) {
            m_popover->hide();
        }
    });

    if (m_ctx)
        connect(m_ctx->presetManager(), &PresetManager::presetChanged, this,
                &PresetCtrl::updateTitle);
    if (m_store)
        connect(m_store, &PresetStore::presetsChanged, this, [this] {
            // A preset deleted in another palette is no longer this palette's preset.
            if (m_ctx && m_ctx->presetManager()->preset() &&
                !m_store->presets().contains(m_ctx->presetManager()->preset()))
                m_ctx->presetManager()->setPreset(nullptr);
            rebuildTiles();
        });
    rebuildTiles();
    updateTitle();
}

PresetCtrl::~PresetCtrl() = default;

int PresetCtrl::scrollWidth(int presetCount) {
    return presetCount <= 5 ? (presetCount + 1) * 130 : 700;
}

int PresetCtrl::rowWidth(int presetCount) {
    return 2 * kRowMargin + SavePresetTile::tileWidth +
           presetCount * (PresetView::tileSize().width() + kTileSpacing);
}

QList<PresetView*> PresetCtrl::tiles() const {
    QList<PresetView*> ordered;
    for (int i = 0; i < m_row->count(); ++i)
        if (auto* tile = qobject_cast<PresetView*>(m_row->itemAt(i)->widget())) ordered << tile;
    return ordered;
}

void PresetCtrl::saveCurrentLayout() {
    if (!m_ctx) return;
    Preset* preset = m_ctx->makePreset();
    if (m_store)
        m_store->insert(preset); // a failed write leaves it listed and selected, unreported
    else
        preset->setParent(this);
    m_ctx->presetManager()->setPreset(preset);
}

void PresetCtrl::updateTitle() {
    disconnect(m_nameWatch);
    Preset* preset = m_ctx ? m_ctx->presetManager()->preset() : nullptr;
    m_button->setText(preset ? preset->name() : QStringLiteral("None"));
    if (preset) m_nameWatch = connect(preset, &Preset::nameChanged, this, &PresetCtrl::updateTitle);
}

void PresetCtrl::rebuildTiles() {
    const QList<Preset*> presets = m_store ? m_store->presets() : QList<Preset*>();
    // Tiles of presets that went away go; the others keep their state (an edit in progress).
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!presets.contains(it.key())) {
            // Later: the tile may be the one whose delete button started this.
            m_row->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < presets.size(); ++i) {
        PresetView* tile = m_tiles.value(presets[i]);
        if (!tile) {
            tile = new PresetView(presets[i], m_ctx, m_state, m_store, m_row->parentWidget());
            m_tiles.insert(presets[i], tile);
        } else {
            m_row->removeWidget(tile);
        }
        m_row->insertWidget(i + 1, tile);
    }
    // Up to five presets the whole row shows, never narrower than its tiles with their rings;
    // from the sixth it scrolls. The width comes from the tiles' sizes, not from the layout,
    // which leaves out a tile added while the popover shows until that tile is shown.
    const int n = int(presets.size());
    const bool scrolls = n > 5;
    m_scroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedWidth(scrolls ? scrollWidth(n) : std::max(scrollWidth(n), rowWidth(n)));
    QWidget* content = m_row->parentWidget();
    m_scroll->setFixedHeight(content->height() +
                             (scrolls ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0));
    if (m_popover->isVisible()) m_popover->adjustSize();
}

bool PresetCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == m_popover || watched == m_row->parentWidget()))
        m_state->setCurrentRename(QString()); // a tap on free space ends any rename
    if (watched == m_popover && event->type() == QEvent::Hide) m_state->setIsShown(false);
    return QWidget::eventFilter(watched, event);
}
