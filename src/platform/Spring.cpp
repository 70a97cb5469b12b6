/*
 * Computes the closed-form motion of a unit-mass damped spring and drives Qt animations along it.
 * settlingTime samples value() to size each animation's duration, and SpringAnimation turns Qt's
 * progress back into seconds before asking value() for the position. animateSpring keys its
 * animations by object name under the owner, so a new animation stops the old one. A file-wide
 * flag makes every call jump straight to the end value.
 */
#include "platform/Spring.h"

#include <QObject>
#include <cmath>
#include <numbers>

namespace {
bool animationsEnabled = true;
}

double Spring::stiffness() const {
    // The undamped angular frequency: a response of 0.5 gives omega = 4π ≈ 12.57, so the stiffness
    // is about 157.9.
    const double omega = 2 * std::numbers::pi / response;
    return omega * omega;
}

double Spring::damping() const {
    // This is 2·zeta·omega; with response 0.5 and fraction 1 it is 8π ≈ 25.13.
    return 4 * std::numbers::pi * dampingFraction / response;
}

Spring Spring::fromStiffness(double stiffness, double damping) {
    const double omega = std::sqrt(stiffness);
    // Inverts stiffness() and damping(): omega = √k, response = 2π/omega and fraction =
    // c/(2·omega).
    return {2 * std::numbers::pi / omega, damping / (2 * omega)};
}

double Spring::value(double t) const {
    if (t <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    // The other two branches divide by wd or by r1 - r2, and both are zero at zeta = 1.
    if (zeta >= 1.0 - 1e-9 && zeta <= 1.0 + 1e-9) return 1 - (1 + omega * t) * std::exp(-omega * t);
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * t) *
                       (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
    }
    // An overdamped spring has two real, negative roots.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    // The displacement 1 - value starts at 1 with zero velocity.
    const double c1 = -r2 / (r1 - r2);
    const double c2 = r1 / (r1 - r2);
    return 1 - (c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t));
}

double Spring::settlingTime() const {
    double t = 0;
    double lastOutside = 0;
    const double step = response / 100;
    // Samples every hundredth of a response, up to 20 responses. A spring still outside 0.001 by
    // then is cut off there.
    for (; t < response * 20; t += step)
        if (std::abs(1 - value(t)) > 0.001) lastOutside = t;
    return lastOutside + step;
}

SpringAnimation::SpringAnimation(Spring spring, QObject* parent)
    : QVariantAnimation(parent), m_spring(spring) {
    setDuration(int(std::ceil(spring.settlingTime() * 1000)));
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to,
                                       qreal progress) const {
    // At the end exactly the end value: from + (to - from) may differ from it in the last bit.
    if (progress >= 1) return to;
    // Progress times the duration in milliseconds gives the seconds since release.
    const double t = progress * duration() / 1000.0;
    const double x = m_spring.value(t);
    return from.toDouble() + (to.toDouble() - from.toDouble()) * x;
}

SpringAnimation* animateSpring(QObject* owner, const char* key, double from, double to,
                               Spring spring, std::function<void(double)> apply) {
    const QString name = QStringLiteral("spring:") + QLatin1String(key);
    if (owner) {
        if (auto* previous = owner->findChild<SpringAnimation*>(name, Qt::FindDirectChildrenOnly)) {
            previous->setObjectName(QString()); // it lingers until its deferred deletion
            previous->stop();
        }
    }
    // The previous animation is already stopped here, even when nothing new starts.
    if (!animationsEnabled || from == to) {
        apply(to);
        return nullptr;
    }
    auto* animation = new SpringAnimation(spring, owner);
    animation->setObjectName(name);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [apply](const QVariant& v) { apply(v.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void setSpringAnimationsEnabled(bool enabled) {
    animationsEnabled = enabled;
}

bool springAnimationsEnabled() {
    return animationsEnabled;
}
