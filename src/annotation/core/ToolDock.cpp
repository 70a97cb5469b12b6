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

namespace {

constexpr int shadowMargin = 6;
constexpr int plateHeight = 60;

QColor highlight() {
    return QColor(128, 128, 128, 51); // the secondary colour at 0.2
}

void scaleAbout(QPainter& p, const QRectF& box, qreal factor) {
    p.translate(box.center());
    p.scale(factor, factor);
    p.translate(-box.center());
}

void clipRounded(QPainter& p, const QRectF& box, qreal radius) {
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip, Qt::IntersectClip);
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 28);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 90);"));
    return line;
}

} // namespace

ToolDock::ToolDock(ImagePaletteContext* ctx, DockToolSet tools, ToolbarState* state,
                   DockActions* actions, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(state ? state : new ToolbarState(this)),
      m_tools(std::move(tools)) {
    setObjectName(QStringLiteral("toolDock"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20 + shadowMargin, shadowMargin, 20 + shadowMargin, shadowMargin);
    row->setAlignment(Qt::AlignVCenter);
    setFixedHeight(plateHeight + 2 * shadowMargin);

    const auto add = [&](QWidget* item) {
        row->addWidget(item, 0, Qt::AlignVCenter);
        m_items.append(item);
        return item;
    };

    // 1. The select tool.
    add(new DockItem(
        QStringLiteral("selectTool"), {35, 35},
        [this](QPainter& p, const QRectF& box) {
            clipRounded(p, box, 8);
            if (m_ctx && !m_ctx->brushManager()->brush() && !m_state->isAnyPopoverShown())
                p.fillRect(box, QColor(0, 0, 0, 26));
            scaleAbout(p, box, 1.2);
            DockGlyphs::commonCursor(p, box);
        },
        [this] { chooseSelectTool(); }, this));

    // 2. The tool glyphs.
    m_rectGlyph = add(new DockItem(
        QStringLiteral("rectGlyph"), {32, 32},
        [this](QPainter& p, const QRectF& box) {
            const bool active = isCurrent(DockTool::rect) || m_state->showRectPopover();
            clipRounded(p, box, 10);
            if (m_state->showRectPopover()) scaleAbout(p, box, 1.1);
            if (active) p.fillRect(box, highlight());
            QPainterPath shape;
            shape.addRoundedRect(box.adjusted(4, 4, -4, -4), 8, 8);
            p.fillPath(shape, iconColor(active));
        },
        [this] { openPopover(ToolbarState::Popover::rect); }, this));
    m_circleGlyph = add(new DockItem(
        QStringLiteral("circleGlyph"), {35, 35},
        [this](QPainter& p, const QRectF& box) {
            const bool current = isCurrent(DockTool::circle);
            QPainterPath clip;
            clip.addEllipse(box);
            p.setClipPath(clip);
            if (m_state->showCirclePopover() || current) p.fillRect(box, highlight());
            if (m_state->showCirclePopover()) scaleAbout(p, box, 1.1);
            p.setPen(Qt::NoPen);
            p.setBrush(iconColor(current));
            p.drawEllipse(box.adjusted(5, 5, -5, -5));
        },
        [this] { openPopover(ToolbarState::Popover::circle); }, this));
    add(new DockItem(
        QStringLiteral("lineGlyph"), {31, 31},
        [this](QPainter& p, const QRectF& box) {
            const bool active = isCurrent(DockTool::line);
            if (active) scaleAbout(p, box, 1.1);
            clipRounded(p, box, 8);
            if (active) p.fillRect(box, highlight());
            p.setPen(QPen(iconColor(active), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            p.drawLine(QPointF(1 + 6, 1 + 6), QPointF(1 + 24, 1 + 24));
        },
        [this] { chooseNewTool(DockTool::line); }, this));
    add(new DockItem(
        QStringLiteral("arrowGlyph"), {33, 33},
        [this](QPainter& p, const QRectF& box) {
            const bool active = isCurrent(DockTool::arrow);
            if (active) scaleAbout(p, box, 1.1);
            p.translate(box.center());
            p.rotate(-90);
            p.translate(-box.center());
            clipRounded(p, box, 8);
            if (active) p.fillRect(box, highlight());
            DockGlyphs::diagonalArrow(p, box.adjusted(5, 5, -5, -5), iconColor(active));
        },
        [this] { chooseNewTool(DockTool::arrow); }, this));
    add(new DockItem(
        QStringLiteral("blurGlyph"), {30, 30},
        [this](QPainter& p, const QRectF& box) {
            const bool active = isCurrent(DockTool::blur);
            if (active) scaleAbout(p, box, 1.1);
            clipRounded(p, box, 10);
            if (active) p.fillRect(box, highlight());
            DockGlyphs::blurGrid(p, box.adjusted(3, 3, -3, -3),
                                 palette().color(QPalette::Window).lightness() < 128);
        },
        [this] { chooseNewToolOfColorType(DockTool::blur, DrawableColorType::stroke); }, this));

    // 3. The text tool.
    add(new DockItem(
        QStringLiteral("textTool"), {36, 36},
        [this](QPainter& p, const QRectF& box) {
            const bool active = isCurrent(DockTool::text);
            clipRounded(p, box, 8);
            if (active) scaleAbout(p, box, 1.1);
            if (active) p.fillRect(box, highlight());
            DockGlyphs::textCursor(p, box.adjusted(7, 7, -7, -7), iconColor(active));
        },
        [this] { chooseTextTool(); }, this));

    // 4. The colour button.
    m_colorPicker = new ToolDockColorPicker(ctx, m_state, this);
    add(m_colorPicker);

    // 5. The crop switch, for an image shot in the plain frame only.
    m_cropDivider = add(divider(this));
    m_cropButton = add(new DockItem(
        QStringLiteral("cropButton"), {30, 30},
        [this](QPainter& p, const QRectF& box) { DockGlyphs::cropRotate(p, box, dimColor()); },
        [this] { toggleCropping(); }, this));
    m_cropButton->setCursor(Qt::PointingHandCursor);

    // 6.-8. Save and copy, whose work belongs to the palette's canvas.
    add(divider(this))->setObjectName(QStringLiteral("actionsDivider"));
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
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(m_undo, &QAction::triggered, this, [this] {
        if (m_ctx) m_ctx->undoManager()->undo();
    });
    connect(m_redo, &QAction::triggered, this, [this] {
        if (m_ctx) m_ctx->undoManager()->redo();
    });

    buildPopovers();
    nameTools();
    connect(m_state, &ToolbarState::popoversChanged, this, &ToolDock::refresh);
    connect(m_state, &ToolbarState::showRectPopoverChanged, this,
            [this] { syncPopover(ToolbarState::Popover::rect); });
    connect(m_state, &ToolbarState::showCirclePopoverChanged, this,
            [this] { syncPopover(ToolbarState::Popover::circle); });
    if (ctx) {
        connect(ctx->brushManager(), &BrushManager::brushChanged, this, &ToolDock::watchModels);
        connect(ctx->shapeManager(), &ShapeManager::selectedShapeChanged, this,
                &ToolDock::watchSelection);
        connect(ctx->canvasManager(), &CanvasManager::deviceChanged, this, &ToolDock::watchModels);
        connect(ctx->canvasManager(), &CanvasManager::colorChanged, this, &ToolDock::refresh);
        connect(ctx->canvasManager(), &CanvasManager::isCroppingChanged, this, &ToolDock::refresh);
    }
    watchModels();
    watchSelection();
}

ToolDock::~ToolDock() = default;

ImagePaletteContext* ToolDock::ctx() const {
    return m_ctx;
}

void ToolDock::buildPopovers() {
    const auto option = [this](const QString& name, QSize size, bool circle, bool fill,
                               DockTool tool, DrawableColorType type) {
        return new DockItem(
            name, size,
            [this, circle, fill, tool, type](QPainter& p, const QRectF& box) {
                const bool lit = isCurrent(tool, type);
                if (circle) {
                    QPainterPath clip;
                    clip.addEllipse(box);
                    p.setClipPath(clip);
                } else {
                    clipRounded(p, box, 10);
                }
                if (lit) {
                    scaleAbout(p, box, 1.1);
                    p.fillRect(box, highlight());
                }
                const QRectF body = box.adjusted(5, 5, -5, -5);
                QPainterPath shape;
                if (circle)
                    shape.addEllipse(fill ? body : body.adjusted(1, 1, -1, -1));
                else
                    shape.addRoundedRect(fill ? body : body.adjusted(1, 1, -1, -1), 8, 8);
                if (fill) {
                    p.fillPath(shape, iconColor(lit));
                } else {
                    p.setPen(QPen(iconColor(lit), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                    p.drawPath(shape);
                }
            },
            [this, tool, type] { chooseNewToolOfColorType(tool, type); });
    };
    auto* rect = new DockPopover(m_rectGlyph, [this] { m_state->setShowRectPopover(false); });
    rect->setObjectName(QStringLiteral("rectPopover"));
    rect->addItem(option(QStringLiteral("rectStroke"), {34, 34}, false, false, DockTool::rect,
                         DrawableColorType::stroke));
    rect->addItem(option(QStringLiteral("rectFill"), {36, 36}, false, true, DockTool::rect,
                         DrawableColorType::fill));
    m_rectPopover = rect;
    auto* circle = new DockPopover(m_circleGlyph, [this] { m_state->setShowCirclePopover(false); });
    circle->setObjectName(QStringLiteral("circlePopover"));
    circle->addItem(option(QStringLiteral("circleStroke"), {38, 38}, true, false, DockTool::circle,
                           DrawableColorType::stroke));
    circle->addItem(option(QStringLiteral("circleFill"), {40, 40}, true, true, DockTool::circle,
                           DrawableColorType::fill));
    m_circlePopover = circle;
}

void ToolDock::nameTools() {
    // What the pointer shows over each glyph: its tool in a word, as a person says it.
    static const QList<std::pair<const char*, const char*>> names{
        {"selectTool", "Select"},
        {"rectGlyph", "Rectangle"},
        {"rectStroke", "Rectangle"},
        {"rectFill", "Filled rectangle"},
        {"circleGlyph", "Ellipse"},
        {"circleStroke", "Ellipse"},
        {"circleFill", "Filled ellipse"},
        {"lineGlyph", "Line"},
        {"arrowGlyph", "Arrow"},
        {"blurGlyph", "Blur"},
        {"textTool", "Text"},
        {"cropButton", "Crop"},
        {"colorButton", "Colour"},
    };
    for (QWidget* root : {static_cast<QWidget*>(this), m_rectPopover, m_circlePopover}) {
        if (!root) continue;
        for (const auto& [object, name] : names)
            if (auto* item = root->findChild<QWidget*>(QLatin1String(object)))
                item->setToolTip(QString::fromLatin1(name));
    }
}

QWidget* ToolDock::popover(ToolbarState::Popover popover) const {
    switch (popover) {
    case ToolbarState::Popover::rect:
        return m_rectPopover;
    case ToolbarState::Popover::circle:
        return m_circlePopover;
    case ToolbarState::Popover::colorPicker:
        return m_colorPicker->popover();
    }
    return nullptr;
}

void ToolDock::syncPopover(ToolbarState::Popover which) {
    auto* pop = static_cast<DockPopover*>(popover(which));
    const bool show = m_state->isShown(which);
    if (show && !pop->isVisible())
        pop->present();
    else if (!show && pop->isVisible())
        pop->hide();
}

void ToolDock::watchModels() {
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
        if (const ShapePtr selected = m_ctx->shapeManager()->selectedShape())
            m_selectionColor = connect(selected->drawableColor(), &DrawableColor::colorChanged,
                                       this, &ToolDock::refresh);
    }
    refresh();
}

void ToolDock::refresh() {
    const bool crop = hasCropButton();
    if (m_cropButton->isVisibleTo(this) != crop || m_cropDivider->isVisibleTo(this) != crop) {
        m_cropButton->setVisible(crop);
        m_cropDivider->setVisible(crop);
        adjustSize();
    }
    for (QWidget* item : std::as_const(m_items))
        item->update();
    for (QWidget* pop : {m_rectPopover, m_circlePopover})
        for (QWidget* option : pop->findChildren<DockItem*>())
            option->update();
    update();
}

bool ToolDock::hasCropButton() const {
    if (!m_ctx) return false;
    const Device* device = m_ctx->canvasManager()->device();
    return qobject_cast<const NoDevice*>(device) &&
           qobject_cast<const ImageSource*>(device->source());
}

bool ToolDock::isCurrent(DockTool tool) const {
    const BrushPtr brush = m_ctx ? m_ctx->brushManager()->brush() : nullptr;
    const DockToolKind& kind = m_tools[size_t(tool)];
    return brush && kind.is && kind.is(brush.get());
}

bool ToolDock::isCurrent(DockTool tool, DrawableColorType type) const {
    return isCurrent(tool) && m_ctx->brushManager()->brush()->drawableColor()->type() == type;
}

QColor ToolDock::dimColor() const {
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    QColor dim = dark ? palette().color(QPalette::WindowText) : QColor(Qt::black);
    dim.setAlphaF(0.5);
    return dim;
}

QColor ToolDock::iconColor(bool active) const {
    return active ? currentAnnotationColor(m_ctx) : dimColor();
}

void ToolDock::chooseSelectTool() {
    if (m_ctx) m_ctx->selectBrush(nullptr);
}

void ToolDock::chooseNewTool(DockTool tool) {
    chooseNewToolOfColorType(tool, DrawableColorType::fill);
}

void ToolDock::chooseNewToolOfColorType(DockTool tool, DrawableColorType type) {
    const DockToolKind& kind = m_tools[size_t(tool)];
    if (!m_ctx || !kind.make) return;
    // Always a new tool object, even for the kind already current.
    if (const BrushPtr brush = kind.make(type)) m_ctx->selectBrush(brush);
}

void ToolDock::chooseTextTool() {
    chooseNewToolOfColorType(DockTool::text, DrawableColorType::fill);
}

void ToolDock::openPopover(ToolbarState::Popover popover) {
    m_state->setShown(popover, true);
}

void ToolDock::toggleCropping() {
    if (!m_ctx) return;
    CanvasManager* canvas = m_ctx->canvasManager();
    withAnimation(Springs::crop, [&] { canvas->setIsCropping(!canvas->isCropping()); });
}

void ToolDock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plate =
        QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // A soft shadow of radius 4 around the plate.
    for (int i = 4; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(plate.adjusted(-i, -i + 1, i, i + 1), 25 + i, 25 + i);
        p.fillPath(ring, QColor(0, 0, 0, 10));
    }
    QPainterPath body;
    body.addRoundedRect(plate, 25, 25);
    QColor material = palette().color(QPalette::Window);
    material.setAlpha(215);
    p.fillPath(body, material);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.08);
    p.setPen(QPen(edge, 1));
    p.drawPath(body);
}
