#pragma once

#include <QVariantAnimation>
#include <functional>

class QObject;

// A damped spring of unit mass, described the way designers tune it: the response (the
// period of the undamped oscillation, in seconds) and the damping fraction (1 is critical,
// below 1 overshoots).
struct Spring {
    double response = 0.5;
    double dampingFraction = 1.0;

    double stiffness() const;
    double damping() const;

    // Position of the spring released at 0 towards 1, t seconds after release.
    double value(double t) const;
    // Seconds until the spring stays within 0.1 % of its target.
    double settlingTime() const;

    // Response 0.5 s, critically damped (stiffness 157.91..., damping 25.13...).
    static Spring standard() { return {0.5, 1.0}; }
    static Spring fromStiffness(double stiffness, double damping);
};

// Drives a QVariantAnimation along a spring instead of an easing curve.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit SpringAnimation(Spring spring, QObject* parent = nullptr);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    Spring m_spring;
};

// Moves a value from `from` to `to` along the spring, calling apply on every frame, and
// returns the running animation (owned by `owner`, deleted when it stops). A new animation
// under the same owner and key stops the previous one, as a retargeted spring would. While
// animations are off (tests, renderings) apply runs once with `to` and nothing is returned.
SpringAnimation* animateSpring(QObject* owner, const char* key, double from, double to,
                               Spring spring, std::function<void(double)> apply);

void setSpringAnimationsEnabled(bool enabled);
bool springAnimationsEnabled();
