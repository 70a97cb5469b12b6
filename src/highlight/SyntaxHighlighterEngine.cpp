#include "highlight/SyntaxHighlighterEngine.h"
#include "platform/ProcessMemory.h"
#include "highlight/SyntaxHighlighterStyle.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <clocale>
#include <deque>
#include <locale.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

static void initHighlightResources() {
    // The resources live in a static library; naming them keeps the linker from dropping them.
    Q_INIT_RESOURCE(highlightjs);
}

namespace HighlightEngine {

void initResources() {
    static const bool done = [] {
        initHighlightResources();
        return true;
    }();
    Q_UNUSED(done);
}

const QList<Language>& languages() {
    static const QList<Language> list{
        {"appleScript", "applescript"},
        {"arduino", "arduino"},
        {"awk", "awk"},
        {"bash", "bash"},
        {"basic", "basic"},
        {"c", "c"},
        {"cPlusPlus", "cpp"},
        {"cSharp", "csharp"},
        {"clojure", "clojure"},
        {"css", "css"},
        {"dart", "dart"},
        {"delphi", "delphi"},
        {"diff", "diff"},
        {"django", "django"},
        {"dockerfile", "dockerfile"},
        {"elixir", "elixir"},
        {"elm", "elm"},
        {"erlang", "erlang"},
        {"gherkin", "gherkin"},
        {"go", "go"},
        {"gradle", "gradle"},
        {"graphQL", "graphql"},
        {"haskell", "haskell"},
        {"html", "xml"},
        {"java", "java"},
        {"javaScript", "javascript"},
        {"json", "json"},
        {"julia", "julia"},
        {"kotlin", "kotlin"},
        {"latex", "latex"},
        {"less", "less"},
        {"lisp", "lisp"},
        {"lua", "lua"},
        {"makefile", "makefile"},
        {"markdown", "markdown"},
        {"mathematica", "mathematica"},
        {"matlab", "matlab"},
        {"nix", "nix"},
        {"objectiveC", "objectivec"},
        {"perl", "perl"},
        {"php", "php"},
        {"phpTemplate", "php-template"},
        {"plaintext", "plaintext"},
        {"postgreSQL", "pgsql"},
        {"protocolBuffers", "protobuf"},
        {"python", "python"},
        {"pythonRepl", "python-repl"},
        {"r", "r"},
        {"ruby", "ruby"},
        {"rust", "rust"},
        {"scala", "scala"},
        {"scss", "scss"},
        {"shell", "shell"},
        {"sql", "sql"},
        {"swift", "swift"},
        {"toml", "ini"},
        {"typeScript", "typescript"},
        {"visualBasic", "vbnet"},
        {"webAssembly", "wasm"},
        {"yaml", "yaml"},
    };
    return list;
}

namespace {

// ---- Grammar data --------------------------------------------------------------------------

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

Callback callbackNamed(const QString& name) {
    static const QHash<QString, Callback> table{
        {QStringLiteral("precedingDot"), Callback::precedingDot},
        {QStringLiteral("rememberGroup1"), Callback::rememberGroup1},
        {QStringLiteral("rememberGroup1Or2"), Callback::rememberGroup1Or2},
        {QStringLiteral("endSameAsBegin"), Callback::endSameAsBegin},
        {QStringLiteral("atStart"), Callback::atStart},
        {QStringLiteral("mathematicaSymbol"), Callback::mathematicaSymbol},
        {QStringLiteral("jsxTagOpening"), Callback::jsxTagOpening},
    };
    if (name.isEmpty()) return Callback::none;
    auto it = table.constFind(name);
    // The exporter only writes names this table has; anything else is a build out of step.
    if (it == table.cend())
        throw std::runtime_error("unknown grammar callback " + name.toStdString());
    return *it;
}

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
    bool isSet() const { return multi || !wrap.isEmpty(); }
};

struct Rule {
    int pattern = -1;
    enum Type { begin, end, illegal } type = begin;
    int mode = -1;
};

using Code = pcre2_code_16;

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

    std::atomic<Code*> keywordRe{nullptr};
    std::atomic<Code*> endRe{nullptr};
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

std::mutex compileMutex;

} // namespace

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

    ~Engine() {
        for (auto& language : languages) {
            for (auto& mode : language->modes) {
                pcre2_code_free_16(mode->keywordRe.load());
                pcre2_code_free_16(mode->endRe.load());
                if (!mode->matchers) continue;
                for (qsizetype i = 0; i <= mode->rules.size(); ++i) {
                    if (Matcher* m = mode->matchers[i].load()) {
                        pcre2_code_free_16(m->code);
                        delete m;
                    }
                }
            }
        }
    }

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

namespace {

MatchScope readScope(const QJsonValue& value) {
    MatchScope scope;
    const QJsonObject object = value.toObject();
    if (object.contains(QStringLiteral("wrap")))
        scope.wrap = object.value(QStringLiteral("wrap")).toString();
    if (object.contains(QStringLiteral("multi"))) {
        scope.multi = true;
        const QJsonObject names = object.value(QStringLiteral("multi")).toObject();
        for (auto it = names.begin(); it != names.end(); ++it)
            scope.names.insert(it.key().toInt(), it.value().toString());
        for (const QJsonValue& e : object.value(QStringLiteral("emit")).toArray())
            scope.emit.append(e.toInt());
        std::sort(scope.emit.begin(), scope.emit.end());
    }
    return scope;
}

// One mode as the exporter writes it: a fixed-position array.
std::unique_ptr<Mode> readMode(const QJsonArray& a) {
    auto mode = std::make_unique<Mode>();
    mode->scope = a.at(0).toString();
    mode->beginScope = readScope(a.at(1));
    mode->endScope = readScope(a.at(2));
    mode->end = a.at(3).toInt(-1);
    mode->keywordPattern = a.at(4).toInt(-1);
    mode->keywords = a.at(5).toInt(-1);
    mode->relevance = a.at(6).toDouble(1);
    const QJsonValue sub = a.at(7);
    if (sub.isString()) {
        mode->hasSubLanguage = mode->subLanguageIsName = true;
        mode->subLanguages = {sub.toString()};
    } else if (sub.isArray()) {
        mode->hasSubLanguage = true;
        for (const QJsonValue& s : sub.toArray())
            mode->subLanguages.append(s.toString());
    }
    const int flags = a.at(8).toInt();
    mode->skip = flags & 1;
    mode->excludeBegin = flags & 2;
    mode->excludeEnd = flags & 4;
    mode->returnBegin = flags & 8;
    mode->returnEnd = flags & 16;
    mode->endsParent = flags & 32;
    mode->endsWithParent = flags & 64;
    mode->beforeBegin = callbackNamed(a.at(9).toString());
    mode->onBegin = callbackNamed(a.at(10).toString());
    mode->onEnd = callbackNamed(a.at(11).toString());
    const QJsonArray rules = a.at(12).toArray();
    mode->rules.reserve(rules.size() / 3);
    for (qsizetype i = 0; i + 2 < rules.size(); i += 3) {
        const Rule rule{rules.at(i).toInt(), Rule::Type(rules.at(i + 1).toInt()),
                        rules.at(i + 2).toInt()};
        if (rule.type == Rule::begin) ++mode->beginCount;
        mode->rules.append(rule);
    }
    mode->starts = a.at(13).toInt(-1);
    mode->matchers = std::make_unique<std::atomic<Matcher*>[]>(size_t(mode->rules.size() + 1));
    for (qsizetype i = 0; i <= mode->rules.size(); ++i)
        mode->matchers[i].store(nullptr);
    return mode;
}

} // namespace

QByteArray grammarData() {
    initResources();
    QFile file(QStringLiteral(":/highlightjs/grammars.json"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("grammar data is missing");
    return file.readAll();
}

std::shared_ptr<Engine> loadEngine(const QByteArray& data) {
    return Engine::load(data);
}

std::shared_ptr<Engine> Engine::load(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (document.isNull()) throw std::runtime_error("grammar data does not parse");
    const QJsonObject root = document.object();
    auto engine = std::make_shared<Engine>();

    const QJsonArray patterns = root.value(QStringLiteral("regexes")).toArray();
    engine->patterns.reserve(size_t(patterns.size()));
    for (const QJsonValue& p : patterns) {
        const QJsonArray a = p.toArray();
        engine->patterns.push_back({a.at(0).toString(), a.at(1).toInt()});
    }
    for (const QJsonValue& table : root.value(QStringLiteral("keywords")).toArray()) {
        QHash<QString, Keyword> keywords;
        for (const QJsonValue& group : table.toArray()) {
            const QJsonArray g = group.toArray();
            const Keyword keyword{g.at(0).toString(), g.at(1).toDouble()};
            for (const QJsonValue& word : g.at(2).toArray())
                keywords.insert(word.toString(), keyword);
        }
        engine->keywordTables.push_back(std::move(keywords));
    }
    for (const QJsonValue& s : root.value(QStringLiteral("mathematicaSymbols")).toArray())
        engine->mathematicaSymbols.insert(s.toString());
    const QJsonObject aliases = root.value(QStringLiteral("aliases")).toObject();
    for (auto it = aliases.begin(); it != aliases.end(); ++it)
        engine->aliases.insert(it.key(), it.value().toString());

    for (const QJsonValue& l : root.value(QStringLiteral("languages")).toArray()) {
        const QJsonObject o = l.toObject();
        auto language = std::make_unique<LanguageData>();
        language->name = o.value(QStringLiteral("name")).toString();
        language->caseInsensitive = o.value(QStringLiteral("caseInsensitive")).toBool();
        language->unicode = o.value(QStringLiteral("unicode")).toBool();
        language->disableAutodetect = o.value(QStringLiteral("disableAutodetect")).toBool();
        language->supersetOf = o.value(QStringLiteral("supersetOf")).toString();
        const QJsonObject classAliases = o.value(QStringLiteral("classNameAliases")).toObject();
        for (auto it = classAliases.begin(); it != classAliases.end(); ++it)
            language->classNameAliases.insert(it.key(), it.value().toString());
        for (const QJsonValue& m : o.value(QStringLiteral("modes")).toArray())
            language->modes.push_back(readMode(m.toArray()));
        engine->byName.insert(language->name, int(engine->languages.size()));
        engine->order.append(language->name);
        engine->languages.push_back(std::move(language));
    }
    return engine;
}

namespace {

// ---- Patterns ------------------------------------------------------------------------------

// A pattern that does not compile: its grammar cannot be used, the others still can.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Switches the calling thread to a locale and back.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : m_previous(locale ? uselocale(locale) : locale_t(0)) {}
    ~ThreadLocale() {
        if (m_previous) uselocale(m_previous);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_previous;
};

Code* compile(const Engine& engine, const QString& source, const LanguageData& language,
              bool anchored) {
    uint32_t options = PCRE2_MATCH_UNSET_BACKREF;
    if (language.caseInsensitive) options |= PCRE2_CASELESS;
    if (language.unicode) options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (anchored) options |= PCRE2_ANCHORED;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    Code* code = nullptr;
    {
        // PCRE2 folds the names of Unicode properties with the C library's tolower(), which
        // follows the thread's locale: under a Turkish one "I" stays "I", and \p{XID_Start}
        // names no property. Compiled under the C locale, a pattern means the same to every
        // user.
        const ThreadLocale cLocale(engine.cLocale.get());
        code =
            pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(source.utf16()),
                             PCRE2_SIZE(source.size()), options, &errorCode, &errorOffset, nullptr);
    }
    if (!code) {
        PCRE2_UCHAR16 message[256];
        pcre2_get_error_message_16(errorCode, message, 256);
        throw PatternError(QStringLiteral("a pattern of %1 does not compile at %2: %3")
                               .arg(language.name)
                               .arg(errorOffset)
                               .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(message)))
                               .toStdString());
    }
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    return code;
}

template <class T, class Make> T* lazily(std::atomic<T*>& slot, Make make) {
    T* value = slot.load(std::memory_order_acquire);
    if (value) return value;
    std::lock_guard lock(compileMutex);
    value = slot.load(std::memory_order_relaxed);
    if (!value) {
        value = make();
        slot.store(value, std::memory_order_release);
    }
    return value;
}

// highlight.js's _rewriteBackreferences: each rule in a group of its own, its back
// references moved by the groups before it. The exporter writes back references as \g{n}.
QString joinRules(const Engine& engine, const Mode& mode, int from, Matcher& matcher) {
    QString out;
    int group = 1;
    matcher.ruleOfGroup = {-1};
    for (qsizetype r = from; r < mode.rules.size(); ++r) {
        const Pattern& pattern = engine.patterns[size_t(mode.rules[r].pattern)];
        if (r > from) out += u'|';
        out += u'(';
        const QString& s = pattern.source;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] != u'\\' || i + 1 >= s.size()) {
                out += s[i];
                continue;
            }
            if (s[i + 1] == u'g' && i + 2 < s.size() && s[i + 2] == u'{') {
                const qsizetype close = s.indexOf(u'}', i + 3);
                const int n = QStringView(s).mid(i + 3, close - i - 3).toInt();
                out += QStringLiteral("\\g{%1}").arg(n + group);
                i = close;
                continue;
            }
            out += s[i];
            out += s[i + 1];
            ++i;
        }
        out += u')';
        matcher.firstGroup.append(group);
        matcher.ruleOfGroup.append(int(r));
        for (int g = 0; g < pattern.groups; ++g)
            matcher.ruleOfGroup.append(-1);
        group += pattern.groups + 1;
    }
    return out;
}

const Matcher* matcherOf(const Engine& engine, const LanguageData& language, const Mode& mode,
                         int from) {
    if (from > mode.rules.size()) from = int(mode.rules.size());
    return lazily(mode.matchers[size_t(from)], [&] {
        auto matcher = std::make_unique<Matcher>();
        if (from < mode.rules.size())
            matcher->code =
                compile(engine, joinRules(engine, mode, from, *matcher), language, false);
        return matcher.release();
    });
}

// One thread's match data and JIT stack.
struct MatchSpace {
    pcre2_match_data_16* data = nullptr;
    pcre2_match_context_16* context = nullptr;
    pcre2_jit_stack_16* stack = nullptr;
    uint32_t pairs = 0;

    MatchSpace() {
        context = pcre2_match_context_create_16(nullptr);
        stack = pcre2_jit_stack_create_16(32 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign_16(context, nullptr, stack);
    }
    ~MatchSpace() {
        pcre2_match_data_free_16(data);
        pcre2_jit_stack_free_16(stack);
        pcre2_match_context_free_16(context);
    }
    pcre2_match_data_16* forGroups(uint32_t groups) {
        if (groups + 1 > pairs) {
            pcre2_match_data_free_16(data);
            pairs = std::max<uint32_t>(groups + 1, 64);
            data = pcre2_match_data_create_16(pairs, nullptr);
        }
        return data;
    }
};

MatchSpace& matchSpace() {
    thread_local MatchSpace space;
    return space;
}

// What a grammar's patterns run over. JavaScript reads a lone surrogate as one character of
// its own (of the surrogate category, which no pattern of ours names), while PCRE2 in UTF mode
// matches nothing at all at one, so a string or a tag name would end there. For Unicode
// grammars each lone surrogate stands in as a private-use character: one code unit too, so
// every offset stays, and as foreign to the patterns (the exporter refuses a Unicode pattern
// that could tell the two apart). Other grammars match code units, as JavaScript does without
// the u flag.
QString matchSubject(const QString& text, bool unicode) {
    if (!unicode) return text;
    QString subject = text;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        subject[i] = QChar(char16_t(0xe000 + (c.unicode() - 0xd800)));
    }
    return subject;
}

// Runs a pattern from `start`; returns the ovector or nothing. Offsets are UTF-16 units.
const PCRE2_SIZE* search(Code* code, QStringView subject, qsizetype start, uint32_t groups) {
    if (!code || start > subject.size()) return nullptr;
    MatchSpace& space = matchSpace();
    pcre2_match_data_16* data = space.forGroups(groups);
    const int rc =
        pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject.utf16()),
                       PCRE2_SIZE(subject.size()), PCRE2_SIZE(start), 0, data, space.context);
    if (rc < 0) return nullptr;
    return pcre2_get_ovector_pointer_16(data);
}

// ---- One highlight (highlight.js's _highlight) ---------------------------------------------

struct Frame {
    int mode;
    Frame* parent;
};

// A match of a mode's matcher, trimmed to the rule that matched, as highlight.js sees it.
struct Match {
    qsizetype index = 0;
    int rule = -1;
    int position = 0;
    // Group 0 is the whole match; then the rule's own groups. -1 start: not set.
    QList<std::pair<qsizetype, qsizetype>> groups;

    qsizetype length() const { return groups[0].second - groups[0].first; }
    std::optional<QString> group(const QString& input, int n) const {
        if (n >= groups.size() || groups[n].first < 0) return std::nullopt;
        return input.mid(groups[n].first, groups[n].second - groups[n].first);
    }
};

struct Emitter {
    QList<Token> tokens;
    int depth = 0;

    void addText(const QString& text) {
        if (text.isEmpty()) return;
        if (!tokens.isEmpty() && tokens.last().kind == Token::Text)
            tokens.last().text += text;
        else
            tokens.append(Token{Token::Text, text});
    }
    void open(const QString& scope) {
        tokens.append(Token{Token::Open, scope});
        ++depth;
    }
    void close() {
        if (depth == 0) return;
        tokens.append(Token{Token::Close, {}});
        --depth;
    }
    void closeAll() {
        while (depth > 0)
            close();
    }
    void addSublanguage(const Emitter& sub, const QString& name) {
        if (!name.isEmpty()) tokens.append(Token{Token::Open, QStringLiteral("language:") + name});
        tokens.append(sub.tokens);
        for (int i = 0; i < sub.depth; ++i)
            tokens.append(Token{Token::Close, {}});
        if (!name.isEmpty()) tokens.append(Token{Token::Close, {}});
    }
};

struct Result {
    QString language;
    double relevance = 0;
    // Illegal or failed: the value is the plain code, the emitter holds what was done.
    bool plainValue = false;
    Emitter emitter;
    Frame* top = nullptr;
    // Why the grammar could not be used at all (a pattern that does not compile); the
    // emitter then holds the code as plain text.
    QString failure;
};

struct Context {
    Engine& engine;
    const std::atomic<bool>* cancel;
    std::deque<Frame> frames;

    void checkCancelled() const {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw Cancelled{};
    }
};

Result highlightAutoIn(Context& context, const QString& code, const QStringList* subset);

struct IllegalLexeme {};
struct LoopError {};

bool isJsSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 11 || u == 12 || u == 13 || u == 32 || u == 0xa0 ||
           u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029 ||
           u == 0x202f || u == 0x205f || u == 0x3000 || u == 0xfeff;
}

class Highlight {
public:
    Highlight(Context& context, const QString& languageName, const LanguageData& language,
              const QString& code, bool ignoreIllegals)
        : m_context(context), m_engine(context.engine), m_name(languageName), m_language(language),
          m_code(code), m_subject(matchSubject(code, language.unicode)),
          m_ignoreIllegals(ignoreIllegals), m_regexIndex(language.modes.size(), 0),
          m_beginMatch(language.modes.size()) {}

    Result run(Frame* continuation) {
        Result result;
        result.language = m_name;
        if (continuation) {
            m_top = continuation;
        } else {
            m_context.frames.push_back({0, nullptr});
            m_top = &m_context.frames.back();
        }
        processContinuations();
        qsizetype index = 0;
        int iterations = 0;
        bool resume = false;
        try {
            for (;;) {
                ++iterations;
                if ((iterations & 63) == 0) m_context.checkCancelled();
                if (resume)
                    resume = false;
                else
                    m_regexIndex[size_t(m_top->mode)] = 0;
                std::optional<Match> match = exec(index);
                if (!match) break;
                const QStringView before = QStringView(m_code).mid(index, match->index - index);
                const qsizetype processed = processLexeme(before, &*match, iterations, resume);
                index = match->index + processed;
            }
            processLexeme(index < m_code.size() ? QStringView(m_code).mid(index) : QStringView(),
                          nullptr, iterations, resume);
            m_emitter.closeAll();
            result.relevance = m_relevance;
            result.top = m_top;
        } catch (const IllegalLexeme&) {
            result.relevance = 0;
            result.plainValue = true;
        } catch (const LoopError&) {
            result.relevance = 0;
            result.plainValue = true;
            result.top = m_top;
        } catch (const PatternError& error) {
            result.relevance = 0;
            result.plainValue = true;
            result.failure = QString::fromStdString(error.what());
            m_emitter = {};
            m_emitter.addText(m_code);
        }
        result.emitter = std::move(m_emitter);
        return result;
    }

private:
    const Mode& mode(int id) const { return *m_language.modes[size_t(id)]; }

    // highlight.js's ResumableMultiRegex.exec at lastIndex = index.
    std::optional<Match> exec(qsizetype index) {
        const Mode& top = mode(m_top->mode);
        int& regexIndex = m_regexIndex[size_t(m_top->mode)];
        std::optional<Match> result = execMatcher(top, regexIndex, index);
        if (regexIndex != 0) {
            if (!(result && result->index == index)) result = execMatcher(top, 0, index + 1);
        }
        if (result) {
            regexIndex += result->position + 1;
            if (regexIndex == top.beginCount) regexIndex = 0;
        }
        return result;
    }

    std::optional<Match> execMatcher(const Mode& top, int from, qsizetype index) {
        if (from >= top.rules.size()) return std::nullopt;
        const Matcher* matcher = matcherOf(m_engine, m_language, top, from);
        const uint32_t groups = uint32_t(matcher->ruleOfGroup.size() - 1);
        const PCRE2_SIZE* ov = search(matcher->code, m_subject, index, groups);
        if (!ov) return std::nullopt;
        Match match;
        match.index = qsizetype(ov[0]);
        for (qsizetype g = 1; g < matcher->ruleOfGroup.size(); ++g) {
            if (ov[2 * g] == PCRE2_UNSET) continue;
            const int rule = matcher->ruleOfGroup[g];
            if (rule < 0) continue;
            match.rule = rule;
            match.position = rule - from;
            const int ruleGroups = m_engine.patterns[size_t(top.rules[rule].pattern)].groups;
            for (qsizetype k = g; k <= g + ruleGroups; ++k) {
                if (ov[2 * k] == PCRE2_UNSET)
                    match.groups.append({-1, -1});
                else
                    match.groups.append({qsizetype(ov[2 * k]), qsizetype(ov[2 * k + 1])});
            }
            break;
        }
        if (match.rule < 0) return std::nullopt;
        return match;
    }

    void processKeywords() {
        const Mode& top = mode(m_top->mode);
        if (top.keywords < 0) {
            m_emitter.addText(m_modeBuffer);
            return;
        }
        const auto& keywords = m_engine.keywordTables[size_t(top.keywords)];
        Code* re = lazily(const_cast<Mode&>(top).keywordRe, [&] {
            return compile(m_engine, m_engine.patterns[size_t(top.keywordPattern)].source,
                           m_language, false);
        });
        const uint32_t groups = uint32_t(m_engine.patterns[size_t(top.keywordPattern)].groups);
        qsizetype lastIndex = 0;
        QString buf;
        const QString buffer = m_modeBuffer;
        const QString subject = matchSubject(buffer, m_language.unicode);
        for (;;) {
            const PCRE2_SIZE* ov = search(re, subject, lastIndex, groups);
            if (!ov) break;
            const qsizetype start = qsizetype(ov[0]), end = qsizetype(ov[1]);
            buf += QStringView(buffer).mid(lastIndex, start - lastIndex);
            const QString matched = buffer.mid(start, end - start);
            const QString word = m_language.caseInsensitive ? matched.toLower() : matched;
            auto it = keywords.constFind(word);
            if (it != keywords.cend()) {
                m_emitter.addText(buf);
                buf.clear();
                int& hits = m_keywordHits[word];
                ++hits;
                if (hits <= 7) m_relevance += it->relevance;
                if (it->scope.startsWith(u'_'))
                    buf += matched;
                else
                    emitKeyword(matched, m_language.alias(it->scope));
            } else {
                buf += matched;
            }
            // A keyword pattern never matches empty; were one to, step on rather than spin.
            lastIndex = end > start ? end : end + 1;
            if (lastIndex > buffer.size()) break;
        }
        if (lastIndex < buffer.size()) buf += QStringView(buffer).mid(lastIndex);
        m_emitter.addText(buf);
    }

    void processSubLanguage() {
        if (m_modeBuffer.isEmpty()) return;
        const Mode& top = mode(m_top->mode);
        Result result;
        if (top.subLanguageIsName) {
            const QString& name = top.subLanguages.first();
            const LanguageData* sub =
                m_engine.byName.contains(name) ? m_engine.language(name) : nullptr;
            if (!sub) {
                m_emitter.addText(m_modeBuffer);
                return;
            }
            Highlight nested(m_context, name, *sub, m_modeBuffer, true);
            result = nested.run(m_continuations.value(name, nullptr));
            m_continuations.insert(name, result.top);
            if (!result.failure.isEmpty()) {
                // A grammar that cannot be used leaves its part of the text plain.
                m_engine.reportOnce(result.failure);
                m_emitter.addText(m_modeBuffer);
                return;
            }
        } else {
            result = highlightAutoIn(m_context, m_modeBuffer,
                                     top.subLanguages.isEmpty() ? nullptr : &top.subLanguages);
        }
        if (mode(m_top->mode).relevance > 0) m_relevance += result.relevance;
        m_emitter.addSublanguage(result.emitter, result.language);
    }

    void processBuffer() {
        if (mode(m_top->mode).hasSubLanguage)
            processSubLanguage();
        else
            processKeywords();
        m_modeBuffer.clear();
    }

    // An unset group (nullopt) still opens and closes its scope, as highlight.js does.
    void emitKeyword(const std::optional<QString>& keyword, const QString& scope) {
        if (keyword && keyword->isEmpty()) return;
        m_emitter.open(scope);
        if (keyword) m_emitter.addText(*keyword);
        m_emitter.close();
    }

    void emitMultiClass(const MatchScope& scope, const Match& match) {
        for (int i : scope.emit) {
            if (i >= match.groups.size()) break;
            const QString klass = m_language.alias(scope.names.value(i));
            const std::optional<QString> text = match.group(m_code, i);
            if (!klass.isEmpty()) {
                emitKeyword(text, klass);
            } else {
                // JavaScript would read an unset group as the word "undefined" here.
                m_modeBuffer = text ? *text
                                    : (mode(m_top->mode).keywords >= 0 ? QStringLiteral("undefined")
                                                                       : QString());
                processKeywords();
                m_modeBuffer.clear();
            }
        }
    }

    void startNewMode(int id, const Match& match) {
        const Mode& m = mode(id);
        if (!m.scope.isEmpty()) m_emitter.open(m_language.alias(m.scope));
        if (!m.beginScope.wrap.isEmpty()) {
            emitKeyword(m_modeBuffer, m_language.alias(m.beginScope.wrap));
            m_modeBuffer.clear();
        } else if (m.beginScope.multi) {
            emitMultiClass(m.beginScope, match);
            m_modeBuffer.clear();
        }
        m_context.frames.push_back({id, m_top});
        m_top = &m_context.frames.back();
    }

    // Whether a callback lets the match stand.
    bool callbackAccepts(Callback callback, int modeId, const Match& match) {
        switch (callback) {
        case Callback::none:
            return true;
        case Callback::precedingDot:
            return !(match.index > 0 && m_code[match.index - 1] == u'.');
        case Callback::atStart:
            return match.index == 0;
        case Callback::rememberGroup1:
            m_beginMatch[size_t(modeId)] = match.group(m_code, 1);
            return true;
        case Callback::rememberGroup1Or2: {
            std::optional<QString> g = match.group(m_code, 1);
            if (!g || g->isEmpty()) g = match.group(m_code, 2);
            m_beginMatch[size_t(modeId)] = g;
            return true;
        }
        case Callback::endSameAsBegin:
            return m_beginMatch[size_t(modeId)] == match.group(m_code, 1);
        case Callback::mathematicaSymbol:
            return m_engine.mathematicaSymbols.contains(*match.group(m_code, 0));
        case Callback::jsxTagOpening:
            return jsxTagOpening(match);
        }
        return true;
    }

    bool jsxTagOpening(const Match& match) {
        const qsizetype after = match.index + match.length();
        const QChar next = after < m_code.size() ? m_code[after] : QChar();
        if (after < m_code.size() && (next == u'<' || next == u',')) return false;
        bool accept = true;
        if (after < m_code.size() && next == u'>') {
            const QString tag =
                QStringLiteral("</") + m_code.mid(match.index + 1, match.length() - 1);
            if (m_code.indexOf(tag, after) < 0) accept = false;
        }
        qsizetype i = after;
        while (i < m_code.size() && isJsSpace(m_code[i]))
            ++i;
        if (i < m_code.size() && m_code[i] == u'=') return false;
        if (i > after && QStringView(m_code).mid(i).startsWith(u"extends")) {
            qsizetype j = i + 7;
            const qsizetype spaces = j;
            while (j < m_code.size() && isJsSpace(m_code[j]))
                ++j;
            if (j > spaces) return false;
        }
        return accept;
    }

    // highlight.js's endOfMode; nullptr for no end.
    Frame* endOfMode(Frame* frame, const Match& match) {
        const Mode& m = mode(frame->mode);
        bool matched = false;
        if (m.end >= 0) {
            Code* re = lazily(const_cast<Mode&>(m).endRe, [&] {
                return compile(m_engine, m_engine.patterns[size_t(m.end)].source, m_language, true);
            });
            matched = search(re, QStringView(m_subject).mid(match.index), 0,
                             uint32_t(m_engine.patterns[size_t(m.end)].groups)) != nullptr;
        }
        if (matched) {
            if (m.onEnd != Callback::none && !callbackAccepts(m.onEnd, frame->mode, match))
                matched = false;
            if (matched) {
                while (mode(frame->mode).endsParent && frame->parent)
                    frame = frame->parent;
                return frame;
            }
        }
        if (m.endsWithParent && frame->parent) return endOfMode(frame->parent, match);
        return nullptr;
    }

    qsizetype doIgnore(const QString& lexeme, bool& resume) {
        if (m_regexIndex[size_t(m_top->mode)] == 0) {
            // JavaScript's lexeme[0] of an empty lexeme is undefined, which becomes text.
            m_modeBuffer += lexeme.isEmpty() ? QStringLiteral("undefined") : QString(lexeme[0]);
            return 1;
        }
        resume = true;
        return 0;
    }

    qsizetype doBeginMatch(const Match& match, bool& resume) {
        const QString lexeme = *match.group(m_code, 0);
        const Mode& top = mode(m_top->mode);
        const int id = top.rules[match.rule].mode;
        const Mode& newMode = mode(id);
        if (!callbackAccepts(newMode.beforeBegin, id, match)) return doIgnore(lexeme, resume);
        if (!callbackAccepts(newMode.onBegin, id, match)) return doIgnore(lexeme, resume);
        if (newMode.skip) {
            m_modeBuffer += lexeme;
        } else {
            if (newMode.excludeBegin) m_modeBuffer += lexeme;
            processBuffer();
            if (!newMode.returnBegin && !newMode.excludeBegin) m_modeBuffer = lexeme;
        }
        startNewMode(id, match);
        return newMode.returnBegin ? 0 : lexeme.size();
    }

    std::optional<qsizetype> doEndMatch(const Match& match) {
        const QString lexeme = *match.group(m_code, 0);
        Frame* endMode = endOfMode(m_top, match);
        if (!endMode) return std::nullopt;
        const Mode& origin = mode(m_top->mode);
        if (!origin.endScope.wrap.isEmpty()) {
            processBuffer();
            emitKeyword(lexeme, origin.endScope.wrap);
        } else if (origin.endScope.multi) {
            processBuffer();
            emitMultiClass(origin.endScope, match);
        } else if (origin.skip) {
            m_modeBuffer += lexeme;
        } else {
            if (!(origin.returnEnd || origin.excludeEnd)) m_modeBuffer += lexeme;
            processBuffer();
            if (origin.excludeEnd) m_modeBuffer = lexeme;
        }
        do {
            const Mode& m = mode(m_top->mode);
            if (!m.scope.isEmpty()) m_emitter.close();
            if (!m.skip && !m.hasSubLanguage) m_relevance += m.relevance;
            m_top = m_top->parent;
        } while (m_top != endMode->parent);
        if (mode(endMode->mode).starts >= 0) startNewMode(mode(endMode->mode).starts, match);
        return origin.returnEnd ? 0 : lexeme.size();
    }

    void processContinuations() {
        QStringList scopes;
        for (Frame* f = m_top; f->parent; f = f->parent) {
            const QString& scope = mode(f->mode).scope;
            if (!scope.isEmpty()) scopes.prepend(scope);
        }
        for (const QString& scope : scopes)
            m_emitter.open(scope);
    }

    qsizetype processLexeme(QStringView before, const Match* match, int iterations, bool& resume) {
        m_modeBuffer += before;
        if (!match) {
            processBuffer();
            return 0;
        }
        const Rule::Type type = mode(m_top->mode).rules[match->rule].type;
        const qsizetype length = match->length();
        if (m_lastType == Rule::begin && type == Rule::end && m_lastIndex == match->index &&
            length == 0) {
            m_modeBuffer += m_code.mid(match->index, 1);
            return 1;
        }
        m_lastType = type;
        m_lastIndex = match->index;
        if (type == Rule::begin) return doBeginMatch(*match, resume);
        if (type == Rule::illegal && !m_ignoreIllegals) throw IllegalLexeme{};
        if (type == Rule::end) {
            if (auto processed = doEndMatch(*match)) return *processed;
        }
        if (type == Rule::illegal && length == 0) {
            m_modeBuffer += u'\n';
            return 1;
        }
        if (iterations > 100000 && iterations > match->index * 3) throw LoopError{};
        m_modeBuffer += *match->group(m_code, 0);
        return length;
    }

    Context& m_context;
    Engine& m_engine;
    QString m_name;
    const LanguageData& m_language;
    const QString& m_code;
    // m_code as the patterns see it (the same length).
    const QString m_subject;
    bool m_ignoreIllegals;
    std::vector<int> m_regexIndex;
    std::vector<std::optional<QString>> m_beginMatch;
    QHash<QString, int> m_keywordHits;
    QHash<QString, Frame*> m_continuations;
    Emitter m_emitter;
    QString m_modeBuffer;
    double m_relevance = 0;
    Frame* m_top = nullptr;
    std::optional<Rule::Type> m_lastType;
    qsizetype m_lastIndex = -1;
};

Result highlightIn(Context& context, const QString& name, const QString& code,
                   bool ignoreIllegals) {
    const LanguageData* language = context.engine.language(name);
    if (!language) throw std::invalid_argument("unknown language " + name.toStdString());
    Highlight highlight(context, name, *language, code, ignoreIllegals);
    return highlight.run(nullptr);
}

// V8's sort for arrays this short (under 64): a binary insertion sort after the first run,
// which is how node orders detection candidates, inconsistent comparisons and all.
template <class T, class Compare> void v8Sort(QList<T>& a, Compare compare) {
    const qsizetype n = a.size();
    if (n < 2) return;
    qsizetype run = 2;
    const bool descending = compare(a[1], a[0]) < 0;
    for (qsizetype i = 2; i < n; ++i) {
        const int order = compare(a[i], a[i - 1]);
        if (descending ? order >= 0 : order < 0) break;
        ++run;
    }
    if (descending) std::reverse(a.begin(), a.begin() + run);
    for (qsizetype start = run; start < n; ++start) {
        qsizetype left = 0, right = start;
        T pivot = std::move(a[start]);
        while (left < right) {
            const qsizetype mid = left + ((right - left) >> 1);
            if (compare(pivot, a[mid]) < 0)
                right = mid;
            else
                left = mid + 1;
        }
        for (qsizetype p = start; p > left; --p)
            a[p] = std::move(a[p - 1]);
        a[left] = std::move(pivot);
    }
}

Result highlightAutoIn(Context& context, const QString& code, const QStringList* subset) {
    Engine& engine = context.engine;
    QList<Result> results;
    Result plain;
    plain.emitter.addText(code);
    results.append(std::move(plain));
    for (const QString& name : subset ? *subset : engine.order) {
        const LanguageData* language = engine.language(name);
        if (!language || language->disableAutodetect) continue;
        context.checkCancelled();
        Result result = highlightIn(context, name, code, false);
        // A grammar that cannot be used is no candidate; the others still are.
        if (!result.failure.isEmpty()) {
            engine.reportOnce(result.failure);
            continue;
        }
        results.append(std::move(result));
    }
    v8Sort(results, [&](const Result& a, const Result& b) {
        if (a.relevance != b.relevance) return b.relevance > a.relevance ? 1 : -1;
        if (!a.language.isEmpty() && !b.language.isEmpty()) {
            if (engine.language(a.language)->supersetOf == b.language) return 1;
            if (engine.language(b.language)->supersetOf == a.language) return -1;
        }
        return 0;
    });
    return std::move(results.first());
}

Output outputOf(Result&& result, const QString& code) {
    Output output;
    output.language = result.language;
    output.relevance = result.relevance;
    if (result.plainValue) {
        if (!code.isEmpty()) output.tokens.append(Token{Token::Text, code});
    } else {
        output.tokens = std::move(result.emitter.tokens);
    }
    return output;
}

QMutex engineMutex;
std::weak_ptr<Engine> loadedEngine;
std::shared_ptr<Engine> heldEngine;
int engineUsers = 0;

} // namespace

std::shared_ptr<Engine> engine() {
    QMutexLocker lock(&engineMutex);
    std::shared_ptr<Engine> shared = loadedEngine.lock();
    if (!shared) {
        shared = Engine::load(grammarData());
        loadedEngine = shared;
    }
    if (engineUsers > 0) heldEngine = shared;
    return shared;
}

QThreadPool* workers();

void retain() {
    QMutexLocker lock(&engineMutex);
    // The first highlighter starts loading the grammars at once, so they are ready by the
    // time its card is shown and asks for colours.
    if (++engineUsers == 1 && !heldEngine) {
        workers()->start([] {
            try {
                engine();
            } catch (const std::exception&) {
                // The request that needs them reports the failure.
            }
        });
    }
}

void release() {
    std::shared_ptr<Engine> dropped;
    QMutexLocker lock(&engineMutex);
    if (--engineUsers == 0) dropped = std::move(heldEngine);
    lock.unlock();
    // The freed heap goes back to the system with the rest of the palette's memory
    // (ProcessMemory::releaseIdleMemory, once the last window has closed).
    dropped.reset();
}

Output highlight(Engine& engine, const QString& code, const QString& grammar,
                 const std::atomic<bool>* cancel) {
    Context context{engine, cancel, {}};
    Result result = highlightIn(context, grammar, code, true);
    if (!result.failure.isEmpty()) throw std::runtime_error(result.failure.toStdString());
    return outputOf(std::move(result), code);
}

Output highlightAuto(Engine& engine, const QString& code, const std::atomic<bool>* cancel) {
    Context context{engine, cancel, {}};
    return outputOf(highlightAutoIn(context, code, nullptr), code);
}

QStringList registrationOrder(Engine& engine) {
    return engine.order;
}

namespace {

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
    QHash<QString, int> scopeIds;
    QList<QStringList> scopeClasses;
    QHash<quint64, int> pathIds;
    QList<Path> paths{{sheet.rootStyle(), sheet.rootAncestry()}};
    QList<int> open{0};
    qsizetype done = 0;
    for (const Token& token : output.tokens) {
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
                scopeClasses.append(cssClass(token.text).split(u' ', Qt::SkipEmptyParts));
            }
            const int scope = *known;
            const int parent = open.last();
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
            if (open.size() > 1) open.removeLast();
            break;
        }
    }
    return text;
}

namespace {

QString detectionSample(const QString& code) {
    qsizetype end = 0;
    for (int lines = 0; lines < detectionLines && end < code.size(); ++lines) {
        const qsizetype next = code.indexOf(u'\n', end);
        end = next < 0 ? code.size() : next + 1;
    }
    // A few huge lines (minified code) judge by their start as well.
    return code.left(std::min<qsizetype>(end, 8000));
}

QString grammarOf(const QString& name) {
    for (const Language& language : languages()) {
        if (name == QLatin1String(language.name)) return QString::fromLatin1(language.grammar);
    }
    return {};
}

QString nameOf(const QString& grammar) {
    for (const Language& language : languages()) {
        if (grammar == QLatin1String(language.grammar)) return QString::fromLatin1(language.name);
    }
    return {};
}

// Themes are asked for again and again; their sheets are parsed once.
std::shared_ptr<const HighlightStyleSheet> styleSheet(const QString& css) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const HighlightStyleSheet>> sheets;
    static const int released = ProcessMemory::addIdleRelease([] {
        QMutexLocker lock(&mutex);
        sheets.clear();
    });
    Q_UNUSED(released);
    QMutexLocker lock(&mutex);
    auto it = sheets.constFind(css);
    if (it != sheets.cend()) return *it;
    if (sheets.size() >= 64) sheets.clear();
    auto sheet = std::make_shared<const HighlightStyleSheet>(HighlightStyleSheet::parse(css));
    sheets.insert(css, sheet);
    return sheet;
}

HighlightResult answer(const QString& code, const HighlightMode& mode, const QString& css,
                       const std::atomic<bool>* cancel) {
    HighlightResult result;
    QString grammar;
    if (mode.languageName) {
        grammar = grammarOf(*mode.languageName);
        if (grammar.isEmpty()) {
            result.error = QStringLiteral("Unknown language: %1").arg(*mode.languageName);
            return result;
        }
    }
    try {
        std::shared_ptr<Engine> shared = engine();
        Output output;
        if (!grammar.isEmpty()) {
            output = highlight(*shared, code, grammar, cancel);
        } else {
            const QString sample = detectionSample(code);
            output = highlightAuto(*shared, sample, cancel);
            if (sample.size() < code.size())
                output = highlight(*shared, code,
                                   output.language.isEmpty() ? QStringLiteral("plaintext")
                                                             : output.language,
                                   cancel);
        }
        const auto parsed = styleSheet(css);
        const HighlightStyleSheet& sheet = *parsed;
        result.attributedText = toAttributed(output, sheet, cancel);
        result.language = nameOf(output.language);
        result.relevance = int(output.relevance);
        result.foreground = sheet.foreground().value_or(QColor(Qt::black));
        result.background = sheet.background().value_or(QColor(Qt::white));
    } catch (const std::exception& e) {
        result = {};
        result.error = QStringLiteral("Highlighting failed: ") + QString::fromStdString(e.what());
    }
    return result;
}

} // namespace

QThreadPool* workers() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Each card gets a thread of its own up to this many, so one long text never holds
        // up the next card; idle threads go soon, taking their match memory with them.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        p->setExpiryTimeout(2000);
        return p;
    }();
    return pool;
}

QFuture<HighlightResult> submit(const QString& code, const HighlightMode& mode,
                                const QString& styleSheet,
                                std::shared_ptr<std::atomic<bool>> cancel) {
    auto promise = std::make_shared<QPromise<HighlightResult>>();
    QFuture<HighlightResult> future = promise->future();
    promise->start();
    workers()->start([promise, code, mode, styleSheet, cancel] {
        bool answered = false;
        if (!cancel->load()) {
            try {
                HighlightResult result = answer(code, mode, styleSheet, cancel.get());
                if (!cancel->load()) answered = promise->addResult(std::move(result));
            } catch (const Cancelled&) {
            }
        }
        // A stopped request ends cancelled, so continuations expecting a result do not run.
        if (!answered) promise->future().cancel();
        promise->finish();
    });
    return future;
}

} // namespace HighlightEngine
