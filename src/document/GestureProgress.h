#pragma once

#include <QHashFunctions>
#include <cstddef>

// The phase of a drag or pinch as a view tracks it: `started` after the first update,
// `changed` after the second, back to `inactive` when the gesture ends or is cancelled.
enum class GestureProgress { inactive, started, changed };

// Steps a drag whose first two updates only arm it (a drag with minimum distance 0) on by one
// update; true from the third update on, when the drag moves.
inline bool advanceDrag(GestureProgress& progress) {
    switch (progress) {
    case GestureProgress::inactive:
        progress = GestureProgress::started;
        return false;
    case GestureProgress::started:
        progress = GestureProgress::changed;
        return false;
    case GestureProgress::changed:
        break;
    }
    return true;
}

inline size_t qHash(GestureProgress value, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(value), seed);
}
