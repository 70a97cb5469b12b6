#pragma once

#include <QHashFunctions>
#include <cstddef>

// The phase of a drag or pinch as a view tracks it: `started` after the first update,
// `changed` after the second, back to `inactive` when the gesture ends or is cancelled.
enum class GestureProgress { inactive, started, changed };

inline size_t qHash(GestureProgress value, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(value), seed);
}
