/*
 * Keeps a palette window's behaviour bits as a dynamic property and pins or unpins the window.
 * Pinning raises the window, makes it float (through MyPanel, or the stay-on-top flag for other
 * widgets), sets both palette bits and then marks the context pinned. Unpinning lowers the window
 * again and clears only those two bits. PinButton calls togglePin with its own window and listens
 * to the context's isPinnedChanged. Hover and pin changes both go through refresh, which springs
 * the drawn opacity and scale from their current values to new targets.
 */
#include "palette/PinButton.h"

#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "palette/PaletteSymbols.h"
#include "platform/Spring.h"
#include "platform/WindowBehavior.h"
#include "shared/ChangeAnimation.h"
#include "shared/Panels.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The window property that holds the bits; a window that was never given any reads as 0.
const char* const kBehaviorProperty = "tessarinCollectionBehavior";
}

int collectionBehavior(const QWidget* window) {
    return window ? window->property(kBehaviorProperty).toInt() : 0;
}

void setCollectionBehavior(QWidget* window, int behavior) {
    if (!window) return;
    window->setProperty(kBehaviorProperty, behavior);
    // Told every time: a level change may have given the window a new native handle.
    WindowBehavior::setOnAllWorkspaces(window, behavior & CollectionBehavior::canJoinAllSpaces);
}

// On a visible widget, setWindowFlag hides it, so the window is shown again only when it was
// visible before.
static void setLevelAndMovability(QWidget* window, bool floating) {
    if (auto* panel = qobject_cast<MyPanel*>(window)) {
        panel->setFloating(floating);
        panel->setMovableByBackground(floating);
    } else {
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        if (visible) window->show();
    }
}

void unpinWindow(QWidget* window) {
    if (!window) return;
    presentWindow(window);
    setLevelAndMovability(window, false);
    // These are two separate calls, and each one reads the bits back, so any other bits survive.
    setCollectionBehavior(window,
                          collectionBehavior(window) & ~CollectionBehavior::canJoinAllSpaces);
    setCollectionBehavior(window,
                          collectionBehavior(window) & ~CollectionBehavior::fullScreenAuxiliary);
}

void togglePin(ImagePaletteContext* ctx, QWidget* window) {
    if (!ctx || !window) return;
    if (ctx->isPinned()) {
        unpinWindow(window);
        UnanimatedChange plain;
        ctx->setIsPinned(false);
        return;
    }
    presentWindow(window);
    setLevelAndMovability(window, true);
    setCollectionBehavior(window, CollectionBehavior::palette);
    ctx->setIsPinned(true);
    // Only pinning clears the selection, inside a canvas spring; the unpin branch returns before
    // this point, so the selection stays.
    withAnimation(Springs::canvas, [&] { ctx->shapeManager()->setSelectedShape(nullptr); });
}

PinButton::PinButton(ImagePaletteContext* ctx, QWidget* parent)
    : QAbstractButton(parent), m_ctx(ctx) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Pin"));
    connect(this, &QAbstractButton::clicked, this, [this] { togglePin(m_ctx, window()); });
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    if (ctx) connect(ctx, &ImagePaletteContext::isPinnedChanged, this, &PinButton::refresh);
    // The button starts at its target with no animation: 1.0 when the palette is already pinned,
    // 0.2 otherwise.
    m_opacity = targetOpacity();
}

double PinButton::targetOpacity() const {
    const bool pinned = m_ctx && m_ctx->isPinned();
    // The button is fully opaque while pinned or hovered, and faint only when it is unpinned and
    // the pointer is away.
    return pinned || !m_isNotHovering ? 1.0 : 0.2;
}

void PinButton::refresh() {
    // The animation starts from the values shown now, so a refresh in mid-animation goes on
    // without a jump; x runs from 0 to 1, so going from 0.2 to 1.0 gives 0.6 at x = 0.5.
    const double fromOpacity = m_opacity;
    const double fromScale = m_scale;
    const double toOpacity = targetOpacity();
    const double toScale = m_isNotHovering ? 1.0 : 1.1;
    animateSpring(this, "look", 0, 1, Spring::standard(), [=, this](double x) {
        m_opacity = fromOpacity + (toOpacity - fromOpacity) * x;
        m_scale = fromScale + (toScale - fromScale) * x;
        update();
    });
}

void PinButton::setHovering(bool hovering) {
    // When the hover state is unchanged, nothing animates.
    if (m_isNotHovering == !hovering) return;
    m_isNotHovering = !hovering;
    refresh();
}

void PinButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void PinButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // The origin moves to the centre, so the 1.1 hover scale grows the symbol about the middle of
    // the button.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    QPainterPath circle;
    circle.addEllipse(QRectF(-9, -9, 18, 18));
    const QColor window = palette().color(QPalette::Window);
    p.fillPath(circle, PaletteSymbols::material(window, m_isNotHovering ? 120 : 230));
    // The ink is strong while pinned or hovered, matching targetOpacity's rule.
    const bool primary = (m_ctx && m_ctx->isPinned()) || !m_isNotHovering;
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(primary ? 0.9 : 0.3);
    QPainterPath square;
    square.addRoundedRect(QRectF(-4, -4, 8, 8), 3, 3);
    p.fillPath(square, ink);
}
