#pragma once

#include <QString>
#include <QStringView>

// Removes the indentation every line shares, so a snippet copied from inside a nested block
// starts at the margin. Lines are split at single line feeds only ("\r\n" is one character
// that does not split), counting is in user-perceived characters, and empty lines take part,
// so a text with an empty line keeps its indentation.
QString removeCommonIndentation(const QString& text);

// How many user-perceived characters (extended grapheme clusters) a text has.
qsizetype graphemeCount(QStringView text);
// The whitespace characters a text begins with, as a slice of it.
QStringView leadingWhitespace(QStringView text);

// Whether a user-perceived character is whitespace: its first code point has the Unicode
// White_Space property ("\r\n" counts as one whitespace character).
bool isWhitespaceCharacter(QStringView cluster);
