#pragma once

#include "document/GestureProgress.h"

#include <QPointF>
#include <QSizeF>
#include <functional>

// Which gestures stay active while a drag is attached to a view: every gesture (this drag and
// those of the views inside), or this drag only.
enum class GestureMask { all, gesture };

// One update of a drag, in the coordinate space of the view that carries it.
struct DragValue {
    QPointF startLocation;
    QPointF location;

    QSizeF translation() const {
        return {location.x() - startLocation.x(), location.y() - startLocation.y()};
    }
};

// What a callback may change about how the model change it makes is presented.
struct GestureTransaction {
    bool disablesAnimations = false;
};

// The drag building block of every knob and handle: a drag with minimum distance 0 whose
// first update only arms it, whose second update calls onStarted, every later one onChanged,
// and whose end calls onEnded. A press without motion therefore reaches only onEnded, which
// keeps a click on a knob from reshaping anything.
class OnlySupportGesture {
public:
    using ProgressCallback =
        std::function<void(const DragValue&, GestureProgress, GestureTransaction&)>;
    using EndCallback = std::function<void(const DragValue&)>;

    OnlySupportGesture() = default;
    OnlySupportGesture(GestureMask mask, ProgressCallback onStarted, ProgressCallback onChanged,
                       EndCallback onEnded);

    GestureMask mask = GestureMask::all;
    GestureProgress state = GestureProgress::inactive;
    ProgressCallback onStarted;
    ProgressCallback onChanged;
    EndCallback onEnded;

    // Feeds one update of the drag.
    void update(const DragValue& value);
    // Ends the drag: calls onEnded and falls back to inactive.
    void end(const DragValue& value);
    // A gesture the system took away (a grab lost, a window closed): no callback, only the
    // fall back to inactive, as the transient gesture state does.
    void cancel();

    // Pointer helpers for views that route their own mouse events: a press is the first
    // update, each move a further one, the release the end.
    void press(QPointF location);
    void move(QPointF location);
    void release(QPointF location);
    bool isActive() const { return m_pressed; }

private:
    bool m_pressed = false;
    QPointF m_start;
};
