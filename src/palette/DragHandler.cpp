/*
 * A grip widget that lets the user drag its palette window. Entering or leaving it makes the
 * window movable by its background, unless the palette is pinned. It then moves to the hovered
 * look. A left press moves to the pressed look and records where in the window frame the press
 * landed, so each move places the window itself. `setFlags` drives every look change through a
 * spring animation from the current look to the target one. `paintEvent` draws the interpolated
 * look as a capsule holding three small squares.
 */
#include "palette/DragHandler.h"

#include "document/ImagePaletteContext.h"
#include "palette/PaletteSymbols.h"
#include "platform/Spring.h"
#include "shared/Panels.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DragHandler::DragHandler(ImagePaletteContext* ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_look(lookFor(true, true)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ClosedHandCursor);
    // Fixed at the largest look, so animating the look only repaints and never changes the layout.
    setFixedSize(sizeHint());
}

DragHandler::Look DragHandler::lookFor(bool isNotHovering, bool isNotDragging) {
    Look look;
    // Dragging wins over hovering: hovered and pressed gives spacing 3, padding 3, scale 0.8, but
    // opacity 1.0. Neither flag keeps the struct defaults of 5, 5 and 1.0.
    if (!isNotDragging) {
        look.spacing = 3;
        look.padding = 3;
        look.scale = 0.8;
    } else if (!isNotHovering) {
        look.spacing = 8;
        look.padding = 12;
        look.scale = 1.1;
    }
    // Fill, material and opacity follow the hover alone, also while pressed.
    look.opacity = isNotHovering ? 0.2 : 1.0;
    return look;
}

QSize DragHandler::sizeHint() const {
    // Room for the largest look: hovered, 3 x 8 + 2 x 8 + 2 x 12 by 8 + 2 x 12, scaled 1.1.
    return {72, 36};
}

MyPanel* DragHandler::paletteWindow() const {
    if (!m_ctx) return nullptr;
    return qobject_cast<MyPanel*>(findWindowByIdentifier(m_ctx->windowID()));
}

void DragHandler::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hover(true);
}

void DragHandler::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hover(false);
}

void DragHandler::hover(bool entered) {
    // A pinned palette keeps the movability pinning gave it.
    if (m_ctx && !m_ctx->isPinned()) {
        if (MyPanel* window = paletteWindow()) window->setMovableByBackground(entered);
    }
    setFlags(!entered, m_isNotDragging);
}

void DragHandler::setFlags(bool isNotHovering, bool isNotDragging) {
    // Unchanged flags return here, so a repeated enter or leave does not restart the animation.
    if (isNotHovering == m_isNotHovering && isNotDragging == m_isNotDragging) return;
    m_isNotHovering = isNotHovering;
    m_isNotDragging = isNotDragging;
    // Starting from the look as painted, possibly mid-animation, lets a retarget continue smoothly
    // instead of jumping.
    const Look from = m_look;
    const Look to = lookFor(isNotHovering, isNotDragging);
    animateSpring(this, "look", 0, 1, Spring::standard(), [this, from, to](double x) {
        // Each field is interpolated linearly by the spring's progress: for example, spacing going
        // from 5 to 8 is 6.5 at x = 0.5.
        m_look = {from.spacing + (to.spacing - from.spacing) * x,
                  from.padding + (to.padding - from.padding) * x,
                  from.scale + (to.scale - from.scale) * x,
                  from.opacity + (to.opacity - from.opacity) * x};
        update();
    });
}

void DragHandler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The pressed look shows even when the window cannot be moved.
    setFlags(m_isNotHovering, false);
    MyPanel* window = paletteWindow();
    // Whether this press moves the window is decided once, at press time.
    m_moving = window && window->isMovableByBackground();
    if (m_moving)
        m_grabOffset = event->globalPosition().toPoint() - window->frameGeometry().topLeft();
    event->accept();
}

void DragHandler::mouseMoveEvent(QMouseEvent* event) {
    // Moving the window ourselves keeps the release coming back here, so the pressed look
    // always ends (a window-manager move would swallow it).
    if (m_moving && (event->buttons() & Qt::LeftButton)) {
        if (MyPanel* window = paletteWindow())
            window->move(event->globalPosition().toPoint() - m_grabOffset);
    }
    event->accept();
}

void DragHandler::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_moving = false;
        setFlags(m_isNotHovering, true);
    }
    event->accept();
}

void DragHandler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_look.opacity);
    // At rest: 24 + 2 × 5 = 34 wide, so the plate is 44 by 18.
    const double squares = 3 * 8 + 2 * m_look.spacing;
    const QSizeF plate(squares + 2 * m_look.padding, 8 + 2 * m_look.padding);
    // Translating to the centre before scaling makes the grip shrink or grow about its middle.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_look.scale, m_look.scale);
    const QRectF plateRect(-plate.width() / 2, -plate.height() / 2, plate.width(), plate.height());
    QPainterPath capsule;
    // A radius of half the height rounds the ends into a capsule.
    capsule.addRoundedRect(plateRect, plate.height() / 2, plate.height() / 2);
    const QColor window = palette().color(QPalette::Window);
    p.fillPath(capsule, PaletteSymbols::material(window, m_isNotHovering ? 120 : 230));
    QColor ink = palette().color(QPalette::WindowText);
    ink.setAlphaF(m_isNotHovering ? 0.3 : 0.55); // tertiary at rest, secondary when hovered
    for (int k = 0; k < 3; ++k) {
        QPainterPath square;
        // The left edge of square k is −squares/2 + k(8 + spacing). At rest, square 2 spans 9 to
        // 17.
        square.addRoundedRect(QRectF(-squares / 2 + k * (8 + m_look.spacing), -4, 8, 8), 3, 3);
        p.fillPath(square, ink);
    }
}
