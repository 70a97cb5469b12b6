#pragma once

#include "shared/Coding.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The shape a palette's canvas is held to: no shape (auto) or a width-to-height proportion.
// custom(16, 9) and custom(1920, 1080) give the same canvas; only w / h matters there, but
// the text form shows both numbers.
class AspectRatio {
public:
    enum Kind { Auto = 0, Custom = 1 };

    AspectRatio() = default; // auto
    static AspectRatio makeAuto() { return {}; }
    static AspectRatio custom(double w, double h) { return AspectRatio(w, h); }

    Kind kind() const { return m_kind; }
    bool isAuto() const { return m_kind == Auto; }
    bool isCustom() const { return m_kind == Custom; }
    double w() const { return m_w; }
    double h() const { return m_h; }

    // A canvas more than this many times longer than wide (or the reverse) is no picture: its
    // size overflows what can be laid out, rendered or undone exactly.
    static constexpr double maxProportion = 1000;

    // A custom ratio the canvas can be held to: both sides finite and above zero, the longer
    // at most maxProportion times the shorter. Anything else is laid out as auto.
    bool isUsable() const;

    // "Auto" or "w:h" with both sides truncated toward zero.
    QString text() const;

    QJsonObject encode() const;
    static std::optional<AspectRatio> decode(const QJsonValue& value,
                                             DecodingError* error = nullptr);

    friend bool operator==(const AspectRatio& a, const AspectRatio& b) {
        if (a.m_kind != b.m_kind) return false;
        return a.m_kind == Auto || (a.m_w == b.m_w && a.m_h == b.m_h);
    }

private:
    AspectRatio(double w, double h) : m_kind(Custom), m_w(w), m_h(h) {}
    Kind m_kind = Auto;
    double m_w = 0;
    double m_h = 0;
};

size_t qHash(const AspectRatio& ratio, size_t seed = 0);
