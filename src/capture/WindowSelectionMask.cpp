#include "capture/WindowSelectionMask.h"

#include "app/AppContext.h"
#include "capture/MaskPanel.h"
#include "capture/SelectionContext.h"

#include <QCursor>
#include <QFuture>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Like the platform's rectangle test: the right and bottom edges lie outside.
bool containsPoint(const QRectF& r, QPointF p) {
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() &&
           p.y() < r.y() + r.height();
}
} // namespace

QList<CaptureWindow> matchingWindows(const QList<CaptureWindow>& windows,
                                     const CaptureWindow& window) {
    QList<CaptureWindow> matches;
    for (const CaptureWindow& w : windows)
        if (w.windowID == window.windowID) matches.append(w);
    return matches;
}

WindowSelectionMask::WindowSelectionMask(AppContext* appCtx, SelectionContext* context,
                                         QWidget* parent)
    : QWidget(parent), m_appCtx(appCtx), m_context(context) {
    context->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    connect(context->selection(), &Selection::areaChanged, this, qOverload<>(&QWidget::update));
}

std::optional<CaptureWindow> WindowSelectionMask::windowUnderMouse() const {
    if (!m_context) return {};
    // Window frames and the pointer are both global points with a top-left origin.
    const QPointF p = QCursor::pos();
    const QList<CaptureWindow> windows = m_context->windows();
    QSet<quint32> ids;
    for (const CaptureWindow& w : windows)
        if (containsPoint(w.frame, p)) ids.insert(w.windowID);
    if (ids.isEmpty()) return {};
    for (quint32 id : stackingOrder()) {
        if (!ids.contains(id)) continue;
        for (const CaptureWindow& w : windows)
            if (w.windowID == id) return w;
        return {};
    }
    return {};
}

void WindowSelectionMask::updateHover() {
    if (!m_context) return;
    Selection* selection = m_context->selection();
    if (selection->mode() != Selection::Mode::window ||
        selection->state() != Selection::State::ready)
        return;
    const std::optional<CaptureWindow> w = windowUnderMouse();
    if (!w) {
        selection->setArea(Selection::zeroArea());
        return;
    }
    QScreen* screen = m_context->screen();
    if (!screen) return;
    selection->setArea(w->frame.translated(-QPointF(screen->geometry().topLeft())));
}

void WindowSelectionMask::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_context) return;
    if (const auto backdrop = m_context->backdrop(); backdrop && backdrop->image) {
        QImage image = *backdrop->image;
        image.setDevicePixelRatio(backdrop->scaleFactory);
        painter.drawImage(QPointF(0, 0), image);
    }
    const QRectF area = m_context->selection()->area();
    if (area.width() <= 0 || area.height() <= 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath highlight;
    highlight.addRoundedRect(area, 10, 10);
    painter.fillPath(highlight, QColor(0, 0, 0, 51));
    painter.setPen(QPen(QColor(255, 255, 255, 77), 1));
    painter.drawPath(highlight);
}

void WindowSelectionMask::mouseMoveEvent(QMouseEvent*) {
    updateHover();
}

void WindowSelectionMask::leaveEvent(QEvent*) {
    updateHover();
}

void WindowSelectionMask::showEvent(QShowEvent*) {
    QTimer::singleShot(0, this, &WindowSelectionMask::updateHover);
}

void WindowSelectionMask::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) confirm();
}

void WindowSelectionMask::keyPressEvent(QKeyEvent* event) {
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

void WindowSelectionMask::confirm() {
    if (m_done || !m_context) return;
    m_done = true;
    closeMaskPanel();
    if (m_appCtx) m_appCtx->setIsSelecting(false);
    if (m_context->selection()->mode() != Selection::Mode::window || !m_appCtx) return;
    const std::optional<CaptureWindow> h = windowUnderMouse();
    if (!h) return;
    const QList<CaptureWindow> candidates = matchingWindows(m_context->windows(), *h);
    if (candidates.isEmpty() || !m_context->display()) return;

    // The capture outlives the mask; the context goes with the palette opening or here on a
    // failed capture.
    SelectionContext* context = m_context;
    AppContext* appCtx = m_appCtx;
    context->setParent(appCtx);
    const CaptureWindow window = candidates.first();
    const CaptureDisplay display = *context->display();
    const auto backdrop = context->backdrop();
    QPointer<SelectionContext> guard(context);
    QtConcurrent::run([window, display, backdrop]() -> std::shared_ptr<WindowCaptureResult> {
        try {
            return captureWindowImage(window, display, backdrop);
        } catch (const CaptureError&) {
            return {};
        }
    }).then(appCtx, [appCtx, guard, id = h->windowID](std::shared_ptr<WindowCaptureResult> r) {
        if (!guard) return;
        if (!r) {
            guard->deleteLater();
            return;
        }
        auto results = guard->windowResults();
        results.insert(id, r);
        guard->setWindowResults(results);
        guard->setResult(r);
        openPaletteLater(appCtx, guard);
    });
}

void WindowSelectionMask::cancel() {
    if (m_done) return;
    m_done = true;
    closeMaskPanel();
    if (m_appCtx) m_appCtx->setIsSelecting(false);
}
