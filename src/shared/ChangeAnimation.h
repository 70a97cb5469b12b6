#pragma once

#include <optional>

// Model values change at once; how a view eases to the new value is its own business. The
// model only says which spring an edit asked for: a view that receives a change signal
// reads currentChangeAnimation() and animates with that spring, or jumps when there is none.
struct SpringSpec {
    double response = 0.5;        // seconds
    double dampingFraction = 1.0; // 1 = critically damped
    double blendDuration = 0.0;   // seconds

    friend bool operator==(const SpringSpec&, const SpringSpec&) = default;
};

namespace Springs {
// Canvas layout changes (padding, inset, aspect ratio, radii, shadow).
inline constexpr SpringSpec canvas{0.5, 1.0, 0.0};
// Annotation edits, selection and tool changes, background selection.
inline constexpr SpringSpec shape{0.2, 1.0, 0.0};
// The crop switch and the crop cancel.
inline constexpr SpringSpec crop{0.2, 1.0, 0.0};
// One zoom step.
inline constexpr SpringSpec zoom{0.2, 0.85, 0.25};
} // namespace Springs

// The spring of the edit running now, if any. Main thread only.
std::optional<SpringSpec> currentChangeAnimation();

// Marks the changes made during its lifetime as animated with the given spring. Nests: the
// innermost scope wins, and the outer one is back when it ends.
class AnimatedChange {
public:
    explicit AnimatedChange(const SpringSpec& spring);
    ~AnimatedChange();
    AnimatedChange(const AnimatedChange&) = delete;
    AnimatedChange& operator=(const AnimatedChange&) = delete;

private:
    std::optional<SpringSpec> m_previous;
};

// Runs fn inside an AnimatedChange.
template <typename Fn> void withAnimation(const SpringSpec& spring, Fn&& fn) {
    AnimatedChange scope(spring);
    fn();
}

// Runs fn with no animation, even inside an animated scope.
class UnanimatedChange {
public:
    UnanimatedChange();
    ~UnanimatedChange();
    UnanimatedChange(const UnanimatedChange&) = delete;
    UnanimatedChange& operator=(const UnanimatedChange&) = delete;

private:
    std::optional<SpringSpec> m_previous;
};
