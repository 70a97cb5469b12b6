#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <locale.h>
#include <memory>
#include <vector>

struct pcre2_real_code_16;

// The grammars as the engine runs them: highlight.js's compiled modes, read from the data the
// exporter writes (scripts/export-highlight.js). Patterns compile lazily, on first use, so a
// loaded engine is immutable except for those, and any number of threads may share one.
namespace HighlightEngine {

// Registers the embedded resources (grammar data, theme style sheets); safe to call often.
void initResources();

enum class Callback {
    none,
    precedingDot,
    rememberGroup1,
    rememberGroup1Or2,
    endSameAsBegin,
    atStart,
    mathematicaSymbol,
    jsxTagOpening
};

struct Pattern {
    QString source;
    int groups = 0;
};

// A begin or end scope: one scope around the whole match, or one per capture group.
struct MatchScope {
    QString wrap;
    bool multi = false;
    QHash<int, QString> names;
    QList<int> emit; // sorted group numbers that are emitted
};

struct Rule {
    int pattern = -1;
    enum Type { begin, end, illegal } type = begin;
    int mode = -1;
};

using Code = pcre2_real_code_16;

// The compiled alternation of a mode's rules from one start position on (highlight.js's
// MultiRegex): group numbers of each rule's wrapping group, relative rule positions.
struct Matcher {
    Code* code = nullptr;
    QList<int> ruleOfGroup; // by group number; -1 for a rule's inner groups
    QList<int> firstGroup;  // by relative rule position
};

struct Mode {
    QString scope;
    MatchScope beginScope, endScope;
    int end = -1;
    int keywordPattern = -1;
    int keywords = -1;
    double relevance = 1;
    bool hasSubLanguage = false;
    bool subLanguageIsName = false;
    QStringList subLanguages;
    bool skip = false, excludeBegin = false, excludeEnd = false, returnBegin = false,
         returnEnd = false, endsParent = false, endsWithParent = false;
    Callback beforeBegin = Callback::none, onBegin = Callback::none, onEnd = Callback::none;
    QList<Rule> rules;
    int beginCount = 0;
    int starts = -1;

    // Compiled on first use, by whichever thread gets there first.
    mutable std::atomic<Code*> keywordRe{nullptr};
    mutable std::atomic<Code*> endRe{nullptr};
    std::unique_ptr<std::atomic<Matcher*>[]> matchers;
};

struct LanguageData {
    QString name;
    bool caseInsensitive = false;
    bool unicode = false;
    bool disableAutodetect = false;
    QString supersetOf;
    QHash<QString, QString> classNameAliases;
    std::vector<std::unique_ptr<Mode>> modes;

    QString alias(const QString& scope) const {
        auto it = classNameAliases.constFind(scope);
        return it != classNameAliases.cend() && !it->isEmpty() ? *it : scope;
    }
};

struct Keyword {
    QString scope;
    double relevance = 0;
};

// A locale object of our own for the C locale, freed with its owner.
class CLocale {
public:
    CLocale() : m_locale(newlocale(LC_ALL_MASK, "C", locale_t(0))) {}
    ~CLocale() {
        if (m_locale) freelocale(m_locale);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;
    locale_t get() const { return m_locale; }

private:
    locale_t m_locale;
};

class Engine {
public:
    std::vector<std::unique_ptr<LanguageData>> languages;
    QHash<QString, int> byName;
    QHash<QString, QString> aliases;
    std::vector<Pattern> patterns;
    std::vector<QHash<QString, Keyword>> keywordTables;
    QSet<QString> mathematicaSymbols;
    QStringList order;
    CLocale cLocale;

    // Says once in the log that a grammar cannot be used, however often detection skips it.
    void reportOnce(const QString& failure) {
        QMutexLocker lock(&m_reportedMutex);
        if (m_reported.contains(failure)) return;
        m_reported.insert(failure);
        qWarning("Highlighting leaves a language out: %s", qPrintable(failure));
    }

    ~Engine();

    const LanguageData* language(const QString& name) const {
        auto it = byName.constFind(name);
        if (it == byName.cend()) {
            auto alias = aliases.constFind(name);
            if (alias == aliases.cend()) return nullptr;
            it = byName.constFind(*alias);
            if (it == byName.cend()) return nullptr;
        }
        return languages[size_t(*it)].get();
    }

    static std::shared_ptr<Engine> load(const QByteArray& data);

private:
    QMutex m_reportedMutex;
    QSet<QString> m_reported;
};

// The embedded grammar data; Engine::load makes an engine of its own over such data (the
// shared one is engine()). A grammar whose patterns do not compile is left out of detection
// and fails a request for it alone.
QByteArray grammarData();

} // namespace HighlightEngine
