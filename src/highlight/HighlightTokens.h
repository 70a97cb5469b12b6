#pragma once

#include "highlight/SyntaxHighlighter.h"

#include <QList>
#include <QString>
#include <atomic>

class HighlightStyleSheet;

namespace HighlightEngine {

// One piece of highlighted output: text, or the opening or closing of a scope.
struct Token {
    enum Kind : quint8 { Text, Open, Close };
    Kind kind = Text;
    // The text, or the scope opened ("keyword", "title.function", "language:css").
    QString text;
};

struct Output {
    QList<Token> tokens;
    // The grammar highlighted as; empty when plain text won detection.
    QString language;
    double relevance = 0;
};

// Thrown out of a highlight whose cancel flag was raised.
struct Cancelled {};

// highlight.js's HTML for an output, and the same as styled text in a theme: linear in the
// output's size whatever its nesting, and throwing Cancelled once `cancel` becomes true.
QString toHtml(const Output& output);
AttributedString toAttributed(const Output& output, const HighlightStyleSheet& sheet,
                              const std::atomic<bool>* cancel = nullptr);

} // namespace HighlightEngine
