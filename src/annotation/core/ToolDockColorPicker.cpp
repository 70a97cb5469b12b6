/*
 * The dock's colour button and its swatches. A press only sets the colour flag in ToolbarState.
 * The state's shownChanged signal then drives syncPopover, which presents or hides the popover to
 * match, and the closure handed to the popover clears the flag again. The flag is thus the one
 * record of whether the popover is open. Each swatch applies its colour through
 * applyAnnotationColor and leaves the popover as it is.
 */
#include "annotation/core/ToolDockColorPicker.h"

#include "shared/NamedColors.h"

#include "annotation/core/AnnotationColor.h"
#include "annotation/core/DockGlyphs.h"
#include "annotation/core/DockItem.h"
#include "document/ImagePaletteContext.h"
#include "shared/ChangeAnimation.h"

#include <QPainter>
#include <QPainterPath>

ToolDockColorPicker::ToolDockColorPicker(ImagePaletteContext* ctx, ToolbarState* state,
                                         QWidget* parent)
    : QAbstractButton(parent), m_ctx(ctx), m_state(state) {
    setObjectName(QStringLiteral("colorButton"));
    setAccessibleName(tr("Colour"));
    setFixedSize(23, 23);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &ToolDockColorPicker::openColorPopover);
    // The closure clears the colour flag; m_state is a QPointer, so it is checked in case the
    // state has been destroyed.
    m_popover = new DockPopover(this, [this] {
        if (m_state) m_state->setShowColorPickerPopover(false);
    });
    m_popover->setObjectName(QStringLiteral("colorPopover"));
    m_popover->setSpacing(12);
    const QList<QColor>& swatches = annotationSwatches();
    // Swatches are built once, in the order annotationSwatches gives, and named swatch0, swatch1
    // and so on by that index.
    for (int i = 0; i < swatches.size(); ++i) {
        auto* swatch = new ToolbarColorPickButton(ctx, swatches.at(i), m_popover);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        m_popover->addItem(swatch);
    }
    if (state)
        connect(state, &ToolbarState::shownChanged, this, [this](const QString& popover) {
            if (popover == ToolbarState::colorPicker) syncPopover();
        });
}

QWidget* ToolDockColorPicker::popover() const {
    return m_popover;
}

void ToolDockColorPicker::openColorPopover() {
    if (m_state) m_state->setShowColorPickerPopover(true);
}

void ToolDockColorPicker::syncPopover() {
    const bool show = m_state && m_state->showColorPickerPopover();
    // Acting only when flag and visibility disagree keeps a repeated signal from presenting an
    // already open popover again.
    if (show && !m_popover->isVisible())
        m_popover->present();
    else if (!show && m_popover->isVisible())
        m_popover->hide();
}

void ToolDockColorPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = currentAnnotationColor(m_ctx);
    QColor material = palette().color(QPalette::Window);
    material.setAlpha(200);
    // The key joins both colours' 64-bit RGBA values, so it differs whenever the annotation colour
    // or the window colour changes.
    const QByteArray look = QByteArray::number(colour.rgba64()) + ' ' +
                            QByteArray::number(material.rgba64());
    m_kept.paint(p, size(), look, [&](QPainter& kept) {
        const QRectF box(rect());
        DockGlyphs::rainbowDisc(kept, box);
        // A 16-point disc centred in the 23-point button: with its centre at 11.5, it spans 3.5 to
        // 19.5 on each axis.
        const QRectF inner(box.center() - QPointF(8, 8), QSizeF(16, 16));
        kept.setPen(Qt::NoPen);
        kept.setBrush(colour);
        kept.drawEllipse(inner);
        // The ring of material over the disc's outer 3 points.
        kept.setBrush(Qt::NoBrush);
        kept.setPen(QPen(material, 3));
        // The 3-point pen runs on a circle of radius 6.5, so it covers radii 5 to 8 of the
        // radius-8 colour disc.
        kept.drawEllipse(inner.adjusted(1.5, 1.5, -1.5, -1.5));
    });
}

ToolbarColorPickButton::ToolbarColorPickButton(ImagePaletteContext* ctx, const QColor& color,
                                               QWidget* parent)
    : QAbstractButton(parent), m_ctx(ctx), m_color(color) {
    setFixedSize(24, 24);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &ToolbarColorPickButton::pick);
    setAccessibleName(NamedColors::nameOf(color));
    setToolTip(accessibleName());
}

void ToolbarColorPickButton::pick() {
    withAnimation(Springs::shape, [&] { applyAnnotationColor(m_ctx, m_color); });
}

void ToolbarColorPickButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(1, 1, 22, 22);
    // A thin dark halo so white and light swatches stand out from the popover.
    p.setPen(QPen(QColor(0, 0, 0, 84), 1));
    p.setBrush(m_color);
    // Grown by half a point to 23 across, the disc's 1-point halo reaches from 0 to 24, the
    // button's full width.
    p.drawEllipse(disc.adjusted(-0.5, -0.5, 0.5, 0.5));
}
