#include "highlight/HighlightGrammar.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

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

namespace {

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

Engine::~Engine() {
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

} // namespace HighlightEngine
