/*
 * Turns a selection area in points into image pixels and drives the area mask's drags. dragChanged
 * either moves a finished area, when the drag starts inside it, or draws a new one between the
 * drag's start and current locations. Both work from m_lastArea, the area as it was when the
 * gesture began, so updates never pile up. Knob drags go through m_handleGesture, whose callbacks
 * each press installs anew. capturedPixelSize and cropToArea both use cropPixelRect when there is
 * a frozen image, so the size label shows what a confirm crops.
 */
#include "capture/AreaSelection.h"

#include "capture/SelectionContext.h"

#include <cmath>

QRect cropPixelRect(const QRectF& area, double scale, const QSize& imageSize) {
    // A zero or negative size gives an empty rect, and the negated test also turns away a NaN
    // scale.
    if (area.width() <= 0 || area.height() <= 0 || !(scale > 0)) return {};
    // The near edges round down and the far edges round up, so a partly covered pixel is kept: x
    // 10.25 and width 5 at scale 1.5 give left floor(15.375) = 15 and right ceil(22.875) = 23,
    // which is 8 pixels.
    const double left = std::floor(area.x() * scale);
    const double top = std::floor(area.y() * scale);
    const double right = std::ceil((area.x() + area.width()) * scale);
    const double bottom = std::ceil((area.y() + area.height()) * scale);
    const QRectF image(QPointF(0, 0), QSizeF(imageSize));
    // Cutting to the image drops whatever part of the area lies beyond it.
    const QRectF pixels = QRectF(QPointF(left, top), QPointF(right, bottom)) & image;
    if (pixels.isEmpty()) return {};
    // The edges are whole numbers already, so toRect changes no value.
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
    // Half-open on both axes, and a rectangle with no width or height contains nothing.
    return r.width() > 0 && r.height() > 0 && p.x() >= r.x() && p.x() < r.x() + r.width() &&
           p.y() >= r.y() && p.y() < r.y() + r.height();
}
} // namespace

void SelectionMaskModel::dragChanged(const DragValue& value) {
    Selection* selection = m_context->selection();
    // The area is noted on the first update only, while the gesture is still inactive, so a move
    // is always applied to the area the drag began with.
    if (m_progress == GestureProgress::inactive) m_lastArea = selection->area();
    // advanceDrag moves m_progress forward, and while it returns false the update changes nothing.
    if (!advanceDrag(m_progress)) return;
    const QSizeF t = value.translation();
    // A drag that starts inside a finished area moves the whole area by the translation and keeps
    // its state and mode.
    if (selection->state() == Selection::State::finished &&
        containsPoint(m_lastArea, value.startLocation)) {
        selection->setArea(m_lastArea.translated(t.width(), t.height()));
        return;
    }
    selection->setMode(Selection::Mode::area);
    selection->setState(Selection::State::selecting);
    // Less than one point on either axis makes the zero area, so a click or a thin stroke selects
    // nothing and dragEnded does not finish it.
    if (std::abs(t.width()) < 1 || std::abs(t.height()) < 1) {
        selection->setArea(Selection::zeroArea());
        return;
    }
    // Taking the smaller coordinate on each axis and the absolute sizes keeps the size
    // non-negative when the drag goes up or to the left.
    selection->setArea(QRectF(std::min(value.location.x(), value.startLocation.x()),
                              std::min(value.location.y(), value.startLocation.y()),
                              std::abs(t.width()), std::abs(t.height())));
}

void SelectionMaskModel::dragEnded() {
    Selection* selection = m_context->selection();
    // Only an area with both sides above zero becomes finished; otherwise the state stays as it
    // was.
    if (selection->area().width() > 0 && selection->area().height() > 0)
        selection->setState(Selection::State::finished);
    // Clearing the note and the progress lets the next drag take a fresh note on its first update.
    m_lastArea = Selection::zeroArea();
    m_progress = GestureProgress::inactive;
}

void SelectionMaskModel::handlePressed(Knob knob, QPointF location) {
    // The knob holds the area as it was drawn when its drag began.
    const QRectF drawnArea = m_context->selection()->area();
    // onStarted notes the area captured at press time, and every onChanged reshapes from that
    // note, so each update is measured from where the drag began.
    m_handleGesture.onStarted = [this, drawnArea](const DragValue&, GestureProgress,
                                                  GestureTransaction&) { m_lastArea = drawnArea; };
    m_handleGesture.onChanged = [this, knob](const DragValue& v, GestureProgress,
                                             GestureTransaction&) {
        // The side knobs turn the area over only while it has height.
        m_context->selection()->setArea(
            reshapeWithKnob(knob, v.translation(), m_lastArea, SideFlip::whileTall));
    };
    m_handleGesture.onEnded = [this](const DragValue&) { m_lastArea = Selection::zeroArea(); };
    // Each press replaces all three callbacks, so only the latest knob's logic runs.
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
    // With a frozen image, the label uses exactly the pixels cropToArea would cut.
    if (frozen && frozen->image)
        return cropPixelRect(area, frozen->scaleFactor, frozen->image->size()).size();
    // Without an image, the size is the area times the scale, truncated, with a scale of 1 when
    // there is no frozen result.
    const double s = frozen ? frozen->scaleFactor : 1.0;
    return QSize(int(area.width() * s), int(area.height() * s));
}

bool SelectionMaskModel::cropToArea() {
    const auto frozen = m_context->fullScreenResult();
    // Outside area mode, or with no frozen result, nothing changes and false is returned.
    if (m_context->selection()->mode() != Selection::Mode::area || !frozen) return false;
    if (frozen->image) {
        const QRect pixels = cropPixelRect(m_context->selection()->area(), frozen->scaleFactor,
                                           frozen->image->size());
        // An area that misses the image drops the picture, yet the result is still set and true is
        // returned.
        if (pixels.isEmpty())
            frozen->image.reset();
        else
            frozen->image = frozen->image->copy(pixels);
    }
    m_context->setResult(frozen);
    return true;
}
