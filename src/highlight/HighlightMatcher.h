#pragma once

#include "highlight/HighlightGrammar.h"
#include "highlight/HighlightTokens.h"

#include <QString>
#include <QStringList>
#include <atomic>

// highlight.js's highlighting and language detection over a loaded engine, with PCRE2 for the
// patterns: output the same as highlight.js's, markup for markup.
namespace HighlightEngine {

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

} // namespace HighlightEngine
