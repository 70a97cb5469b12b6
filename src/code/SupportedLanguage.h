#pragma once

#include "highlight/SyntaxHighlighter.h"

#include <QList>
#include <QString>
#include <optional>

// The languages a code card can be highlighted as. The raw value is the case name: what the
// picker shows and what the highlighter receives; `auto` asks for automatic detection.
class SupportedLanguage {
public:
    enum Case {
        auto_,
        appleScript,
        arduino,
        awk,
        bash,
        basic,
        c,
        cPlusPlus,
        cSharp,
        clojure,
        css,
        dart,
        delphi,
        diff,
        django,
        dockerfile,
        elixir,
        elm,
        erlang,
        gherkin,
        go,
        gradle,
        graphQL,
        haskell,
        html,
        java,
        javaScript,
        json,
        julia,
        kotlin,
        latex,
        less,
        lisp,
        lua,
        makefile,
        markdown,
        mathematica,
        matlab,
        nix,
        objectiveC,
        perl,
        php,
        phpTemplate,
        plaintext,
        postgreSQL,
        protocolBuffers,
        python,
        pythonRepl,
        r,
        ruby,
        rust,
        scala,
        scss,
        shell,
        sql,
        swift,
        toml,
        typeScript,
        visualBasic,
        webAssembly,
        yaml
    };

    constexpr SupportedLanguage(Case value = auto_) : m_case(value) {}

    static std::optional<SupportedLanguage> fromRawValue(const QString& raw);
    static const QList<SupportedLanguage>& allCases();

    QString rawValue() const;
    Case value() const { return m_case; }
    // Automatic detection for `auto`, otherwise the raw value as the language name.
    HighlightMode highlightMode() const;

    bool operator==(const SupportedLanguage&) const = default;

private:
    Case m_case;
};

size_t qHash(SupportedLanguage language, size_t seed = 0);

// The colour themes a code card offers; the raw value is the display name, which is also the
// highlighter's name for the theme.
class MyHighlightTheme {
public:
    enum Case {
        a11y,
        atomOne,
        classic,
        edge,
        github,
        google,
        gradient,
        grayscale,
        harmonic16,
        heetch,
        horizon,
        humanoid,
        ia,
        kimbie,
        pandaSyntax,
        papercolor,
        paraiso,
        silk,
        solarFlare,
        solarized,
        stackoverflow,
        standard,
        summerfruit,
        synthMidnightTerminal,
        tokyoNight,
        unikitty
    };

    constexpr MyHighlightTheme(Case value = atomOne) : m_case(value) {}

    static std::optional<MyHighlightTheme> fromRawValue(const QString& raw);
    static const QList<MyHighlightTheme>& allCases();

    QString rawValue() const;
    Case value() const { return m_case; }
    // The highlighter's theme of the same display name; every case has one.
    HighlightTheme highlighterTheme() const;

    bool operator==(const MyHighlightTheme&) const = default;

private:
    Case m_case;
};

size_t qHash(MyHighlightTheme theme, size_t seed = 0);
