/*
 * Checks, formats, serialises and hashes aspect ratios. encode writes an object with one key:
 * {"auto":{}} or {"custom":{"w":…,"h":…}}. decode reads that shape and reports the first problem
 * it finds through an optional DecodingError. The error carries a path to the key at fault. decode
 * takes any numbers for the sides, and isUsable judges separately whether the canvas can be held
 * to them.
 */
#include "document/AspectRatio.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero into a signed 64-bit integer; values outside that range (and NaN)
// saturate instead of being undefined behaviour.
qint64 truncated(double v) {
    // A NaN side reads as 0 in text().
    if (std::isnan(v)) return 0;
    // 9.2233720368547758e18 is 2^63, the first double above the qint64 range, so 1e19 becomes the
    // qint64 maximum rather than an out-of-range cast.
    if (v >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(v);
}

// +0 and -0 compare equal, so they must hash alike.
double hashable(double v) {
    // Turns -0.0 into +0.0 so that both hash alike, since operator== treats them as equal.
    return v == 0.0 ? 0.0 : v;
}

} // namespace

bool AspectRatio::isUsable() const {
    // Examples: custom(1000, 1) passes, because 1000 <= 1000 * 1, and custom(1001, 1) fails. NaN
    // and infinite sides fail at isfinite before the proportion is compared.
    return m_kind == Custom && std::isfinite(m_w) && std::isfinite(m_h) && m_w > 0 && m_h > 0 &&
           std::max(m_w, m_h) <= maxProportion * std::min(m_w, m_h);
}

QString AspectRatio::text() const {
    if (m_kind == Auto) return QStringLiteral("Auto");
    // Example: custom(16.7, 9.9) gives "16:9".
    return QString::number(truncated(m_w)) + u':' + QString::number(truncated(m_h));
}

QJsonObject AspectRatio::encode() const {
    if (m_kind == Auto) return QJsonObject{{QStringLiteral("auto"), QJsonObject{}}};
    return QJsonObject{{QStringLiteral("custom"),
                        QJsonObject{{QStringLiteral("w"), m_w}, {QStringLiteral("h"), m_h}}}};
}

std::optional<AspectRatio> AspectRatio::decode(const QJsonValue& value, DecodingError* error) {
    // Fills in the error only when the caller passed one, and always yields nullopt for the caller
    // to return.
    auto fail = [error](DecodingError::Kind kind, QStringList path, const QString& text) {
        if (error) *error = DecodingError{kind, std::move(path), text};
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(
            DecodingError::TypeMismatch, {},
            QStringLiteral("Expected to decode a keyed container but found another value."));
    const QJsonObject object = value.toObject();
    const bool hasAuto = object.contains(QStringLiteral("auto"));
    const bool hasCustom = object.contains(QStringLiteral("custom"));
    // Rejects an object with both keys or with neither. Keys other than these two are not counted,
    // so {"auto":{},"x":1} still decodes.
    if (int(hasAuto) + int(hasCustom) != 1)
        return fail(DecodingError::TypeMismatch, {}, QString::fromLatin1(kInvalidNumberOfKeys));

    if (hasCustom) {
        const QJsonValue nested = object.value(QStringLiteral("custom"));
        if (!nested.isObject())
            return fail(
                DecodingError::TypeMismatch, {QStringLiteral("custom")},
                QStringLiteral("Expected to decode a keyed container but found another value."));
        const QJsonObject sides = nested.toObject();
        double numbers[2] = {0, 0};
        const char* keys[2] = {"w", "h"};
        for (int i = 0; i < 2; ++i) {
            const QString key = QString::fromLatin1(keys[i]);
            // The sides are checked in the order "w" then "h", so when both are missing the error
            // names "w".
            if (!sides.contains(key))
                return fail(DecodingError::KeyNotFound, {QStringLiteral("custom")},
                            QStringLiteral("No value associated with key \"%1\".").arg(key));
            const QJsonValue side = sides.value(key);
            // Null is tested before the type, so a null side is reported as ValueNotFound rather
            // than TypeMismatch.
            if (side.isNull())
                return fail(DecodingError::ValueNotFound, {QStringLiteral("custom"), key},
                            QStringLiteral("Expected a number but found null instead."));
            if (!side.isDouble())
                return fail(DecodingError::TypeMismatch, {QStringLiteral("custom"), key},
                            QStringLiteral("Expected to decode a number but found another value."));
            numbers[i] = side.toDouble();
        }
        // The numbers are not checked here: zero, negative or very large sides decode as given.
        return AspectRatio::custom(numbers[0], numbers[1]);
    }

    // The value under "auto" must be an object, but its contents are ignored, so {"auto":{"a":1}}
    // decodes as auto.
    if (!object.value(QStringLiteral("auto")).isObject())
        return fail(
            DecodingError::TypeMismatch, {QStringLiteral("auto")},
            QStringLiteral("Expected to decode a keyed container but found another value."));
    return AspectRatio::makeAuto();
}

size_t qHash(const AspectRatio& ratio, size_t seed) {
    if (ratio.isCustom())
        return qHashMulti(seed, int(ratio.kind()), hashable(ratio.w()), hashable(ratio.h()));
    return qHashMulti(seed, int(ratio.kind()));
}
