#include "capture/AreaSelection.h"

#include "annotation/core/FrameOperator.h"
#include "capture/SelectionContext.h"

#include <cmath>

QPointF handleCentre(AreaHandle handle, const QRectF& a) {
    const qreal minX = a.x(), minY = a.y(), maxX = a.x() + a.width(), maxY = a.y() + a.height();
    switch (handle) {
    case AreaHandle::topLeft:
        return {minX, minY};
    case AreaHandle::left:
        return {minX, minY + a.height() / 2};
    case AreaHandle::topRight:
        return {maxX, minY};
    case AreaHandle::bottom:
        return {minX + a.width() / 2, maxY};
    case AreaHandle::bottomRight:
        return {maxX, maxY};
    case AreaHandle::right:
        return {maxX, maxY - a.height() / 2};
    case AreaHandle::bottomLeft:
        return {minX, maxY};
    case AreaHandle::top:
        return {maxX - a.width() / 2, minY};
    }
    return {};
}

QRectF leftEdgeResize(qreal dx, qreal, const QRectF& s) {
    const qreal w = s.width() - dx;
    const qreal x = (w < 0 && s.height() > 0) ? s.x() + s.width() : s.x() + dx;
    return {x, s.y(), std::abs(w), s.height()};
}

QRectF rightEdgeResize(qreal dx, qreal, const QRectF& s) {
    const qreal w = s.width() + dx;
    const qreal x = (w < 0 && s.height() > 0) ? s.x() + s.width() + dx : s.x();
    return {x, s.y(), std::abs(w), s.height()};
}

QRectF topEdgeResize(qreal, qreal dy, const QRectF& s) {
    const qreal h = s.height() - dy;
    const qreal y = h < 0 ? s.y() + s.height() : s.y() + dy;
    return {s.x(), y, s.width(), std::abs(h)};
}

QRectF bottomEdgeResize(qreal, qreal dy, const QRectF& s) {
    const qreal h = s.height() + dy;
    const qreal y = h < 0 ? s.y() + s.height() + dy : s.y();
    return {s.x(), y, s.width(), std::abs(h)};
}

QRectF reshapeArea(AreaHandle handle, qreal dx, qreal dy, const QRectF& start) {
    switch (handle) {
    case AreaHandle::topLeft:
        return topLeadingResize(dx, dy, start);
    case AreaHandle::left:
        return leftEdgeResize(dx, dy, start);
    case AreaHandle::topRight:
        return topTrailingResize(dx, dy, start);
    case AreaHandle::bottom:
        return bottomEdgeResize(dx, dy, start);
    case AreaHandle::bottomRight:
        return btmTrailingResize(dx, dy, start);
    case AreaHandle::right:
        return rightEdgeResize(dx, dy, start);
    case AreaHandle::bottomLeft:
        return btmLeadingResize(dx, dy, start);
    case AreaHandle::top:
        return topEdgeResize(dx, dy, start);
    }
    return start;
}

QRect cropPixelRect(const QRectF& area, double scale, const QSize& imageSize) {
    if (area.width() <= 0 || area.height() <= 0 || !(scale > 0)) return {};
    const double left = std::floor(area.x() * scale);
    const double top = std::floor(area.y() * scale);
    const double right = std::ceil((area.x() + area.width()) * scale);
    const double bottom = std::ceil((area.y() + area.height()) * scale);
    const QRectF image(QPointF(0, 0), QSizeF(imageSize));
    const QRectF pixels = QRectF(QPointF(left, top), QPointF(right, bottom)) & image;
    if (pixels.isEmpty()) return {};
    return pixels.toRect();
}

QString areaSizeLabel(qint64 width, qint64 height) {
    return QStringLiteral("%1  x  %2").arg(width).arg(height);
}

SelectionMaskModel::SelectionMaskModel(SelectionContext* context) : m_context(context) {
    m_handleGesture.mask = GestureMask::all;
}

namespace {
// A rectangle test that, like the platform's, leaves the right and bottom edges outside.
bool containsPoint(const QRectF& r, QPointF p) {
    return r.width() > 0 && r.height() > 0 && p.x() >= r.x() && p.x() < r.x() + r.width() &&
           p.y() >= r.y() && p.y() < r.y() + r.height();
}
} // namespace

void SelectionMaskModel::dragChanged(const DragValue& value) {
    Selection* selection = m_context->selection();
    switch (m_progress) {
    case GestureProgress::inactive:
        m_progress = GestureProgress::started;
        m_lastArea = selection->area();
        return;
    case GestureProgress::started:
        m_progress = GestureProgress::changed;
        return;
    case GestureProgress::changed:
        break;
    }
    const QSizeF t = value.translation();
    if (selection->state() == Selection::State::finished &&
        containsPoint(m_lastArea, value.startLocation)) {
        selection->setArea(m_lastArea.translated(t.width(), t.height()));
        return;
    }
    selection->setMode(Selection::Mode::area);
    selection->setState(Selection::State::selecting);
    if (std::abs(t.width()) < 1 || std::abs(t.height()) < 1) {
        selection->setArea(Selection::zeroArea());
        return;
    }
    selection->setArea(QRectF(std::min(value.location.x(), value.startLocation.x()),
                              std::min(value.location.y(), value.startLocation.y()),
                              std::abs(t.width()), std::abs(t.height())));
}

void SelectionMaskModel::dragEnded() {
    Selection* selection = m_context->selection();
    if (selection->area().width() > 0 && selection->area().height() > 0)
        selection->setState(Selection::State::finished);
    m_lastArea = Selection::zeroArea();
    m_progress = GestureProgress::inactive;
}

void SelectionMaskModel::handlePressed(AreaHandle handle, QPointF location) {
    // The knob holds the area as it was drawn when its drag began.
    const QRectF drawnArea = m_context->selection()->area();
    m_handleGesture.onStarted = [this, drawnArea](const DragValue&, GestureProgress,
                                                  GestureTransaction&) { m_lastArea = drawnArea; };
    m_handleGesture.onChanged = [this, handle](const DragValue& v, GestureProgress,
                                               GestureTransaction&) {
        const QSizeF t = v.translation();
        m_context->selection()->setArea(reshapeArea(handle, t.width(), t.height(), m_lastArea));
    };
    m_handleGesture.onEnded = [this](const DragValue&) { m_lastArea = Selection::zeroArea(); };
    m_handleGesture.press(location);
}

void SelectionMaskModel::handleMoved(QPointF location) {
    m_handleGesture.move(location);
}

void SelectionMaskModel::handleReleased(QPointF location) {
    m_handleGesture.release(location);
}

QSize SelectionMaskModel::capturedPixelSize() const {
    const QRectF area = m_context->selection()->area();
    const auto frozen = m_context->fullScreenResult();
    if (frozen && frozen->image)
        return cropPixelRect(area, frozen->scaleFactory, frozen->image->size()).size();
    const double s = frozen ? frozen->scaleFactory : 1.0;
    return QSize(int(area.width() * s), int(area.height() * s));
}

bool SelectionMaskModel::cropToArea() {
    const auto frozen = m_context->fullScreenResult();
    if (m_context->selection()->mode() != Selection::Mode::area || !frozen) return false;
    if (frozen->image) {
        const QRect pixels = cropPixelRect(m_context->selection()->area(), frozen->scaleFactory,
                                           frozen->image->size());
        if (pixels.isEmpty())
            frozen->image.reset();
        else
            frozen->image = frozen->image->copy(pixels);
    }
    m_context->setResult(frozen);
    return true;
}
