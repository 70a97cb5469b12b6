#include "shared/PopoverFrame.h"

#include "platform/ScreenCapture.h"
#include "shared/FocusRing.h"
#include "shared/WindowPixels.h"
#include "shared/WindowPlacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace {
constexpr int arrowHalfWidth = 9;
constexpr int gap = 2; // between the anchor and the arrow's tip
} // namespace

PopoverFrame::PopoverFrame(QWidget* parent, Side preferred)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_preferred(preferred), m_side(preferred), m_shaped(!compositorRunning()) {
    setFrameShape(QFrame::NoFrame);
    if (!m_shaped) makeSeeThroughWindow(this);
    keepWhollyPainted(this);
    updateMargins();
}

void PopoverFrame::popup(const QWidget* anchor) {
    if (!anchor) return;
    const bool fromKeyboard = showsFocusRing(anchor);
    popup(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
    m_anchorWidget = anchor;
    if (fromKeyboard) focusNextInLayoutOrder(this, true);
}

bool PopoverFrame::focusNextPrevChild(bool next) {
    return focusNextInLayoutOrder(this, next);
}

void PopoverFrame::popup(const QRect& anchor) {
    m_anchorWidget = nullptr;
    m_anchorRect = anchor;
    adjustSize();
    place();
    show();
}

void PopoverFrame::place() {
    // The anchor widget may have moved with its window since the popover opened.
    const QRect anchor =
        m_anchorWidget && m_anchorWidget->isVisible()
            ? QRect(m_anchorWidget->mapToGlobal(QPoint(0, 0)), m_anchorWidget->size())
            : m_anchorRect;
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.center(), size());
    const QPoint inPoints = placement(anchor, size(), area, m_preferred, &m_side, &m_arrowX);
    // Kept within the screen's pixels too: an edge on the screen's last point may end a pixel
    // past it. The arrow keeps pointing where it did.
    const QPoint topLeft =
        screen ? placeWithin(nativeRect(QRect(inPoints, size()), pixelArea(screen)).topLeft(),
                             size(), QMargins(), pixelArea(screen))
               : inPoints;
    if (m_arrowX >= 0) m_arrowX += inPoints.x() - topLeft.x();
    updateMargins();
    move(topLeft);
    updateMask();
    update();
}

QPoint PopoverFrame::placement(const QRect& anchor, QSize size, const QRect& screen, Side preferred,
                               Side* side, int* arrowX) {
    const int w = size.width();
    const int h = size.height();
    const int roomBelow = screen.bottom() - anchor.bottom() - gap;
    const int roomAbove = anchor.top() - screen.top() - gap;
    const bool fitsBelow = roomBelow >= h;
    const bool fitsAbove = roomAbove >= h;
    Side chosen = preferred;
    if (preferred == Side::below && !fitsBelow && fitsAbove) chosen = Side::above;
    if (preferred == Side::above && !fitsAbove && fitsBelow) chosen = Side::below;
    if (!fitsBelow && !fitsAbove) chosen = roomBelow >= roomAbove ? Side::below : Side::above;
    int y = chosen == Side::below ? anchor.bottom() + 1 + gap : anchor.top() - gap - h;
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - h));
    int x = anchor.center().x() - w / 2;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - w));
    if (side) *side = chosen;
    if (arrowX) {
        const int low = radius + arrowHalfWidth;
        *arrowX = std::clamp(anchor.center().x() - x, low, std::max(low, w - low));
    }
    return {x, y};
}

QPainterPath PopoverFrame::platePath() const {
    const bool below = m_side == Side::below;
    const QRectF body =
        QRectF(rect()).adjusted(0.5, below ? arrowHeight : 0.5, -0.5, below ? -0.5 : -arrowHeight);
    QPainterPath plate;
    plate.addRoundedRect(body, radius, radius);
    const double cx = m_arrowX < 0 ? width() / 2.0 : m_arrowX;
    const double base = below ? body.top() + 1 : body.bottom() - 1;
    const double tip = below ? 0.5 : height() - 0.5;
    QPainterPath arrow;
    arrow.moveTo(cx - arrowHalfWidth, base);
    arrow.lineTo(cx, tip);
    arrow.lineTo(cx + arrowHalfWidth, base);
    arrow.closeSubpath();
    return plate.united(arrow);
}

void PopoverFrame::updateMargins() {
    const bool below = m_side == Side::below;
    setContentsMargins(0, below ? arrowHeight : 0, 0, below ? 0 : arrowHeight);
}

void PopoverFrame::updateMask() {
    if (!m_shaped) {
        clearMask();
        return;
    }
    // An X shape mask: without a compositor only these pixels of the window are shown.
    setMask(QRegion(platePath().toFillPolygon().toPolygon(), Qt::WindingFill));
}

void PopoverFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Also while it is being shown, before it counts as visible: the size keeper may make it a
    // point larger then, after popup() placed it, and it must not reach past the screen by that.
    if (m_anchorRect.isValid())
        place();
    else
        updateMask();
}

void PopoverFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath plate = platePath();
    QColor fill = palette().color(QPalette::Window);
    if (m_shaped) {
        // The mask cuts the shape: the whole window is plate, without soft (dark) edges.
        p.fillRect(rect(), fill);
    } else {
        fill.setAlpha(248);
        p.fillPath(plate, fill);
    }
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15f);
    p.setPen(QPen(edge, 1));
    p.drawPath(plate);
}
