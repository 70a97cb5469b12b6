/*
 * Maps the language and theme cases to and from their names through two tables of strings, where
 * case i is named by entry i. Reading a case's name indexes the table, and reading a name back
 * scans the table in order. The static_asserts fail the build when a table's length differs from
 * its enum's case count. They cannot catch two entries that are swapped, so table order must
 * follow the enum by hand. Each allCases list is built once, on its first call. Both qHash
 * overloads hash the name, so equal cases hash alike.
 */
#include "code/SupportedLanguage.h"

#include <QHash>

namespace {

// Entry i is the raw value of SupportedLanguage::Case i. The enumerator auto_ is named "auto",
// without the underscore.
const char* const languageNames[] = {"auto",        "appleScript",
                                     "arduino",     "awk",
                                     "bash",        "basic",
                                     "c",           "cPlusPlus",
                                     "cSharp",      "clojure",
                                     "css",         "dart",
                                     "delphi",      "diff",
                                     "django",      "dockerfile",
                                     "elixir",      "elm",
                                     "erlang",      "gherkin",
                                     "go",          "gradle",
                                     "graphQL",     "haskell",
                                     "html",        "java",
                                     "javaScript",  "json",
                                     "julia",       "kotlin",
                                     "latex",       "less",
                                     "lisp",        "lua",
                                     "makefile",    "markdown",
                                     "mathematica", "matlab",
                                     "nix",         "objectiveC",
                                     "perl",        "php",
                                     "phpTemplate", "plaintext",
                                     "postgreSQL",  "protocolBuffers",
                                     "python",      "pythonRepl",
                                     "r",           "ruby",
                                     "rust",        "scala",
                                     "scss",        "shell",
                                     "sql",         "swift",
                                     "toml",        "typeScript",
                                     "visualBasic", "webAssembly",
                                     "yaml"};
// yaml is the last enumerator, so yaml + 1 is the case count: 61, the same as the entries above.
static_assert(std::size(languageNames) == SupportedLanguage::yaml + 1);

// Display names are matched exactly, spaces and capitals included, so "Atom One" decodes and "atom
// one" gives nothing. This table has 26 entries.
const char* const themeNames[] = {"a11y",        "Atom One",    "Classic",
                                  "Edge",        "GitHub",      "Google",
                                  "Gradient",    "Grayscale",   "Harmonic16",
                                  "Heetch",      "Horizon",     "Humanoid",
                                  "iA",          "Kimbie",      "Panda Syntax",
                                  "Papercolor",  "Paraiso",     "Silk",
                                  "Solar Flare", "Solarized",   "StackOverflow",
                                  "Standard",    "Summerfruit", "Synth Midnight Terminal",
                                  "Tokyo Night", "Unikitty"};
static_assert(std::size(themeNames) == MyHighlightTheme::unikitty + 1);

// Converts 0 to N-1 into cases in enum order. N is passed as the table length, so the list holds
// exactly the cases the static_assert ties to the table.
template <typename T, size_t N> QList<T> casesOf() {
    QList<T> cases;
    for (size_t i = 0; i < N; ++i)
        cases.append(T(typename T::Case(i)));
    return cases;
}

// Compares the raw string against each name in turn, case-sensitively, and the first equal name
// wins. An empty or unknown string matches nothing and gives nullopt.
template <typename T, size_t N>
std::optional<T> fromName(const char* const (&names)[N], const QString& raw) {
    for (size_t i = 0; i < N; ++i) {
        if (raw == QLatin1String(names[i])) return T(typename T::Case(i));
    }
    return std::nullopt;
}

} // namespace

std::optional<SupportedLanguage> SupportedLanguage::fromRawValue(const QString& raw) {
    return fromName<SupportedLanguage>(languageNames, raw);
}

// The function-local static is initialised once, on first use, so every caller gets a reference to
// the same list for the rest of the process.
const QList<SupportedLanguage>& SupportedLanguage::allCases() {
    static const QList<SupportedLanguage> cases =
        casesOf<SupportedLanguage, std::size(languageNames)>();
    return cases;
}

QString SupportedLanguage::rawValue() const {
    return QString::fromLatin1(languageNames[m_case]);
}

HighlightMode SupportedLanguage::highlightMode() const {
    // auto_ asks for automatic detection and is never passed on as a language called "auto". Every
    // other case passes its name, for example "cPlusPlus".
    if (m_case == auto_) return HighlightMode::automatic();
    return HighlightMode::language(rawValue());
}

// Hashing the name stays consistent with operator==, because equal cases always have equal names.
size_t qHash(SupportedLanguage language, size_t seed) {
    return qHash(language.rawValue(), seed);
}

std::optional<MyHighlightTheme> MyHighlightTheme::fromRawValue(const QString& raw) {
    return fromName<MyHighlightTheme>(themeNames, raw);
}

const QList<MyHighlightTheme>& MyHighlightTheme::allCases() {
    static const QList<MyHighlightTheme> cases = casesOf<MyHighlightTheme, std::size(themeNames)>();
    return cases;
}

QString MyHighlightTheme::rawValue() const {
    return QString::fromUtf8(themeNames[m_case]);
}

HighlightTheme MyHighlightTheme::highlighterTheme() const {
    // The highlighter receives the display name unchanged, for example "Tokyo Night".
    return HighlightTheme{rawValue()};
}

size_t qHash(MyHighlightTheme theme, size_t seed) {
    return qHash(theme.rawValue(), seed);
}
