/*
 * Draws and drives one tile of the preset row. The constructor wires the tile to its preset, the
 * palette's preset manager, the canvas, the background and the current device, and each of these
 * ends in refresh(). refresh() shows the label or the edit field, shows Update while the tile is
 * dirty, and repaints. Renames go through the shared PresetCtrlState: moving the rename target
 * notifies every tile, and each one writes its pending text to its preset, so moving the edit to
 * another tile commits the previous one. paintEvent renders the miniature off-screen at the device
 * pixel ratio, then clips it into the card.
 */
#include "presets/PresetView.h"

#include "backgrounds/BackgroundImages.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Preset.h"
#include "document/PresetManager.h"
#include "platform/GaussianBlur.h"
#include "platform/Icons.h"
#include "presets/PresetCtrl.h"
#include "presets/PresetStore.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

// A catalogue preview for the preset's background id gives its colours. Without one, a picture
// name is looked up by that id. An id found in neither leaves both empty, and nothing is painted
// behind the miniature.
PresetThumbnailBackground PresetThumbnailBackground::of(const ImagePaletteContext* ctx,
                                                        const Preset* preset) {
    PresetThumbnailBackground result;
    // Without padding the canvas shows no background, and neither does its miniature.
    if (!ctx || !preset || preset->padding() == 0) return result;
    if (const auto preview =
            ctx->canvasManager()->backgroundManager()->preview(preset->backgroundId())) {
        result.colors = preview->colors;
        return result;
    }
    result.imageName = BackgroundManager::imageNames().value(preset->backgroundId());
    return result;
}

namespace {
constexpr int margin = 6; // room for the selection ring around the card
// The gap between card and name, and the height of the name line. With margin and side these give
// the 112 by 144 tile of tileSize().
constexpr int spacing = 8;
constexpr int nameHeight = 24;

// A soft drop shadow of a shape: black at 0.6, blurred by `radius`, 10 points down.
void paintShadow(QPainter& painter, const QPainterPath& shape, double radius) {
    // The layer spans the shape plus three radii each way plus the 10-point drop. With radius 10
    // it grows by 30 on each side and 40 at the bottom. It is drawn at twice the size and blurred
    // by 10 layer pixels, which is half the radius at that scale.
    if (radius <= 0) return;
    const QRectF area =
        shape.boundingRect().adjusted(-3 * radius, -3 * radius, 3 * radius, 3 * radius + 10);
    const double scale = 2;
    QImage layer((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft() + QPointF(0, 10));
        p.fillPath(shape, QColor(0, 0, 0, 153));
    }
    layer = GaussianBlur::blur(layer, radius / 2 * scale, GaussianBlur::Edges::transparent);
    painter.drawImage(area, layer);
}
} // namespace

PresetView::PresetView(Preset* preset, ImagePaletteContext* ctx, PresetCtrlState* state,
                       PresetStore* store, QWidget* parent)
    : QAbstractButton(parent), m_preset(preset), m_ctx(ctx), m_state(state), m_store(store),
      m_tempName(preset ? preset->name() : QString()) {
    setFixedSize(tileSize());
    setMouseTracking(true);
    // Tab focus only: a mouse click selects without taking focus, while Space or Return act on a
    // tile reached by Tab.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &PresetView::selectPreset);

    m_update = new QPushButton(QStringLiteral("Update"), this);
    m_update->setFocusPolicy(Qt::NoFocus);
    m_update->setFlat(true);
    m_update->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(window); border-radius: 6px; padding: 3px 8px; }"));
    m_update->adjustSize();
    // Centred on the card: for a button 60 wide, x is 6 + (100 - 60) / 2 = 26.
    m_update->move(margin + (side - m_update->width()) / 2,
                   margin + (side - m_update->height()) / 2);
    m_update->hide();
    connect(m_update, &QPushButton::clicked, this, &PresetView::updatePreset);

    m_delete = new QToolButton(this);
    m_delete->setIcon(Icons::symbol(QStringLiteral("xmark")));
    m_delete->setIconSize(QSize(5, 5));
    m_delete->setFixedSize(15, 15);
    m_delete->setFocusPolicy(Qt::NoFocus);
    m_delete->setStyleSheet(QStringLiteral(
        "QToolButton { background: palette(midlight); border: none; border-radius: 7px; }"));
    m_delete->move(margin + 3, margin + 19);
    auto* fade = new QGraphicsOpacityEffect(m_delete);
    fade->setOpacity(0);
    m_delete->setGraphicsEffect(fade);
    connect(m_delete, &QToolButton::clicked, this, &PresetView::deletePreset);

    // The label and the edit field share this rect, (6, 114, 100, 24), below the card; refresh()
    // keeps exactly one of them visible.
    const QRect nameRect(margin, margin + side + spacing, side, nameHeight);
    m_label = new QLabel(this);
    m_label->setGeometry(nameRect);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_label->installEventFilter(this);
    m_field = new QLineEdit(this);
    m_field->setGeometry(nameRect);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setPlaceholderText(QStringLiteral("name"));
    m_field->installEventFilter(this);
    m_field->hide();
    // textEdited fires only when the user types, so setTempName's own setText does not loop back
    // here.
    connect(m_field, &QLineEdit::textEdited, this, &PresetView::setTempName);
    connect(m_field, &QLineEdit::returnPressed, this, &PresetView::commitRename);

    if (m_preset) {
        // Every layout property of the preset changes the miniature; the name has its own handler
        // below.
        for (auto signal :
             {&Preset::paddingChanged, &Preset::radiusChanged, &Preset::shadowRadiusChanged,
              &Preset::backgroundIdChanged, &Preset::insetChanged, &Preset::insetRadiusChanged,
              &Preset::aspectRatioChanged})
            connect(m_preset, signal, this, &PresetView::refresh);
        connect(m_preset, &Preset::nameChanged, this, [this] {
            // Outside an edit the field mirrors the stored name, so a rename made in another
            // palette is not written back over by this tile's stale text.
            if (!isRenaming()) m_tempName = m_preset->name();
            refresh();
        });
    }
    // All tiles of one popover share this state, so each of them hears when the rename target
    // moves.
    if (m_state)
        connect(m_state, &PresetCtrlState::currentRenameChanged, this,
                &PresetView::renameTargetChanged);
    if (m_ctx) {
        PresetManager* presets = m_ctx->presetManager();
        // Seeded here so that currentPresetChanged can tell a real switch from a signal that
        // repeats the same preset.
        m_currentId = presets->preset() ? presets->preset()->id() : QString();
        connect(presets, &PresetManager::presetChanged, this, &PresetView::currentPresetChanged);
        CanvasManager* canvas = m_ctx->canvasManager();
        for (auto signal : {&CanvasManager::paddingChanged, &CanvasManager::aspectRatioChanged})
            connect(canvas, signal, this, &PresetView::refresh);
        connect(canvas->backgroundManager(), &BackgroundManager::backgroundViewChanged, this,
                &PresetView::refresh);
        // A new device brings new signals to follow, so watchCanvas reconnects on each change.
        connect(canvas, &CanvasManager::deviceChanged, this, &PresetView::watchCanvas);
        watchCanvas();
    }
    refresh();
}

void PresetView::watchCanvas() {
    // The last device's connections go first, so a replaced device no longer refreshes the tile
    // and connections do not pile up.
    for (const auto& c : m_deviceWatch)
        disconnect(c);
    m_deviceWatch.clear();
    if (Device* device = m_ctx ? m_ctx->device() : nullptr)
        for (auto signal : {&Device::insetChanged, &Device::insetRadiusChanged,
                            &Device::topLeadingRadiusChanged, &Device::shadowRadiusChanged})
            m_deviceWatch << connect(device, signal, this, &PresetView::refresh);
    refresh();
}

void PresetView::setTempName(const QString& value) {
    m_tempName = value;
    // Skipped when the text is equal, as it is while typing, so setText does not move the cursor
    // to the end in mid-edit.
    if (m_field->text() != value) m_field->setText(value);
}

void PresetView::setHovering(bool value) {
    if (m_isHovering == value) return;
    m_isHovering = value;
    static_cast<QGraphicsOpacityEffect*>(m_delete->graphicsEffect())->setOpacity(value ? 1 : 0);
}

bool PresetView::isCurrent() const {
    if (!m_ctx || !m_preset) return false;
    const Preset* current = m_ctx->presetManager()->preset();
    // Matched by id, not by object, so another object carrying the same id also counts as current.
    return current && current->id() == m_preset->id();
}

bool PresetView::isDirty() const {
    // Only the current tile can be dirty; comparing the preset with the canvas is left to the
    // context.
    return isCurrent() && m_ctx->presetDiffersFromCanvas();
}

bool PresetView::isRenaming() const {
    return m_state && m_preset && m_state->currentRename() == m_preset->id();
}

void PresetView::selectPreset() {
    // Clicking the current tile does nothing. Otherwise the preset is made current first and then
    // applied.
    if (!m_ctx || !m_preset || isCurrent()) return;
    m_ctx->presetManager()->setPreset(m_preset);
    m_ctx->applyPreset(m_preset);
}

void PresetView::updatePreset() {
    if (m_ctx) m_ctx->updateCurrentPreset();
}

void PresetView::deletePreset() {
    if (!m_preset) return;
    // Both values are taken before the removal, whose presetsChanged listeners run during it;
    // after it, only these locals are read.
    const bool wasCurrent = isCurrent();
    const QPointer<ImagePaletteContext> ctx = m_ctx;
    if (m_store)
        m_store->remove(m_preset);
    else
        Preset::remove(m_preset);
    // A deleted preset does not stay selected in the palette where it was current.
    if (wasCurrent && ctx) ctx->presetManager()->setPreset(nullptr);
}

void PresetView::beginRename() {
    if (!m_state || !m_preset) return;
    // Setting the target notifies every tile. For example, while tile A is being edited to "Foo",
    // a click on B's name makes A write "Foo" into its preset and hide its field, and B shows its
    // field with its name selected.
    if (m_state->currentRename() != m_preset->id()) m_state->setCurrentRename(m_preset->id());
}

void PresetView::commitRename() {
    if (!m_preset) return;
    // Written here, and written again unchanged by renameTargetChanged once the target clears.
    m_preset->setName(m_tempName);
    if (m_state) m_state->setCurrentRename(QString());
}

void PresetView::cancelRename() {
    if (!m_preset) return;
    // The stored name goes back into m_tempName first, so the write that renameTargetChanged makes
    // when the target clears leaves the name as it was.
    setTempName(m_preset->name());
    if (m_state) m_state->setCurrentRename(QString());
}

void PresetView::renameTargetChanged() {
    // Outside an edit m_tempName equals the stored name, so this write changes only the tile whose
    // edit has just ended.
    if (m_preset) m_preset->setName(m_tempName);
    refresh();
    if (isRenaming()) {
        // The field is filled before it takes focus, so selectAll picks the whole current name,
        // ready to type over.
        m_field->setText(m_tempName);
        m_field->setFocus();
        m_field->selectAll();
    }
}

void PresetView::currentPresetChanged() {
    const Preset* current = m_ctx ? m_ctx->presetManager()->preset() : nullptr;
    const QString id = current ? current->id() : QString();
    // Same preset as before: only the dirty state or the ring may have changed.
    if (id == m_currentId) {
        refresh();
        return;
    }
    m_currentId = id;
    // When the palette switches presets, any text typed so far is written into this tile's preset.
    if (m_preset) m_preset->setName(m_tempName);
    refresh();
}

void PresetView::refresh() {
    // Cached for paintEvent, which blurs the miniature while this flag is set.
    m_dirty = isDirty();
    m_update->setVisible(m_dirty);
    const bool renaming = isRenaming();
    m_field->setVisible(renaming);
    m_label->setVisible(!renaming);
    if (m_preset) {
        m_label->setText(m_preset->name());
        setAccessibleName(m_preset->name());
    }
    update();
}

QSize PresetView::tileSize() {
    // With side 100, margin 6, spacing 8 and name height 24, the tile is 112 wide and 6 + 100 + 8
    // + 24 + 6 = 144 high.
    return {side + 2 * margin, margin + side + spacing + nameHeight + margin};
}

QRectF PresetView::thumbnailRect() const {
    return QRectF(margin, margin, side, side);
}

void PresetView::paintEvent(QPaintEvent*) {
    if (!m_preset) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double dpr = devicePixelRatioF();

    // Rendered off-screen in device pixels, so the whole miniature can be blurred as one image
    // while dirty.
    QImage thumb(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    {
        QPainter p(&thumb);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(dpr, dpr);
        const QRectF area(0, 0, side, side);
        const PresetThumbnailBackground background = PresetThumbnailBackground::of(m_ctx, m_preset);
        if (!background.imageName.isEmpty()) {
            BackgroundImages::paintStretched(p, area, background.imageName);
        } else if (background.colors.size() == 1) {
            p.fillRect(area, background.colors.front());
        } else if (background.colors.size() > 1) {
            QLinearGradient gradient(area.topLeft(), area.bottomRight());
            // Stops are spread evenly along the diagonal: three colours sit at 0, 0.5 and 1.
            for (qsizetype k = 0; k < background.colors.size(); ++k)
                gradient.setColorAt(double(k) / double(background.colors.size() - 1),
                                    background.colors[k]);
            p.fillRect(area, gradient);
        }
        // A 50-point card centred in the 100-point square, with its corner radius and shadow taken
        // from the preset.
        const QRectF mini(25, 25, 50, 50);
        QPainterPath shape;
        shape.addRoundedRect(mini, m_preset->radius(), m_preset->radius());
        paintShadow(p, shape, m_preset->shadowRadius());
        p.fillPath(shape, palette().color(QPalette::Window));
        // The glyph sits 10 points in from each edge of the card, a 30-point square.
        Icons::symbol(QStringLiteral("photo.on.rectangle.angled"))
            .paint(&p, mini.adjusted(10, 10, -10, -10).toRect());
    }
    // Blurred after background and card are painted, so the whole miniature softens while the
    // canvas differs from this preset.
    if (m_dirty) thumb = GaussianBlur::blur(thumb, 7.5 * dpr, GaussianBlur::Edges::transparent);
    // Marks the pixels as device pixels, so drawImage maps the image onto the 100-point rect
    // without scaling it twice.
    thumb.setDevicePixelRatio(dpr);

    QPainterPath clip;
    clip.addRoundedRect(thumbnailRect(), 8, 8);
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(thumbnailRect(), thumb);
    painter.restore();

    if (isCurrent()) {
        // Stroked inside a 110-point frame centred on the thumbnail.
        const QRectF ring = thumbnailRect().adjusted(-5, -5, 5, 5).adjusted(1.5, 1.5, -1.5, -1.5);
        QPen pen(QColor(0, 122, 255), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, 10.5, 10.5);
    }
}

void PresetView::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void PresetView::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// A tile hidden with its popover, or moved along the row as presets come and go, gets no
// leave event: it asks where the pointer is instead of keeping its delete button.
void PresetView::hideEvent(QHideEvent* event) {
    setHovering(false);
    QAbstractButton::hideEvent(event);
}

void PresetView::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // The pointer may already rest where the tile appears.
    setHovering(rect().contains(mapFromGlobal(QCursor::pos())));
}

void PresetView::moveEvent(QMoveEvent* event) {
    QAbstractButton::moveEvent(event);
    if (isVisible()) setHovering(rect().contains(mapFromGlobal(QCursor::pos())));
}

// A click selects on the miniature only; the name below it starts a rename instead.
bool PresetView::hitButton(const QPoint& pos) const {
    return thumbnailRect().contains(pos);
}

bool PresetView::eventFilter(QObject* watched, QEvent* event) {
    // A release on the name starts a rename and is consumed here.
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease) {
        beginRename();
        return true;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelRename();
        return true;
    }
    return QAbstractButton::eventFilter(watched, event);
}
