#pragma once

#include "highlight/HighlightGrammar.h"
#include "highlight/HighlightMatcher.h"
#include "highlight/HighlightTokens.h"
#include "highlight/SyntaxHighlighter.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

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

// The shared grammars, loaded on first use. Every SyntaxHighlighter holds them while it
// lives: once loaded they stay until the last one goes (and the last request using them
// finishes).
std::shared_ptr<Engine> engine();
void retain();
void release();

// What a request answers: detection judges at most the first `detectionLines` lines, then
// the whole text is highlighted in the language found.
constexpr int detectionLines = 100;

// Runs one request on a worker thread. Raising `cancel` stops it within a few milliseconds;
// the future then finishes cancelled, without a result.
QFuture<HighlightResult> submit(const QString& code, const HighlightMode& mode,
                                const QString& styleSheet,
                                std::shared_ptr<std::atomic<bool>> cancel);

} // namespace HighlightEngine
