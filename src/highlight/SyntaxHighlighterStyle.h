#pragma once

#include "highlight/SyntaxHighlighter.h"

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

    // Where an element stands for the rules whose selectors name ancestors: for each, how many
    // of its outer compounds the element and its ancestors match, counted from the `.hljs`
    // root. Built one element from its parent's, so styling an element costs the rules, never
    // its depth.
    struct Ancestry {
        QList<quint16> matched;
    };
    Ancestry rootAncestry() const;

    // The style of an element with `classes` whose parent has `parentStyle` and
    // `parentAncestry`; `ancestry`, if given, receives the element's own for its children.
    TextStyle styleFor(const QStringList& classes, const TextStyle& parentStyle,
                       const Ancestry& parentAncestry, Ancestry* ancestry = nullptr) const;
    // The same given the classes of the element and of its ancestors, outermost first;
    // `parent` is the computed style of its parent element. The `.hljs` root is implied.
    TextStyle styleFor(const QList<QStringList>& elementClasses, const TextStyle& parent) const;
    const TextStyle& rootStyle() const { return m_root; }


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
        // Its place in an Ancestry, for rules that name ancestors; -1 otherwise.
        int slot = -1;
    };

    static bool compoundMatches(const QStringList& compound, const QStringList& classes);

    QList<Rule> m_rules;
    // The rules that name ancestors, by slot.
    QList<int> m_ancestorRules;
    TextStyle m_root;
    std::optional<QColor> m_rootBackground;
};

// A CSS colour value: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() or a colour name.
std::optional<QColor> parseCssColor(QStringView value);
