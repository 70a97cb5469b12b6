/*
 * Turns a highlight's token stream into HTML markup or into styled text in a theme. Text tokens
 * become escaped text or a run in the style of the innermost open scope. Open tokens push a scope
 * and Close tokens pop one. toAttributed numbers each distinct chain of open scopes and computes
 * its style once, so deep nesting adds no cost per token.
 */
#include "highlight/HighlightTokens.h"
#include "highlight/SyntaxHighlighterStyle.h"

#include <QHash>

namespace HighlightEngine {

namespace {

// Examples: "language:css" becomes "language-css" (mid(9) skips "language:"), "keyword" becomes
// "hljs-keyword", and "title.function.call" becomes "hljs-title function_ call__", where each
// later piece gets as many underscores as its position.
QString cssClass(const QString& scope) {
    if (scope.startsWith(QLatin1String("language:")))
        return QStringLiteral("language-") + scope.mid(9);
    if (!scope.contains(u'.')) return QStringLiteral("hljs-") + scope;
    const QStringList pieces = scope.split(u'.');
    QString out = QStringLiteral("hljs-") + pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i)
        out += u' ' + pieces[i] + QString(i, u'_');
    return out;
}

// Escapes the five HTML-special characters and copies every other character as it is, appending to
// `out` so that toHtml builds a single string without temporaries.
void escapeInto(QString& out, const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#x27;");
            break;
        default:
            out += c;
        }
    }
}

} // namespace

QString toHtml(const Output& output) {
    QString out;
    for (const Token& token : output.tokens) {
        switch (token.kind) {
        case Token::Text:
            escapeInto(out, token.text);
            break;
        case Token::Open:
            out += QLatin1String("<span class=\"") + cssClass(token.text) + QLatin1String("\">");
            break;
        case Token::Close:
            out += QLatin1String("</span>");
            break;
        }
    }
    return out;
}

AttributedString toAttributed(const Output& output, const HighlightStyleSheet& sheet,
                              const std::atomic<bool>* cancel) {
    AttributedString text;
    // Each path of open scopes (a parent path and a scope, as numbers) gets its style once,
    // from its parent's alone, so a text costs its tokens and never the depth of its nesting.
    struct Path {
        TextStyle style;
        HighlightStyleSheet::Ancestry ancestry;
    };
    // scopeIds numbers each scope name once, and scopeClasses holds that number's CSS classes.
    // pathIds maps a (parent path, scope) key to an index in paths. paths[0] is the root style,
    // and `open` is the stack of path indices in effect.
    QHash<QString, int> scopeIds;
    QList<QStringList> scopeClasses;
    QHash<quint64, int> pathIds;
    QList<Path> paths{{sheet.rootStyle(), sheet.rootAncestry()}};
    QList<int> open{0};
    qsizetype done = 0;
    for (const Token& token : output.tokens) {
        // Reads the flag only once every 1024 tokens, so a long output pays almost nothing for
        // cancellation.
        if ((++done & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            throw Cancelled{};
        switch (token.kind) {
        case Token::Text:
            text.append(token.text, paths[open.last()].style);
            break;
        case Token::Open: {
            auto known = scopeIds.constFind(token.text);
            if (known == scopeIds.cend()) {
                known = scopeIds.insert(token.text, int(scopeClasses.size()));
                // The class string is split into the list the style sheet matches against, for
                // example "hljs-title function_" becomes ["hljs-title", "function_"].
                scopeClasses.append(cssClass(token.text).split(u' ', Qt::SkipEmptyParts));
            }
            const int scope = *known;
            const int parent = open.last();
            // Packs the parent in the high 32 bits and the scope in the low ones: parent 3 with
            // scope 5 gives 0x0000000300000005.
            const quint64 key = (quint64(parent) << 32) | quint32(scope);
            auto it = pathIds.constFind(key);
            if (it == pathIds.cend()) {
                Path path;
                path.style = sheet.styleFor(scopeClasses[scope], paths[parent].style,
                                            paths[parent].ancestry, &path.ancestry);
                paths.append(std::move(path));
                it = pathIds.insert(key, int(paths.size() - 1));
            }
            open.append(*it);
            break;
        }
        case Token::Close:
            // The root entry is never popped, so a stray Close leaves the text in the root style
            // instead of emptying the stack.
            if (open.size() > 1) open.removeLast();
            break;
        }
    }
    return text;
}

} // namespace HighlightEngine
