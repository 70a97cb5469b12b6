#pragma once

#include "highlight/SyntaxHighlighter.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class HighlightStyleSheet;

// highlight.js's highlighting and language detection, run natively over the library's own
// compiled grammars (exported as data at build time, embedded as a resource) with PCRE2 for
// the patterns. Output is the same as highlight.js's, markup for markup. The grammar data is
// loaded on the first request and released when no highlighter and no request needs it.
namespace HighlightEngine {

struct Language {
    // The name requests use ("cPlusPlus").
    const char* name;
    // The highlight.js grammar it maps to ("cpp").
    const char* grammar;
};

// The languages offered, in picker order.
const QList<Language>& languages();

// Registers the embedded resources (grammar data, theme style sheets); safe to call often.
void initResources();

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

// The loaded grammars. Immutable once loaded except for lazily compiled patterns, so any
// number of threads may highlight with one instance at once.
class Engine;
std::shared_ptr<Engine> engine();
// The embedded grammar data, and an engine of its own over such data (the shared one is
// engine()). A grammar whose patterns do not compile is left out of detection and fails a
// request for it alone.
QByteArray grammarData();
std::shared_ptr<Engine> loadEngine(const QByteArray& data);
// Every SyntaxHighlighter holds the grammars while it lives: once loaded they stay until the
// last one goes (and the last request using them finishes).
void retain();
void release();

// highlight.js's highlight(code, {language, ignoreIllegals}) and highlightAuto(code, subset)
// with its subset in registration order. Throw Cancelled when `cancel` becomes true, checked
// between matches, std::invalid_argument for an unknown grammar and std::runtime_error for
// one that cannot be used.
Output highlight(Engine& engine, const QString& code, const QString& grammar,
                 const std::atomic<bool>* cancel = nullptr);
Output highlightAuto(Engine& engine, const QString& code,
                     const std::atomic<bool>* cancel = nullptr);

// Grammars in highlight.js's registration order (the order detection breaks ties in).
QStringList registrationOrder(Engine& engine);

// highlight.js's HTML for an output, and the same as styled text in a theme: linear in the
// output's size whatever its nesting, and throwing Cancelled once `cancel` becomes true.
QString toHtml(const Output& output);
AttributedString toAttributed(const Output& output, const HighlightStyleSheet& sheet,
                              const std::atomic<bool>* cancel = nullptr);

// What a request answers: detection judges at most the first `detectionLines` lines, then
// the whole text is highlighted in the language found.
constexpr int detectionLines = 100;

// Runs one request on a worker thread. Raising `cancel` stops it within a few milliseconds;
// the future then finishes cancelled, without a result.
QFuture<HighlightResult> submit(const QString& code, const HighlightMode& mode,
                                const QString& styleSheet,
                                std::shared_ptr<std::atomic<bool>> cancel);

} // namespace HighlightEngine
