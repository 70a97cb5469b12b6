#include "shared/NumberText.h"

#include <QLocale>
#include <cmath>
#include <locale.h>
#include <stdlib.h>

namespace {
// The locale's own reading, or none under the C locale: Qt's C locale takes "," for grouping
// ("1,250" as 1250), which no C program does.
std::optional<double> readInLocale(const QString& text) {
    const QLocale locale;
    if (locale.language() == QLocale::C) return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> readInC(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}
} // namespace

QString formatDecimal(double value) {
    // Whatever rounds to zero shows as "0", never as a negative zero.
    if (std::abs(value) < 0.0005) value = 0;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (!std::isfinite(value)) return locale.toString(value);
    QString text = locale.toString(value, 'f', 3);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

std::optional<double> parseDecimal(const QString& text) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    if (const std::optional<double> value = readInLocale(text)) return value;
    return readInC(text);
}
