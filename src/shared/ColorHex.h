#pragma once

#include <QColor>
#include <QStringView>

// A colour from colour-table text: 3 (RGB), 6 (RRGGBB) or 8 (AARRGGBB) hexadecimal digits,
// with or without a leading "#". Never fails: other lengths give a nearly black, nearly
// transparent colour so a bad table entry is visible but harmless.
QColor colorFromHex(QStringView hex);
