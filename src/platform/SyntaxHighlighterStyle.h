#pragma once

#include "platform/SyntaxHighlighter.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QStringView>
#include <optional>

// The part of a highlight.js theme that matters for drawing text: rules of class selectors
// (compound and descendant) setting colour, background, weight and style. Everything else
// (tag selectors, pseudo-elements, at-rule blocks, layout properties) is ignored.
class HighlightStyleSheet {
public:
    static HighlightStyleSheet parse(QStringView css);

    // The `.hljs` element's colour and background: the text's default colour and the card.
    std::optional<QColor> foreground() const { return m_root.foreground; }
    std::optional<QColor> background() const { return m_rootBackground; }

    // The style of an element given the classes of it and of its ancestors, outermost first;
    // `parent` is the computed style of its parent element. The `.hljs` root is implied.
    TextStyle styleFor(const QList<QStringList>& elementClasses, const TextStyle& parent) const;
    const TextStyle& rootStyle() const { return m_root; }

    int ruleCount() const { return int(m_rules.size()); }

private:
    struct Declarations {
        std::optional<QColor> color;
        std::optional<QColor> background;
        std::optional<bool> bold;
        std::optional<bool> italic;
    };
    struct Rule {
        // Compound selectors from outermost to innermost; each lists the classes it needs.
        QList<QStringList> compounds;
        int specificity = 0;
        int order = 0;
        Declarations declarations;
    };

    static bool matches(const Rule& rule, const QList<QStringList>& elementClasses);

    QList<Rule> m_rules;
    TextStyle m_root;
    std::optional<QColor> m_rootBackground;
};

// A CSS colour value: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() or a colour name.
std::optional<QColor> parseCssColor(QStringView value);
