/*
 * Builds a dock button that paints through a stored callback, either straight onto the widget or
 * through a KeptPaint keyed by a look value. Also builds a popover that lays its items out in a
 * padded horizontal row and reports each time it is hidden.
 */
#include "annotation/core/DockItem.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

DockItem::DockItem(const QString& name, QSize size, Paint paint, std::function<void()> action,
                   QWidget* parent)
    : QAbstractButton(parent), m_paint(std::move(paint)) {
    setObjectName(name);
    setAccessibleName(name);
    setFixedSize(size);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // The action is copied into the lambda and runs on every clicked signal; with no action, a
    // click does nothing.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void DockItem::paintEvent(QPaintEvent*) {
    if (!m_paint) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_look) {
        m_paint(p, QRectF(rect()));
        return;
    }
    // The callback reads rect() when it runs, so a kept picture is drawn at the item's current
    // size.
    m_kept.paint(p, size(), m_look(), [this](QPainter& kept) { m_paint(kept, QRectF(rect())); });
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
    // Runs on every hide, whatever caused it, after the base class has handled the event.
    if (m_onDismissed) m_onDismissed();
}
