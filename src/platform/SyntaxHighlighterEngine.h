#pragma once

#include "platform/SyntaxHighlighter.h"

#include <QFuture>
#include <QString>

// The one JavaScript engine that runs highlight.js for every SyntaxHighlighter. It lives on
// its own worker thread (the highlighter's serial executor), is created there on the first
// request and is torn down with the application.
namespace HighlightEngine {

struct Language {
    // The name requests use ("cPlusPlus").
    const char* name;
    // The highlight.js grammar file and the name it is registered under ("cpp").
    const char* grammar;
};

// The languages the engine loads, in picker order.
const QList<Language>& languages();

// Registers the embedded highlight.js files; safe to call any number of times.
void initResources();

// Runs one highlight on the worker thread. `styleSheet` is the theme's CSS.
QFuture<HighlightResult> submit(const QString& code, const HighlightMode& mode,
                                const QString& styleSheet);

// Rewrites Unicode property escapes (\p{L}, \p{XID_Start}, ...) that the engine's regular
// expressions reject into explicit character ranges. Works on grammar source text, where an
// escape sits either in a regular-expression literal or, doubled, in a string literal.
QString rewriteUnicodePropertyEscapes(const QString& source);

} // namespace HighlightEngine
