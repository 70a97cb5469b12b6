#include "annotation/core/DockItem.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

DockItem::DockItem(const QString& name, QSize size, Paint paint, std::function<void()> action,
                   QWidget* parent)
    : QWidget(parent), m_paint(std::move(paint)), m_action(std::move(action)) {
    setObjectName(name);
    setAccessibleName(name);
    setFixedSize(size);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void DockItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_paint) m_paint(p, QRectF(rect()));
}

void DockItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void DockItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool pressed = std::exchange(m_pressed, false);
    if (event->button() != Qt::LeftButton || !pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (rect().contains(event->position().toPoint()) && m_action) {
        const auto action = m_action;
        action();
    }
}

DockPopover::DockPopover(QWidget* anchor, std::function<void()> onDismissed)
    : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_anchor(anchor), m_onDismissed(std::move(onDismissed)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    // Room for the arrow on the top edge, then the usual padding around the row.
    row->setContentsMargins(12, 12 + 8, 12, 12);
    row->setAlignment(Qt::AlignVCenter);
}

void DockPopover::addItem(QWidget* item) {
    layout()->addWidget(item);
}

void DockPopover::setSpacing(int spacing) {
    layout()->setSpacing(spacing);
}

void DockPopover::present() {
    adjustSize();
    const QPoint below =
        m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2 - width() / 2, m_anchor->height() + 2));
    move(below);
    show();
}

void DockPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (m_onDismissed) m_onDismissed();
}

void DockPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(1, 8, -1, -1);
    QPainterPath plate;
    plate.addRoundedRect(body, 10, 10);
    // The arrow on the top edge, pointing at the anchor.
    const qreal cx = width() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(cx - 9, body.top() + 0.5);
    arrow.lineTo(cx, 0.5);
    arrow.lineTo(cx + 9, body.top() + 0.5);
    arrow.closeSubpath();
    plate = plate.united(arrow);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlpha(248);
    p.fillPath(plate, fill);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15);
    p.setPen(QPen(edge, 1));
    p.drawPath(plate);
}
