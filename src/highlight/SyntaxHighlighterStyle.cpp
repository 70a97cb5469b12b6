/*
 * Parses a highlight.js theme's CSS into class-selector rules and resolves the style of nested
 * spans from those rules. parse() strips comments and skips at-rule blocks. It keeps only the
 * colour, background, weight and style declarations, and files each selector either into the
 * `.hljs` root style or into m_rules. Rules that name ancestors also get a slot in
 * m_ancestorRules. styleFor() cascades by specificity, then source order, tracking descendant
 * selectors through Ancestry counts handed from parent to child. AttributedString gathers styled
 * runs and turns them into QTextLayout format ranges.
 */
#include "highlight/SyntaxHighlighterStyle.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// An unterminated comment drops the rest of the text. For a closed one, `i` lands on the closing
// slash and the loop's increment moves past it.
QString stripComments(QStringView css) {
    QString out;
    out.reserve(css.size());
    for (qsizetype i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            if (end < 0) break;
            i = end + 1;
            continue;
        }
        out.append(css[i]);
    }
    return out;
}

// Parses one selector into compounds of classes; nothing for selectors we cannot match
// against class lists alone (tags, pseudo-classes, attributes, child combinators).
std::optional<QList<QStringList>> parseSelector(QStringView selector) {
    // Only chains of classes pass, so one part such as `>` or `span` rejects the whole selector.
    // ".hljs-title.class_" yields the compound {"hljs-title", "class_"}.
    static const QRegularExpression compoundPattern(QStringLiteral("^(?:\\.[A-Za-z0-9_-]+)+$"));
    QList<QStringList> compounds;
    const auto parts = selector.split(u' ', Qt::SkipEmptyParts);
    for (QStringView part : parts) {
        const QString compound = part.trimmed().toString();
        if (!compoundPattern.match(compound).hasMatch()) return std::nullopt;
        compounds.append(compound.split(u'.', Qt::SkipEmptyParts));
    }
    if (compounds.isEmpty()) return std::nullopt;
    return compounds;
}

std::optional<bool> parseWeight(const QString& value) {
    if (value == u"bold" || value == u"bolder") return true;
    if (value == u"normal" || value == u"lighter") return false;
    bool ok = false;
    const int weight = value.toInt(&ok);
    // Numeric weights of 600 or more count as bold: "700" gives true and "400" false.
    if (ok) return weight >= 600;
    return std::nullopt;
}

std::optional<bool> parseFontStyle(const QString& value) {
    if (value == u"italic" || value.startsWith(u"oblique")) return true;
    if (value == u"normal") return false;
    return std::nullopt;
}

// Percentages are scaled to `scale` and everything is clamped to 0..scale. For example, "50%" with
// 255 gives 127.5, which qRound makes 128.
int parseChannel(QStringView text, int scale) {
    text = text.trimmed();
    if (text.endsWith(u'%'))
        return qBound(0, qRound(text.chopped(1).toDouble() * scale / 100.0), scale);
    return qBound(0, qRound(text.toDouble()), scale);
}

} // namespace

std::optional<QColor> parseCssColor(QStringView value) {
    value = value.trimmed();
    if (value.isEmpty()) return std::nullopt;
    if (value.startsWith(u'#')) {
        QString hex = value.mid(1).toString();
        if (hex.size() == 4 || hex.size() == 8) {
            // CSS puts alpha last; QColor wants it first.
            const qsizetype channel = hex.size() / 4;
            // Rotates the alpha digits to the front. "#f008" becomes "8f00", and for 8 digits two
            // characters move.
            hex = hex.right(channel) + hex.left(hex.size() - channel);
        }
        QColor color = QColor::fromString(QString(u'#' + hex));
        if (!color.isValid()) return std::nullopt;
        return color;
    }
    const QString lower = value.toString().toLower();
    if (lower.startsWith(u"rgb")) {
        const qsizetype open = lower.indexOf(u'(');
        const qsizetype close = lower.lastIndexOf(u')');
        if (open < 0 || close < open) return std::nullopt;
        QString inner = lower.mid(open + 1, close - open - 1);
        // Turns the space-separated form "rgb(255 0 0 / 50%)" into four parts, with "50%" read as
        // alpha 0.5.
        inner.replace(u'/', u',');
        const QStringList parts =
            inner.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
        if (parts.size() < 3) return std::nullopt;
        QColor color(parseChannel(parts[0], 255), parseChannel(parts[1], 255),
                     parseChannel(parts[2], 255));
        if (parts.size() > 3) {
            const QString a = parts[3].trimmed();
            color.setAlphaF(a.endsWith(u'%') ? a.chopped(1).toFloat() / 100.0f : a.toFloat());
        }
        return color;
    }
    if (lower == u"transparent") return QColor(Qt::transparent);
    // Keywords such as inherit or currentColor and system colours name no fixed colour.
    if (lower == u"inherit" || lower == u"initial" || lower == u"unset" ||
        lower == u"currentcolor" || lower == u"none")
        return std::nullopt;
    QColor named = QColor::fromString(lower);
    if (!named.isValid()) return std::nullopt;
    return named;
}

HighlightStyleSheet HighlightStyleSheet::parse(QStringView cssText) {
    HighlightStyleSheet sheet;
    const QString css = stripComments(cssText);
    Declarations root;
    // Starts below any possible specificity, so the first `.hljs` rule always applies.
    int rootSpecificity = -1;
    int order = 0;
    qsizetype pos = 0;
    while (pos < css.size()) {
        const qsizetype open = css.indexOf(u'{', pos);
        if (open < 0) break;
        const QString prelude = css.mid(pos, open - pos).trimmed();
        // Brace depth is counted from the opening brace. When the block never closes, `pos` runs
        // past the end and parsing stops.
        if (prelude.startsWith(u'@')) {
            // Skip the whole at-rule block (media queries for high-contrast modes and such),
            // counting nested braces.
            int depth = 0;
            qsizetype i = open;
            for (; i < css.size(); ++i) {
                if (css[i] == u'{')
                    ++depth;
                else if (css[i] == u'}' && --depth == 0)
                    break;
            }
            pos = i + 1;
            continue;
        }
        // A plain rule ends at its first closing brace, since nested braces are handled only for
        // at-rules.
        const qsizetype close = css.indexOf(u'}', open);
        if (close < 0) break;
        const QString body = css.mid(open + 1, close - open - 1);
        pos = close + 1;

        Declarations declarations;
        for (const QString& declaration : body.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0) continue;
            const QString property = declaration.left(colon).trimmed().toLower();
            QString value = declaration.mid(colon + 1).trimmed();
            // The flag is stripped and plays no part in ranking; the rule competes by specificity
            // and order alone.
            value.remove(QStringLiteral("!important"));
            value = value.trimmed();
            if (property == u"color") {
                if (auto c = parseCssColor(value)) declarations.color = c;
            } else if (property == u"background" || property == u"background-color") {
                // A gradient or picture background has no single colour we can take.
                if (auto c = parseCssColor(value)) declarations.background = c;
            } else if (property == u"font-weight") {
                declarations.bold = parseWeight(value.toLower());
            } else if (property == u"font-style") {
                declarations.italic = parseFontStyle(value.toLower());
            }
        }
        // A rule with none of the four properties is dropped before it takes an order number.
        if (!declarations.color && !declarations.background && !declarations.bold &&
            !declarations.italic)
            continue;

        for (const QString& selectorText : prelude.split(u',', Qt::SkipEmptyParts)) {
            auto compounds = parseSelector(selectorText.trimmed());
            if (!compounds) continue;
            int specificity = 0;
            for (const QStringList& compound : *compounds)
                specificity += int(compound.size());
            const bool isRoot =
                compounds->size() == 1 && compounds->first() == QStringList{QStringLiteral("hljs")};
            if (isRoot) {
                // Later rules of the same weight win, as in a browser.
                if (specificity >= rootSpecificity) {
                    rootSpecificity = specificity;
                    if (declarations.color) root.color = declarations.color;
                    if (declarations.background) root.background = declarations.background;
                    if (declarations.bold) root.bold = declarations.bold;
                    if (declarations.italic) root.italic = declarations.italic;
                }
                continue;
            }
            // Each selector in a comma list becomes its own rule with the shared declarations and
            // its own order. Specificity is its total class count.
            Rule rule{*compounds, specificity, order++, declarations};
            if (rule.compounds.size() > 1) {
                rule.slot = int(sheet.m_ancestorRules.size());
                sheet.m_ancestorRules.append(int(sheet.m_rules.size()));
            }
            sheet.m_rules.append(std::move(rule));
        }
    }
    sheet.m_root.foreground = root.color;
    sheet.m_root.bold = root.bold.value_or(false);
    sheet.m_root.italic = root.italic.value_or(false);
    // The root background is kept apart from m_root, so styles cascading from m_root carry no
    // background of their own.
    sheet.m_rootBackground = root.background;
    return sheet;
}

// Every class of the compound must be among the element's classes, in any order. An empty compound
// matches anything.
bool HighlightStyleSheet::compoundMatches(const QStringList& compound, const QStringList& classes) {
    for (const QString& c : compound) {
        if (!classes.contains(c)) return false;
    }
    return true;
}

HighlightStyleSheet::Ancestry HighlightStyleSheet::rootAncestry() const {
    // The `.hljs` root sits outside every span: it can only be the outermost ancestor.
    static const QStringList rootClasses{QStringLiteral("hljs")};
    Ancestry root;
    root.matched.reserve(m_ancestorRules.size());
    for (int index : m_ancestorRules)
        root.matched.append(compoundMatches(m_rules[index].compounds.first(), rootClasses) ? 1 : 0);
    return root;
}

TextStyle HighlightStyleSheet::styleFor(const QStringList& classes, const TextStyle& parentStyle,
                                        const Ancestry& parentAncestry, Ancestry* ancestry) const {
    TextStyle style = parentStyle;
    if (ancestry) ancestry->matched.resize(m_ancestorRules.size());
    int colorRank = -1, backgroundRank = -1, boldRank = -1, italicRank = -1;
    for (const Rule& rule : m_rules) {
        const qsizetype ancestors = rule.compounds.size() - 1;
        if (rule.slot >= 0) {
            // Matching the outer compounds in order, each as far out as it can be, finds them
            // among the ancestors whenever they are there at all.
            const quint16 matched = parentAncestry.matched.value(rule.slot);
            if (ancestry)
                ancestry->matched[rule.slot] =
                    matched +
                    (matched < ancestors && compoundMatches(rule.compounds[matched], classes));
            if (matched < ancestors) continue;
        }
        if (!compoundMatches(rule.compounds.last(), classes)) continue;
        // Specificity dominates as long as order stays below 100000. Specificity 2 at order 5
        // gives 200005, which beats any rule of specificity 1.
        const int rank = rule.specificity * 100000 + rule.order;
        const Declarations& d = rule.declarations;
        // Each property keeps its own best rank, so one element can take its colour and its weight
        // from different rules.
        if (d.color && rank > colorRank) {
            colorRank = rank;
            style.foreground = d.color;
        }
        if (d.background && rank > backgroundRank) {
            backgroundRank = rank;
            style.background = d.background;
        }
        if (d.bold && rank > boldRank) {
            boldRank = rank;
            style.bold = *d.bold;
        }
        if (d.italic && rank > italicRank) {
            italicRank = rank;
            style.italic = *d.italic;
        }
    }
    return style;
}

// Rebuilds the ancestry from the root on every call, so its cost grows with depth. The
// intermediate styles are discarded; only their Ancestry is carried down.
TextStyle HighlightStyleSheet::styleFor(const QList<QStringList>& elementClasses,
                                        const TextStyle& parent) const {
    if (elementClasses.isEmpty()) return parent;
    Ancestry ancestry = rootAncestry();
    for (qsizetype i = 0; i + 1 < elementClasses.size(); ++i) {
        Ancestry next;
        styleFor(elementClasses[i], parent, ancestry, &next);
        ancestry = std::move(next);
    }
    return styleFor(elementClasses.last(), parent, ancestry);
}

void AttributedString::append(const QString& part, const std::optional<TextStyle>& style) {
    // An empty part adds nothing, and an unstyled part extends the text without a run.
    if (part.isEmpty()) return;
    const qsizetype start = text.size();
    text.append(part);
    if (!style) return;
    if (!runs.isEmpty()) {
        TextRun& last = runs.last();
        // A part that directly follows a run of the same style lengthens that run instead of
        // adding one.
        if (last.start + last.length == start && last.style == *style) {
            last.length += part.size();
            return;
        }
    }
    runs.append(TextRun{start, part.size(), *style});
}

void AttributedString::prepend(const QString& plain) {
    if (plain.isEmpty()) return;
    text.prepend(plain);
    // Every run shifts by the prepended length, so runs keep pointing at the same characters.
    for (TextRun& run : runs)
        run.start += plain.size();
}

QList<QTextLayout::FormatRange> AttributedString::formats() const {
    return formats(0, text.size());
}

QList<QTextLayout::FormatRange> AttributedString::formats(qsizetype from, qsizetype to) const {
    QList<QTextLayout::FormatRange> out;
    // Runs are sorted and disjoint: the first that ends past `from` is found by bisection, so
    // a line of a long text costs its own runs only.
    auto run = std::partition_point(
        runs.begin(), runs.end(), [from](const TextRun& r) { return r.start + r.length <= from; });
    for (; run != runs.end() && run->start < to; ++run) {
        const qsizetype start = std::max(run->start, from);
        const qsizetype end = std::min(run->start + run->length, to);
        if (end <= start) continue;
        QTextLayout::FormatRange range;
        // Ranges are relative to `from`, so a caller can lay out one line as its own text.
        range.start = int(start - from);
        range.length = int(end - start);
        if (run->style.foreground) range.format.setForeground(*run->style.foreground);
        if (run->style.background) range.format.setBackground(*run->style.background);
        // A false bold or italic sets nothing, so the format keeps the font's default.
        if (run->style.bold) range.format.setFontWeight(QFont::Bold);
        if (run->style.italic) range.format.setFontItalic(true);
        out.append(range);
    }
    return out;
}
