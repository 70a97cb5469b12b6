/*
 * Each colour name gets a function that builds its QColor, and one static table, built on first
 * use, maps lower-case names to those functions. byName looks a name up in it; nameOf calls every
 * function in it and keeps the closest result.
 */
#include "shared/NamedColors.h"

#include <QHash>

#include "shared/ColorHex.h"

namespace NamedColors {
QColor clear() {
    return QColor(0, 0, 0, 0);
}
QColor black() {
    return QColor(0, 0, 0);
}
QColor white() {
    return QColor(255, 255, 255);
}
QColor gray() {
    return colorFromHex(u"8e8e93");
}
QColor red() {
    return colorFromHex(u"ff3b30");
}
QColor pink() {
    return colorFromHex(u"ff2d55");
}
QColor orange() {
    return colorFromHex(u"ff9500");
}
QColor yellow() {
    return colorFromHex(u"ffcc00");
}
QColor green() {
    return colorFromHex(u"34c759");
}
QColor mint() {
    return colorFromHex(u"00c7be");
}
QColor teal() {
    return colorFromHex(u"30b0c7");
}
QColor indigo() {
    return colorFromHex(u"5856d6");
}
QColor blue() {
    return colorFromHex(u"007aff");
}
QColor cyan() {
    return colorFromHex(u"32ade6");
}
QColor purple() {
    return colorFromHex(u"af52de");
}
QColor brown() {
    return colorFromHex(u"a2845e");
}

namespace {
const QHash<QString, QColor (*)()>& table() {
    static const QHash<QString, QColor (*)()> table{
        {QStringLiteral("clear"), clear},   {QStringLiteral("black"), black},
        {QStringLiteral("white"), white},   {QStringLiteral("gray"), gray},
        {QStringLiteral("red"), red},       {QStringLiteral("pink"), pink},
        {QStringLiteral("orange"), orange}, {QStringLiteral("yellow"), yellow},
        {QStringLiteral("green"), green},   {QStringLiteral("blue"), blue},
        {QStringLiteral("cyan"), cyan},     {QStringLiteral("purple"), purple},
        {QStringLiteral("brown"), brown},   {QStringLiteral("mint"), mint},
        {QStringLiteral("teal"), teal},     {QStringLiteral("indigo"), indigo},
    };
    return table;
}
} // namespace

QColor byName(const QString& name) {
    const auto it = table().constFind(name);
    // Keys are lower case only, so "Red" or any unknown name gives a default-constructed, invalid
    // QColor.
    return it == table().constEnd() ? QColor() : (*it)();
}

QString nameOf(const QColor& color) {
    // Any fully transparent colour is "Clear" whatever its RGB, so transparent entries are skipped
    // below.
    if (color.alpha() == 0) return QStringLiteral("Clear");
    // The nearest by a distance weighted for how the eye tells colours apart.
    QString nearest;
    double best = 0;
    for (auto it = table().constBegin(); it != table().constEnd(); ++it) {
        const QColor named = it.value()();
        if (named.alpha() == 0) continue;
        const double mean = (color.red() + named.red()) / 2.0;
        const double dr = color.red() - named.red();
        const double dg = color.green() - named.green();
        const double db = color.blue() - named.blue();
        // The red weight grows with the mean red and the blue weight shrinks: at mean 0 they are 2
        // and about 3, at mean 255 about 3 and 2; green always counts 4.
        const double d =
            (2 + mean / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean) / 256) * db * db;
        // Equal distances go to the alphabetically smaller key, so the answer does not depend on
        // QHash's iteration order.
        if (nearest.isEmpty() || d < best || (d == best && it.key() < nearest)) {
            nearest = it.key();
            best = d;
        }
    }
    // Only the first letter is raised: "red" becomes "Red".
    nearest[0] = nearest[0].toUpper();
    return nearest;
}
} // namespace NamedColors
