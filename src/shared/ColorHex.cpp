#include "shared/ColorHex.h"

#include <QTextBoundaryFinder>

namespace {

bool isAlphanumeric(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Strips every non-alphanumeric code point from both ends; inner characters stay.
QString trimToAlphanumerics(QStringView text) {
    const QList<uint> ucs4 = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = ucs4.size();
    while (first < last && !isAlphanumeric(ucs4[first]))
        ++first;
    while (last > first && !isAlphanumeric(ucs4[last - 1]))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData() + first),
                             last - first);
}

// Reads hexadecimal digits from the start, accepting an optional 0x/0X prefix; stops at the
// first other character. No digit at all leaves 0.
quint64 scanHex(const QString& text) {
    qsizetype i = 0;
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') &&
        isxdigit(text[2].unicode() < 128 ? text[2].toLatin1() : 'g'))
        i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        if (value > (~quint64(0) >> 4))
            return ~quint64(0); // saturate like the platform scanner on overflow
        value = (value << 4) | quint64(digit);
    }
    return value;
}

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QColor colorFromHex(QStringView hex) {
    const QString trimmed = trimToAlphanumerics(hex);
    const quint64 v = scanHex(trimmed);
    quint64 r, g, b, a;
    switch (trimmed.isEmpty() ? 0 : graphemeCount(trimmed)) {
    case 3:
        r = (v >> 8) * 17, g = ((v >> 4) & 0xF) * 17, b = (v & 0xF) * 17, a = 255;
        break;
    case 6:
        r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF, a = 255;
        break;
    case 8:
        r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF, a = v >> 24;
        break;
    default:
        r = 1, g = 1, b = 0, a = 1;
        break;
    }
    // Out-of-range channels (a 3-digit text whose scan ran long) are clamped by QColor's
    // float setter; keep them in range ourselves so the result is well defined.
    auto channel = [](quint64 c) { return qMin<double>(double(c), 255.0) / 255.0; };
    return QColor::fromRgbF(float(channel(r)), float(channel(g)), float(channel(b)),
                            float(channel(a)));
}
