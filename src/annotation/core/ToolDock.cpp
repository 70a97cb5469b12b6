/*
 * Builds the dock's row of widgets once in the constructor, in a fixed order, and afterwards keeps
 * them current by repainting rather than rebuilding. Each dock item draws from a closure that asks
 * the dock at paint time whether its tool is current, whether its popover is shown and which
 * colours apply. Its look key summarises those answers. The dock follows the palette's brush and
 * its colour type, the device and its source, and the selected shape's colour. Whenever the brush,
 * device or selection changes, it reconnects to whichever objects are current, and every such
 * change ends in refresh. Popover visibility is driven only by ToolbarState flags, through
 * syncPopover.
 */
#include "annotation/core/ToolDock.h"

#include "annotation/core/AnnotationColor.h"
#include "annotation/core/DockActions.h"
#include "annotation/core/DockGlyphs.h"
#include "annotation/core/DockItem.h"
#include "annotation/core/ToolDockColorPicker.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The layout margins and the fixed height leave this much room on every side of the plate for the
// shadow drawn in paintPlate. Example: a plate height of 60 plus 2 × 6 gives a fixed dock height
// of 72.
constexpr int shadowMargin = 6;
constexpr int plateHeight = 60;

// A 1 by 28 pixel grey bar. WA_StyledBackground is needed for a plain QWidget to paint its
// stylesheet background.
QWidget* divider(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedSize(1, 28);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 90);"));
    return bar;
}

} // namespace

ToolDock::ToolDock(ImagePaletteContext* ctx, DockToolSet tools, ToolbarState* state,
                   DockActions* actions, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(state ? state : new ToolbarState(this)),
      m_tools(std::move(tools)) {
    setObjectName(QStringLiteral("toolDock"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // The horizontal margins are 26 (20 of padding plus the 6 of shadow) and the vertical ones 6,
    // so the items sit inside the drawn plate.
    row->setContentsMargins(20 + shadowMargin, shadowMargin, 20 + shadowMargin, shadowMargin);
    row->setAlignment(Qt::AlignVCenter);
    setFixedHeight(plateHeight + 2 * shadowMargin);

    const auto add = [&](QWidget* item) {
        row->addWidget(item, 0, Qt::AlignVCenter);
        m_items.append(item);
        return item;
    };

    // 1. The select tool.
    const auto selecting = [this] {
        // The select tool counts as current only when there is no brush and no popover is shown,
        // so it is not highlighted while any popover is open.
        return m_ctx && !m_ctx->brushManager()->brush() && !m_state->isAnyPopoverShown();
    };
    auto* select = new DockItem(
        QStringLiteral("selectTool"), {35, 35},
        [selecting](QPainter& p, const QRectF& box) {
            DockGlyphs::clipRounded(p, box, 8);
            if (selecting()) p.fillRect(box, QColor(0, 0, 0, 26));
            DockGlyphs::scaleAbout(p, box, 1.2);
            DockGlyphs::commonCursor(p, box);
        },
        [this] { chooseSelectTool(); }, this);
    // The look key is selecting() as 0 or 1, so it changes exactly when the highlight does.
    select->setLook([selecting] { return QByteArray::number(int(selecting())); });
    add(select)->setToolTip(QStringLiteral("Select"));

    // 2. The tools' glyphs, in the order of the tool set.
    for (const DockTool& tool : m_tools) {
        // Points into m_tools, which is const and never resized after construction, so the
        // closures can hold this pointer for the dock's lifetime.
        const DockTool* t = &tool;
        auto* item = new DockItem(
            tool.glyphName, tool.size,
            [this, t](QPainter& p, const QRectF& box) { t->paint(p, box, glyphLook(*t)); },
            [this, t] { tapTool(*t); }, this);
        item->setLook([this, t] { return glyphLook(*t).key(); });
        QWidget* glyph = add(item);
        glyph->setToolTip(tool.toolTip);
        // Stored by tool name so that buildPopovers can anchor each popover to its glyph.
        m_glyphs.insert(tool.name, glyph);
    }

    // 3. The colour button.
    m_colorPicker = new ToolDockColorPicker(ctx, m_state, this);
    m_colorPicker->setToolTip(QStringLiteral("Colour"));
    add(m_colorPicker);

    // 4. The crop switch, for an image shot in the plain frame only.
    m_cropDivider = add(divider(this));
    auto* crop = new DockItem(
        QStringLiteral("cropButton"), {30, 30},
        [this](QPainter& p, const QRectF& box) { DockGlyphs::cropRotate(p, box, dimColor()); },
        [this] { toggleCropping(); }, this);
    // The crop glyph's look depends only on the dim colour.
    crop->setLook([this] { return QByteArray::number(dimColor().rgba64()); });
    m_cropButton = add(crop);
    m_cropButton->setCursor(Qt::PointingHandCursor);
    m_cropButton->setToolTip(QStringLiteral("Crop"));

    // 5.-7. Save and copy, whose work belongs to the palette's canvas.
    add(divider(this))->setObjectName(QStringLiteral("actionsDivider"));
    // Only the save and copy buttons join the row; the DockActions object itself becomes a hidden
    // child of the dock.
    if (actions) {
        actions->setParent(this);
        actions->hide();
        for (QAbstractButton* button : {actions->saveButton(), actions->copyButton()}) {
            button->setParent(this);
            add(button);
            button->show();
        }
    }

    // The palette's undo and redo keys, wherever the focus is in its window.
    m_undo = new QAction(this);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = new QAction(this);
    m_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction* action : {m_undo, m_redo}) {
        // WindowShortcut makes the keys fire wherever the focus is in the dock's window, not only
        // when the dock has focus.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(m_undo, &QAction::triggered, this, [this] {
        // m_ctx is a QPointer, so once the context is destroyed these shortcuts do nothing.
        if (m_ctx) m_ctx->undoManager()->undo();
    });
    connect(m_redo, &QAction::triggered, this, [this] {
        if (m_ctx) m_ctx->undoManager()->redo();
    });

    // Must run after the glyph loop, because each popover is anchored to the glyph stored in
    // m_glyphs.
    buildPopovers();
    connect(m_state, &ToolbarState::shownChanged, this, [this](const QString& popover) {
        // Only flags of tool popovers are synced here; any other flag name is ignored.
        if (m_popovers.contains(popover)) syncPopover(popover);
    });
    connect(m_state, &ToolbarState::popoversChanged, this, &ToolDock::refresh);
    if (ctx) {
        // A brush or device change rewires watchModels' connections and a selection change rewires
        // watchSelection's. Colour and cropping changes only need a refresh.
        connect(ctx->brushManager(), &BrushManager::brushChanged, this, &ToolDock::watchModels);
        connect(ctx->shapeManager(), &ShapeManager::selectedShapeChanged, this,
                &ToolDock::watchSelection);
        connect(ctx->canvasManager(), &CanvasManager::deviceChanged, this, &ToolDock::watchModels);
        connect(ctx->canvasManager(), &CanvasManager::colorChanged, this, &ToolDock::refresh);
        connect(ctx->canvasManager(), &CanvasManager::isCroppingChanged, this, &ToolDock::refresh);
    }
    // Run once up front to connect to the current brush, device and selection and to set the crop
    // button's first visibility.
    watchModels();
    watchSelection();
}

ToolDock::~ToolDock() = default;

ImagePaletteContext* ToolDock::ctx() const {
    return m_ctx;
}

void ToolDock::buildPopovers() {
    // A tool with variants offers them in a popover under its glyph; choosing one leaves the
    // popover open.
    for (const DockTool& tool : m_tools) {
        // Tools without variants get no popover, so m_popovers holds only tools that have
        // variants.
        if (tool.variants.isEmpty()) continue;
        const DockTool* t = &tool;
        const QString name = tool.name;
        auto* popover =
            new DockPopover(m_glyphs.value(name), [this, name] { m_state->setShown(name, false); });
        popover->setObjectName(name + QStringLiteral("Popover"));
        for (const DockToolVariant& variant : tool.variants) {
            const DockToolVariant* v = &variant;
            auto* option = new DockItem(
                variant.name, variant.size,
                [this, t, v](QPainter& p, const QRectF& box) {
                    // A variant draws with its parent tool's look, but current is tested against
                    // the variant's colour type, so only the chosen variant is highlighted.
                    v->paint(p, box, glyphLook(*t, v->colorType));
                },
                [this, t, v] { chooseNewToolOfColorType(t->name, v->colorType); });
            option->setToolTip(variant.toolTip);
            popover->addItem(option);
        }
        m_popovers.insert(name, popover);
    }
}

const DockTool* ToolDock::tool(const QString& name) const {
    for (const DockTool& tool : m_tools)
        if (tool.name == name) return &tool;
    return nullptr;
}

DockGlyphLook ToolDock::glyphLook(const DockTool& tool,
                                  std::optional<DrawableColorType> variant) const {
    DockGlyphLook look;
    // For a variant, the glyph is current only if the tool matches and the brush's colour type
    // equals the variant's.
    look.current = variant ? isCurrent(tool.name, *variant) : isCurrent(tool.name);
    look.popoverShown = m_state->isShown(tool.name);
    look.dark = isDark();
    look.active = iconColor(true);
    look.dim = dimColor();
    return look;
}

void ToolDock::tapTool(const DockTool& tool) {
    // A glyph with variants only opens their popover; the variant chosen there makes the tool.
    if (tool.variants.isEmpty())
        chooseNewToolOfColorType(tool.name, tool.colorType);
    else
        openPopover(tool.name);
}

QWidget* ToolDock::popover(const QString& popover) const {
    // The colour picker's popover belongs to the picker and is not in m_popovers. An unknown name
    // gives null.
    if (popover == ToolbarState::colorPicker) return m_colorPicker->popover();
    return m_popovers.value(popover);
}

void ToolDock::syncPopover(const QString& which) {
    // Precondition: `which` is a key of m_popovers, since pop is used unchecked; the only caller
    // checks contains first.
    DockPopover* pop = m_popovers.value(which);
    const bool show = m_state->isShown(which);
    // Acts only when the flag and the visibility disagree, so a repeated flag does not present a
    // visible popover again.
    if (show && !pop->isVisible())
        pop->present();
    else if (!show && pop->isVisible())
        pop->hide();
}

void ToolDock::watchModels() {
    // Drops the previous device and brush connections first, so a replaced brush or device no
    // longer triggers refresh and repeated calls do not stack connections.
    for (const auto& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    disconnect(m_brushType);
    if (m_ctx) {
        if (const BrushPtr brush = m_ctx->brushManager()->brush())
            m_brushType = connect(brush->drawableColor(), &DrawableColor::typeChanged, this,
                                  &ToolDock::refresh);
        if (Device* device = m_ctx->canvasManager()->device())
            m_modelConnections << connect(device, &Device::sourceChanged, this, &ToolDock::refresh);
    }
    refresh();
}

void ToolDock::watchSelection() {
    disconnect(m_selectionColor);
    if (m_ctx) {
        // Only the selected shape's colour is watched; with no selection nothing is connected.
        if (const ShapePtr selected = m_ctx->shapeManager()->selectedShape())
            m_selectionColor = connect(selected->drawableColor(), &DrawableColor::colorChanged,
                                       this, &ToolDock::refresh);
    }
    refresh();
}

void ToolDock::refresh() {
    const bool crop = hasCropButton();
    // isVisibleTo(this) judges visibility relative to the dock, so the test holds even while the
    // dock itself is hidden. adjustSize runs only when the crop button's visibility actually
    // changes.
    if (m_cropButton->isVisibleTo(this) != crop || m_cropDivider->isVisibleTo(this) != crop) {
        m_cropButton->setVisible(crop);
        m_cropDivider->setVisible(crop);
        adjustSize();
    }
    for (QWidget* item : std::as_const(m_items))
        item->update();
    for (DockPopover* pop : std::as_const(m_popovers))
        for (QWidget* option : pop->findChildren<DockItem*>())
            option->update();
    update();
}

bool ToolDock::hasCropButton() const {
    if (!m_ctx) return false;
    const Device* device = m_ctx->canvasManager()->device();
    // True only for the plain-frame device (NoDevice) showing an ImageSource. A null device fails
    // the first cast, and && stops before device->source() is reached.
    return qobject_cast<const NoDevice*>(device) &&
           qobject_cast<const ImageSource*>(device->source());
}

bool ToolDock::isCurrent(const QString& name) const {
    const BrushPtr brush = m_ctx ? m_ctx->brushManager()->brush() : nullptr;
    const DockTool* kind = tool(name);
    // False when there is no context, no brush, an unknown name, or a tool without an `is` test.
    return brush && kind && kind->is && kind->is(brush.get());
}

bool ToolDock::isCurrent(const QString& name, DrawableColorType type) const {
    // The second check runs only after isCurrent(name) is true, which guarantees a context and a
    // brush.
    return isCurrent(name) && m_ctx->brushManager()->brush()->drawableColor()->type() == type;
}

bool ToolDock::isDark() const {
    // A lightness below 128 on the 0 to 255 scale counts as dark; for example, a window colour of
    // lightness 40 is dark.
    return palette().color(QPalette::Window).lightness() < 128;
}

QColor ToolDock::dimColor() const {
    // Half transparent: the window text colour in a dark scheme, black otherwise.
    QColor dim = isDark() ? palette().color(QPalette::WindowText) : QColor(Qt::black);
    dim.setAlphaF(0.5);
    return dim;
}

QColor ToolDock::iconColor(bool active) const {
    return active ? currentAnnotationColor(m_ctx) : dimColor();
}

void ToolDock::chooseSelectTool() {
    if (m_ctx) m_ctx->selectBrush(nullptr);
}

void ToolDock::chooseNewToolOfColorType(const QString& name, DrawableColorType type) {
    const DockTool* kind = tool(name);
    if (!m_ctx || !kind || !kind->make) return;
    // Always a new tool object, even for the kind already current.
    if (const BrushPtr brush = kind->make(type)) m_ctx->selectBrush(brush);
}

void ToolDock::openPopover(const QString& popover) {
    m_state->setShown(popover, true);
}

void ToolDock::toggleCropping() {
    if (!m_ctx) return;
    CanvasManager* canvas = m_ctx->canvasManager();
    withAnimation(Springs::crop, [&] { canvas->setIsCropping(!canvas->isCropping()); });
}

void ToolDock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QByteArray look;
    // The look key holds the two palette colours that paintPlate reads, each as its rgba value
    // followed by a space.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
        look += QByteArray::number(palette().color(role).rgba()) + ' ';
    m_plate.paint(p, size(), look, [this](QPainter& painter) { paintPlate(painter); });
}

void ToolDock::paintPlate(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate =
        QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // A soft shadow of radius 4 around the plate.
    for (int i = 4; i >= 1; --i) {
        // Four rings, from 4 pixels out down to 1, each in black at alpha 10 and shifted 1 pixel
        // down, stack so the shadow darkens toward the plate and falls below it. Example: i = 4
        // grows the plate by 4 on every side, moved down 1, with a corner radius of 29.
        QPainterPath ring;
        ring.addRoundedRect(plate.adjusted(-i, -i + 1, i, i + 1), 25 + i, 25 + i);
        p.fillPath(ring, QColor(0, 0, 0, 10));
    }
    QPainterPath body;
    body.addRoundedRect(plate, 25, 25);
    QColor material = palette().color(QPalette::Window);
    // Alpha 215 of 255 leaves the plate slightly see-through over the dock's translucent
    // background.
    material.setAlpha(215);
    p.fillPath(body, material);
    QColor edge = palette().color(QPalette::WindowText);
    // A faint outline in the text colour at 8% opacity.
    edge.setAlphaF(0.08);
    p.setPen(QPen(edge, 1));
    p.drawPath(body);
}
