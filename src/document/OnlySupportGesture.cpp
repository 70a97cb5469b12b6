/*
 * press, move and release adapt raw mouse events to update and end, using the press point as the
 * start of every DragValue. Moves and releases that come without a press are ignored.
 */
#include "document/OnlySupportGesture.h"

#include <utility>

OnlySupportGesture::OnlySupportGesture(GestureMask mask, ProgressCallback onStarted,
                                       ProgressCallback onChanged, EndCallback onEnded)
    : mask(mask), onStarted(std::move(onStarted)), onChanged(std::move(onChanged)),
      onEnded(std::move(onEnded)) {}

void OnlySupportGesture::update(const DragValue& value) {
    // A fresh transaction for each update; callbacks may set it, but nothing here reads it.
    GestureTransaction transaction;
    switch (state) {
    case GestureProgress::inactive:
        state = GestureProgress::started;
        break;
    case GestureProgress::started:
        if (onStarted) onStarted(value, GestureProgress::started, transaction);
        state = GestureProgress::changed;
        break;
    case GestureProgress::changed:
        if (onChanged) onChanged(value, GestureProgress::changed, transaction);
        break;
    }
}

void OnlySupportGesture::end(const DragValue& value) {
    // Clearing m_pressed makes later moves and releases no-ops until the next press.
    m_pressed = false;
    // Reset before the callback so a callback that starts a new drag sees a clean state.
    state = GestureProgress::inactive;
    if (onEnded) onEnded(value);
}

void OnlySupportGesture::cancel() {
    m_pressed = false;
    state = GestureProgress::inactive;
}

void OnlySupportGesture::press(QPointF location) {
    m_pressed = true;
    m_start = location;
    // The press itself is the arming update. Press, move, move, release therefore calls onStarted,
    // then onChanged, then onEnded.
    state = GestureProgress::inactive;
    update({m_start, location});
}

void OnlySupportGesture::move(QPointF location) {
    if (!m_pressed) return;
    update({m_start, location});
}

void OnlySupportGesture::release(QPointF location) {
    if (!m_pressed) return;
    end({m_start, location});
}
