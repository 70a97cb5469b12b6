#include "capture/WindowSelectionMask.h"

#include "capture/SelectionContext.h"
#include "shared/WindowPixels.h"

#include <QCursor>
#include <QFuture>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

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

WindowSelectionMask::WindowSelectionMask(CaptureHost* host, SelectionContext* context,
                                         QWidget* parent)
    : CaptureMask(host, context, Qt::transparent, parent) {
    setMouseTracking(true);
    connect(context->selection(), &Selection::areaChanged, this, qOverload<>(&QWidget::update));
}

std::optional<CaptureWindow> WindowSelectionMask::windowUnderMouse() const {
    if (!context()) return {};
    // Window frames and the pointer are both global points with a top-left origin.
    const QPointF p = QCursor::pos();
    const QList<CaptureWindow> windows = context()->windows();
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
    if (!context()) return;
    Selection* selection = context()->selection();
    if (selection->mode() != Selection::Mode::window ||
        selection->state() != Selection::State::ready)
        return;
    const std::optional<CaptureWindow> w = windowUnderMouse();
    if (!w) {
        m_highlightPixels = QRect();
        selection->setArea(Selection::zeroArea());
        return;
    }
    QScreen* screen = context()->screen();
    if (!screen) return;
    // The mask's window lies on its display's X pixels, so the frame's own pixels place the
    // highlight on the frame exactly, where its size in points, rounded at the factor the mask
    // is painted with, could miss a row or column of it.
    const std::optional<CaptureDisplay> display = context()->display();
    m_highlightPixels =
        display ? w->nativeFrame.translated(-display->nativeGeometry.topLeft()) : QRect();
    selection->setArea(w->frame.translated(-QPointF(screen->geometry().topLeft())));
    update();
}

void WindowSelectionMask::paintMask(QPainter& painter) {
    const double factor = painter.device()->devicePixelRatioF();
    painter.save();
    if (const auto backdrop = context()->backdrop(); backdrop && backdrop->image) {
        // The frozen display lands on the window's X pixels one for one.
        painter.save();
        drawInWindowPixels(painter);
        painter.drawImage(QPoint(0, 0), *backdrop->image);
        painter.restore();
    }
    const QRectF area = context()->selection()->area();
    if (area.width() <= 0 || area.height() <= 0) {
        painter.restore();
        return;
    }
    QRectF frame = area;
    double radius = 10;
    double pen = 1;
    if (!m_highlightPixels.isEmpty()) {
        drawInWindowPixels(painter);
        frame = m_highlightPixels;
        radius *= factor;
        pen = std::max(1.0, std::round(factor));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath highlight;
    highlight.addRoundedRect(frame, radius, radius);
    painter.fillPath(highlight, QColor(0, 0, 0, 51));
    // The rim lies inside the frame, which is all the highlight covers.
    const double inset = pen / 2;
    QPainterPath rim;
    rim.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset,
                       radius - inset);
    painter.setPen(QPen(QColor(255, 255, 255, 77), pen));
    painter.drawPath(rim);
    painter.restore();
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

void WindowSelectionMask::confirmed() {
    SelectionContext* context = this->context();
    CaptureHost* host = this->host();
    if (context->selection()->mode() != Selection::Mode::window || !host) return;
    const std::optional<CaptureWindow> h = windowUnderMouse();
    if (!h) return;
    const QList<CaptureWindow> candidates = matchingWindows(context->windows(), *h);
    if (candidates.isEmpty() || !context->display()) return;

    // The capture outlives the mask; the context goes with the palette opening or here on a
    // failed capture.
    QObject* owner = host->captureOwner();
    context->setParent(owner);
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
    }).then(owner, [host, guard, id = h->windowID](std::shared_ptr<WindowCaptureResult> r) {
        if (!guard) return;
        if (!r) {
            guard->deleteLater();
            return;
        }
        auto results = guard->windowResults();
        results.insert(id, r);
        guard->setWindowResults(results);
        guard->setResult(r);
        host->deliverCapture(guard);
    });
}
