/*
 * Loads the highlighting grammars from a bundled JSON resource into an Engine. The data's format
 * number is checked first. Each record's field positions are then resolved from the data's own
 * layouts. After that it reads the regex patterns, the keyword tables, a symbol set, aliases and
 * the languages, whose modes carry flat rule lists and empty matcher slots. Any mismatch or
 * unreadable part throws std::runtime_error and the whole load fails. ~Engine frees every compiled
 * PCRE2 pattern the modes have come to hold.
 */
#include "highlight/HighlightGrammar.h"

// The width must be defined before pcre2.h is included to select the 16-bit API (the _16
// functions), whose code units match QString's UTF-16.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>
#include <string>

static void initHighlightResources() {
    // The resources live in a static library; naming them keeps the linker from dropping them.
    Q_INIT_RESOURCE(highlightjs);
}

namespace HighlightEngine {

// The function-local static runs the registration once, even with concurrent callers; later calls
// do nothing.
void initResources() {
    static const bool done = [] {
        initHighlightResources();
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Maps a callback name from the data to its enum value. An empty name means no callback. The table
// is built on first use.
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

// The data format this reader knows (the exporter's FORMAT).
constexpr int dataFormat = 1;

// Where each field of a record lies. The exporter writes records as arrays and names their
// fields once, in the data's "layouts"; each field read here is found by its name, and data
// lacking one, or naming one this reader never asks for, is refused rather than misread.
class Layout {
public:
    // A record missing from layouts reads as an empty array, so the first field asked for throws.
    Layout(const QJsonObject& layouts, const char* record)
        : m_record(record), m_names(layouts.value(QLatin1String(record)).toArray()) {}

    // The position of a field (for a flag, its bit).
    int operator()(const char* field) {
        // A linear search; the field's position is its index in the names array. Each field that
        // is found is remembered for checkAllKnown.
        for (qsizetype at = 0; at < m_names.size(); ++at) {
            if (m_names.at(at).toString() == QLatin1String(field)) {
                m_known.append(QString::fromLatin1(field));
                return int(at);
            }
        }
        throw std::runtime_error("grammar data has no " + m_record + " field " + field);
    }
    // Refuses data whose record has a field that was not asked for.
    void checkAllKnown() const {
        // Only meaningful after every field has been asked for, which is the order Layouts keeps.
        for (const QJsonValue& name : m_names) {
            if (!m_known.contains(name.toString()))
                throw std::runtime_error(
                    "grammar data has a " + m_record +
                    " field this build does not know: " + name.toString().toStdString());
        }
    }
    // The number of fields, used as the stride of the flat rule lists.
    qsizetype size() const { return m_names.size(); }

private:
    std::string m_record;
    QJsonArray m_names;
    QStringList m_known;
};

// Indices into a mode's array.
struct ModeFields {
    int scope, beginScope, endScope, end, keywordPattern, keywords, relevance, subLanguage, flags,
        beforeBegin, onBegin, onEnd, rules, starts;
};
// Bit numbers within the mode's flags integer.
struct ModeFlags {
    int skip, excludeBegin, excludeEnd, returnBegin, returnEnd, endsParent, endsWithParent;
};
// size is the field count, not a position.
struct RuleFields {
    int pattern, type, mode, size;
};
struct RegexFields {
    int source, groups;
};
struct KeywordFields {
    int scope, relevance, words;
};

// Every record's fields, found in the data's layouts.
struct Layouts {
    ModeFields mode;
    ModeFlags flag;
    RuleFields rule;
    RegexFields regex;
    KeywordFields keyword;

    // Each record is resolved in full and then checked, so a missing or extra field anywhere stops
    // the load before any record is read.
    explicit Layouts(const QJsonObject& layouts) {
        Layout m(layouts, "mode");
        mode = {.scope = m("scope"),
                .beginScope = m("beginScope"),
                .endScope = m("endScope"),
                .end = m("end"),
                .keywordPattern = m("keywordPattern"),
                .keywords = m("keywords"),
                .relevance = m("relevance"),
                .subLanguage = m("subLanguage"),
                .flags = m("flags"),
                .beforeBegin = m("beforeBegin"),
                .onBegin = m("onBegin"),
                .onEnd = m("onEnd"),
                .rules = m("rules"),
                .starts = m("starts")};
        m.checkAllKnown();
        Layout f(layouts, "modeFlags");
        flag = {.skip = f("skip"),
                .excludeBegin = f("excludeBegin"),
                .excludeEnd = f("excludeEnd"),
                .returnBegin = f("returnBegin"),
                .returnEnd = f("returnEnd"),
                .endsParent = f("endsParent"),
                .endsWithParent = f("endsWithParent")};
        f.checkAllKnown();
        Layout r(layouts, "rule");
        // size comes from the names count, so a rule record's length follows the data.
        rule = {
            .pattern = r("pattern"), .type = r("type"), .mode = r("mode"), .size = int(r.size())};
        r.checkAllKnown();
        Layout x(layouts, "regex");
        regex = {.source = x("source"), .groups = x("groups")};
        x.checkAllKnown();
        Layout k(layouts, "keywordGroup");
        keyword = {.scope = k("scope"), .relevance = k("relevance"), .words = k("words")};
        k.checkAllKnown();
    }
};

// A value that is not an object gives an empty scope. In the multi case, group numbers arrive as
// string keys and are converted to ints, and the emitted group list is sorted ascending.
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

std::unique_ptr<Mode> readMode(const QJsonArray& a, const Layouts& layouts) {
    const ModeFields& field = layouts.mode;
    auto mode = std::make_unique<Mode>();
    mode->scope = a.at(field.scope).toString();
    mode->beginScope = readScope(a.at(field.beginScope));
    mode->endScope = readScope(a.at(field.endScope));
    // A missing or non-number entry reads as -1, meaning none. A missing relevance reads as 1.
    mode->end = a.at(field.end).toInt(-1);
    mode->keywordPattern = a.at(field.keywordPattern).toInt(-1);
    mode->keywords = a.at(field.keywords).toInt(-1);
    mode->relevance = a.at(field.relevance).toDouble(1);
    const QJsonValue sub = a.at(field.subLanguage);
    // A single string is recorded as a name; an array is a list of candidates. Anything else
    // leaves hasSubLanguage false.
    if (sub.isString()) {
        mode->hasSubLanguage = mode->subLanguageIsName = true;
        mode->subLanguages = {sub.toString()};
    } else if (sub.isArray()) {
        mode->hasSubLanguage = true;
        for (const QJsonValue& s : sub.toArray())
            mode->subLanguages.append(s.toString());
    }
    const int flags = a.at(field.flags).toInt();
    const ModeFlags& bit = layouts.flag;
    // Each flag is tested at its layout bit. If skip sat at bit 0 and excludeEnd at bit 2, flags 5
    // would set both and leave the rest false.
    mode->skip = flags & (1 << bit.skip);
    mode->excludeBegin = flags & (1 << bit.excludeBegin);
    mode->excludeEnd = flags & (1 << bit.excludeEnd);
    mode->returnBegin = flags & (1 << bit.returnBegin);
    mode->returnEnd = flags & (1 << bit.returnEnd);
    mode->endsParent = flags & (1 << bit.endsParent);
    mode->endsWithParent = flags & (1 << bit.endsWithParent);
    // Each of these calls throws on a name the table does not know.
    mode->beforeBegin = callbackNamed(a.at(field.beforeBegin).toString());
    mode->onBegin = callbackNamed(a.at(field.onBegin).toString());
    mode->onEnd = callbackNamed(a.at(field.onEnd).toString());
    // The mode's rules lie flat, one record after another.
    const QJsonArray rules = a.at(field.rules).toArray();
    const RuleFields& r = layouts.rule;
    // Rules are read in strides of r.size. With 3 fields, 9 entries give 3 rules; a 10th,
    // incomplete record is ignored by the loop condition.
    mode->rules.reserve(rules.size() / r.size);
    for (qsizetype i = 0; i + r.size <= rules.size(); i += r.size) {
        const Rule rule{rules.at(i + r.pattern).toInt(), Rule::Type(rules.at(i + r.type).toInt()),
                        rules.at(i + r.mode).toInt()};
        // beginCount counts only rules of type begin.
        if (rule.type == Rule::begin) ++mode->beginCount;
        mode->rules.append(rule);
    }
    mode->starts = a.at(field.starts).toInt(-1);
    // One atomic slot per rule plus one more, all starting null. ~Engine frees whichever slots
    // have been filled.
    mode->matchers = std::make_unique<std::atomic<Matcher*>[]>(size_t(mode->rules.size() + 1));
    for (qsizetype i = 0; i <= mode->rules.size(); ++i)
        mode->matchers[i].store(nullptr);
    return mode;
}

} // namespace

// pcre2_code_free_16 ignores null, so uncompiled keyword and end patterns need no check. Only
// filled matcher slots are freed, code first and then the Matcher object.
Engine::~Engine() {
    for (auto& language : languages) {
        for (auto& mode : language->modes) {
            pcre2_code_free_16(mode->keywordRe.load());
            pcre2_code_free_16(mode->endRe.load());
            // A mode whose matcher array was never allocated has no slots to free.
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

// The resource is registered before it is opened. A missing file throws, like any other failed
// load.
QByteArray grammarData() {
    initResources();
    QFile file(QStringLiteral(":/highlightjs/grammars.json"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("grammar data is missing");
    return file.readAll();
}

std::shared_ptr<Engine> Engine::load(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Data that does not parse throws before any field is read.
    if (document.isNull()) throw std::runtime_error("grammar data does not parse");
    const QJsonObject root = document.object();
    // Data of another format would be misread: refuse it, as a grammar that does not compile
    // is refused, and the cards keep their plain text.
    const int format = root.value(QStringLiteral("format")).toInt(-1);
    // A missing format reads as -1 and is refused too.
    if (format != dataFormat)
        throw std::runtime_error(QStringLiteral("grammar data has format %1, this build reads %2")
                                     .arg(format)
                                     .arg(dataFormat)
                                     .toStdString());
    // The layouts are resolved before any record, because every reader below indexes records by
    // them.
    const Layouts layouts(root.value(QStringLiteral("layouts")).toObject());
    auto engine = std::make_shared<Engine>();

    // Patterns keep the data's order, so a position in the data is the same position in
    // engine->patterns.
    const QJsonArray patterns = root.value(QStringLiteral("regexes")).toArray();
    engine->patterns.reserve(size_t(patterns.size()));
    for (const QJsonValue& p : patterns) {
        const QJsonArray a = p.toArray();
        engine->patterns.push_back(
            {a.at(layouts.regex.source).toString(), a.at(layouts.regex.groups).toInt()});
    }
    // One hash per table, from each word to its group's scope and relevance. A word listed in two
    // groups keeps the later group, because insert replaces.
    for (const QJsonValue& table : root.value(QStringLiteral("keywords")).toArray()) {
        QHash<QString, Keyword> keywords;
        for (const QJsonValue& group : table.toArray()) {
            const QJsonArray g = group.toArray();
            const KeywordFields& field = layouts.keyword;
            const Keyword keyword{g.at(field.scope).toString(), g.at(field.relevance).toDouble()};
            for (const QJsonValue& word : g.at(field.words).toArray())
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
            language->modes.push_back(readMode(m.toArray(), layouts));
        // The index is taken before push_back, so it equals the language's position: the third
        // language gets 2. A repeated name points byName at the later language, while order lists
        // both.
        engine->byName.insert(language->name, int(engine->languages.size()));
        engine->order.append(language->name);
        engine->languages.push_back(std::move(language));
    }
    return engine;
}

} // namespace HighlightEngine
