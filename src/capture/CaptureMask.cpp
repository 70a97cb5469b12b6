/*
 * The base widget of the capture masks. It adopts the context, paints its ground before the
 * subclass's mask, and turns Return, Enter, Esc and a left double click into confirm or cancel.
 * endCapture lets the capture end once only, closing the panel and leaving the selecting state
 * before a confirm's own step runs.
 */
#include "capture/CaptureMask.h"

#include "capture/SelectionContext.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CaptureMask::CaptureMask(CaptureHost* host, SelectionContext* context, QColor ground,
                         QWidget* parent)
    : QWidget(parent), m_host(host), m_context(context), m_ground(ground) {
    // As the mask's child, the context is deleted with it.
    context->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
}

bool CaptureMask::endCapture() {
    // Later confirms and cancels find m_done set and do nothing.
    if (m_done) return false;
    m_done = true;
    // Once the host's owner is gone this is null, but the capture still counts as ended.
    if (CaptureHost* h = host()) {
        h->closeMask();
        h->setIsSelecting(false);
    }
    return true;
}

void CaptureMask::confirm() {
    // Without a context, a confirm does nothing and leaves the capture open.
    if (!m_context || !endCapture()) return;
    confirmed();
}

void CaptureMask::cancel() {
    endCapture();
}

void CaptureMask::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode writes the ground's alpha as it is instead of blending it, so a clear ground
    // makes the pixels transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), m_ground);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_context) paintMask(painter);
}

void CaptureMask::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) confirm();
}

void CaptureMask::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return;
    case Qt::Key_Escape:
        cancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
