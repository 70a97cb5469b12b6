#pragma once

#include <algorithm>
#include <cmath>

// The ranges the layout controls allow. The controls hold what the user enters to them, and
// a value read back from the store (a preset) is held to the same range, so no stored number
// reaches the canvas that the controls could not have produced.
namespace LayoutLimits {

struct Range {
    double lowest;
    double highest;

    constexpr double clamp(double value) const { return std::clamp(value, lowest, highest); }
    // For values read from the store: held to the range; NaN and the infinities, which no
    // control produces, give the fallback (the field's default).
    double clampStored(double value, double fallback) const {
        return std::isfinite(value) ? clamp(value) : fallback;
    }
};

inline constexpr Range padding{0, 300};
inline constexpr Range inset{0, 100};
inline constexpr Range insetRadius{0, 300};
inline constexpr Range radius{0, 200};
inline constexpr Range shadowRadius{0, 20};

} // namespace LayoutLimits
