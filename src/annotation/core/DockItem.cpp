#include "annotation/core/DockItem.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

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
    : PopoverFrame(anchor), m_anchor(anchor), m_onDismissed(std::move(onDismissed)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setAlignment(Qt::AlignVCenter);
}

void DockPopover::addItem(QWidget* item) {
    layout()->addWidget(item);
}

void DockPopover::setSpacing(int spacing) {
    layout()->setSpacing(spacing);
}

void DockPopover::present() {
    popup(m_anchor);
}

void DockPopover::hideEvent(QHideEvent* event) {
    PopoverFrame::hideEvent(event);
    if (m_onDismissed) m_onDismissed();
}
