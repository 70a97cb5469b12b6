#pragma once

#include <QString>
#include <optional>

// Numbers as the user types and reads them, in the user's locale (QLocale()): a German user
// types and sees "2,5", an English one "2.5". One rule for every field that takes a number.

// Decimal, at most three fraction digits, no grouping separator, trailing zeros dropped
// ("12,5" or "12.5", "300", "0,333").
QString formatDecimal(double value);

// The text as a number: read in the user's locale first (under German "1,250" is 1.25 and
// "1.250" is 1250, under English "1,250" is 1250); text that locale cannot read as written, a
// malformed grouping among it ("2,5" or "12,34,5" under English), is read by the C rules of
// strtod (sign, digits, a point, an exponent, hexadecimal, "inf" and "nan"), so "1.5" typed out
// of habit under German is still 1.5, and is otherwise refused: a separator is never dropped
// to make a number of what is left. No white space around it. Infinities and NaN come back as
// such: callers decide whether they fit.
std::optional<double> parseDecimal(const QString& text);
