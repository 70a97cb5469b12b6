#include "platform/SyntaxHighlighterEngine.h"
#include "platform/SyntaxHighlighterStyle.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <memory>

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

// ---- Unicode property escapes ----------------------------------------------------------------

bool hasProperty(char32_t c, QStringView property) {
    const QChar::Category cat = QChar::category(c);
    auto isLetter = [cat] {
        return cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase ||
               cat == QChar::Letter_Titlecase || cat == QChar::Letter_Modifier ||
               cat == QChar::Letter_Other;
    };
    auto isIdStart = [&] {
        // Letters, letter numbers and the few Other_ID_Start code points.
        return isLetter() || cat == QChar::Number_Letter || c == 0x1885 || c == 0x1886 ||
               c == 0x2118 || c == 0x212E || c == 0x309B || c == 0x309C;
    };
    if (property == u"L" || property == u"Letter") return isLetter();
    if (property == u"S" || property == u"Symbol")
        return cat == QChar::Symbol_Math || cat == QChar::Symbol_Currency ||
               cat == QChar::Symbol_Modifier || cat == QChar::Symbol_Other;
    if (property == u"P" || property == u"Punctuation")
        return cat == QChar::Punctuation_Connector || cat == QChar::Punctuation_Dash ||
               cat == QChar::Punctuation_Open || cat == QChar::Punctuation_Close ||
               cat == QChar::Punctuation_InitialQuote || cat == QChar::Punctuation_FinalQuote ||
               cat == QChar::Punctuation_Other;
    if (property == u"N" || property == u"Number")
        return cat == QChar::Number_DecimalDigit || cat == QChar::Number_Letter ||
               cat == QChar::Number_Other;
    if (property == u"Nd") return cat == QChar::Number_DecimalDigit;
    if (property == u"XID_Start" || property == u"ID_Start") return isIdStart();
    if (property == u"XID_Continue" || property == u"ID_Continue")
        return isIdStart() || cat == QChar::Mark_NonSpacing ||
               cat == QChar::Mark_SpacingCombining || cat == QChar::Number_DecimalDigit ||
               cat == QChar::Punctuation_Connector || c == 0x00B7 || c == 0x0387 ||
               (c >= 0x1369 && c <= 0x1371) || c == 0x19DA;
    return false;
}

QString codePointEscape(char32_t c, const QString& backslash) {
    return backslash + QStringLiteral("u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

// The ranges of a property as the inside of a character class, escaped for the context.
// Only the Basic Multilingual Plane: highlight.js also compiles these patterns without the
// u flag (to count their groups), where \u{...} does not parse and surrogate pairs would
// make reversed ranges. Identifiers beyond it are vanishingly rare in code.
QString propertyRanges(const QString& property, const QString& backslash) {
    static QMutex mutex;
    static QHash<QString, QString> cache;
    const QString key = property + u'|' + backslash;
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    QString out;
    char32_t c = 0;
    while (c <= 0xFFFF) {
        if ((c >= 0xD800 && c <= 0xDFFF) || !hasProperty(c, property)) {
            ++c;
            continue;
        }
        char32_t end = c;
        while (end + 1 <= 0xFFFF && !(end + 1 >= 0xD800 && end + 1 <= 0xDFFF) &&
               hasProperty(end + 1, property))
            ++end;
        out += codePointEscape(c, backslash);
        if (end > c) out += u'-' + codePointEscape(end, backslash);
        c = end + 1;
    }
    cache.insert(key, out);
    return out;
}

// Whether position `at` of a regular expression's source lies inside a character class,
// judged by the nearest unescaped bracket before it on the same line.
bool insideCharacterClass(const QString& source, qsizetype at) {
    for (qsizetype i = at - 1; i >= 0 && source[i] != u'\n'; --i) {
        const QChar ch = source[i];
        if (ch != u'[' && ch != u']') continue;
        qsizetype backslashes = 0;
        for (qsizetype j = i - 1; j >= 0 && source[j] == u'\\'; --j)
            ++backslashes;
        if (backslashes % 2 == 1) continue;
        return ch == u'[';
    }
    return false;
}

} // namespace

QString rewriteUnicodePropertyEscapes(const QString& source) {
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype found = source.indexOf(QStringLiteral("p{"), pos);
        if (found < 0) break;
        qsizetype backslashes = 0;
        for (qsizetype j = found - 1; j >= 0 && source[j] == u'\\'; --j)
            ++backslashes;
        const qsizetype close = source.indexOf(u'}', found);
        // One backslash: a regular-expression literal; two: a string literal.
        if ((backslashes != 1 && backslashes != 2) || close < 0) {
            out += source.mid(pos, found + 2 - pos);
            pos = found + 2;
            continue;
        }
        const QString property = source.mid(found + 2, close - found - 2);
        const QString backslash = backslashes == 1 ? QStringLiteral("\\") : QStringLiteral("\\\\");
        const QString ranges = propertyRanges(property, backslash);
        const qsizetype escapeStart = found - backslashes;
        out += source.mid(pos, escapeStart - pos);
        if (ranges.isEmpty()) {
            out += source.mid(escapeStart, close + 1 - escapeStart);
        } else if (insideCharacterClass(source, escapeStart)) {
            out += ranges;
        } else {
            out += u'[' + ranges + u']';
        }
        pos = close + 1;
    }
    out += source.mid(pos);
    return out;
}

namespace {

// ---- The engine on its worker thread -----------------------------------------------------------

QString readResource(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1").arg(path);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

// The engine's compiler lints the library's scripts (declarations after use and the like);
// those notes are about highlight.js, not about anything the user can act on.
void quietScriptCompilerNotes(QLoggingCategory* category) {
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
        category->setEnabled(QtWarningMsg, false);
        return;
    }
    if (previousLogFilter) previousLogFilter(category);
}

// highlight.js as loaded into one engine. Built and used only on the worker thread.
struct Runtime {
    QJSEngine engine;
    QJSValue highlightFunction;
    QString loadError;
    QHash<QString, std::shared_ptr<HighlightStyleSheet>> sheets;
    QHash<QString, QString> nameOfGrammar;

    QJSValue evaluateModule(const QString& source, const QString& fileName) {
        // CommonJS files: give them a module object and take what they export.
        QJSValue factory = engine.evaluate(QStringLiteral("(function (module, exports) {\n") +
                                               source + QStringLiteral("\n})"),
                                           fileName);
        if (factory.isError()) return factory;
        QJSValue module = engine.newObject();
        QJSValue exports = engine.newObject();
        module.setProperty(QStringLiteral("exports"), exports);
        QJSValue ran = factory.call({module, exports});
        if (ran.isError()) return ran;
        return module.property(QStringLiteral("exports"));
    }

    void load() {
        initResources();
        static const bool filtered = [] {
            previousLogFilter = QLoggingCategory::installFilter(quietScriptCompilerNotes);
            return true;
        }();
        Q_UNUSED(filtered);
        // The grammars log through console; nothing else of the host is offered.
        engine.evaluate(QStringLiteral(
            "var console = { log: function () {}, info: function () {}, "
            "warn: function () {}, error: function () {}, debug: function () {} };"));

        // This engine's Array.prototype.sort leaves an array untouched after unshift(), which
        // is how detection ranks its candidates; a stable merge sort also keeps ties going to
        // the earlier language, as the library expects.
        engine.evaluate(QStringLiteral(R"JS(
(function () {
    function defaultCompare(a, b) {
        var x = String(a), y = String(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    Object.defineProperty(Array.prototype, 'sort', {
        configurable: true, writable: true, enumerable: false,
        value: function (compare) {
            var cmp = typeof compare === 'function' ? compare : defaultCompare;
            var n = this.length >>> 0, items = [], undefs = 0, i;
            for (i = 0; i < n; i++) {
                if (!(i in this)) continue;
                if (this[i] === undefined) undefs++; else items.push(this[i]);
            }
            var buf = new Array(items.length);
            for (var width = 1; width < items.length; width *= 2) {
                for (var lo = 0; lo < items.length; lo += 2 * width) {
                    var mid = Math.min(lo + width, items.length), hi = Math.min(lo + 2 * width, items.length);
                    var a = lo, b = mid, k = lo;
                    while (a < mid && b < hi) buf[k++] = (cmp(items[b], items[a]) < 0) ? items[b++] : items[a++];
                    while (a < mid) buf[k++] = items[a++];
                    while (b < hi) buf[k++] = items[b++];
                }
                var t = items; items = buf; buf = t;
            }
            var j = 0;
            for (i = 0; i < items.length; i++) this[j++] = items[i];
            for (i = 0; i < undefs; i++) this[j++] = undefined;
            for (; j < n; j++) delete this[j];
            return this;
        }
    });
})();
)JS"),
                        QStringLiteral("tessarin-stable-sort.js"));

        // This engine's RegExp source puts a backslash before every "/", even one already
        // escaped, so /\/x/.source reads "\\/x" and a grammar rebuilt from sources matches
        // a backslash where it meant a slash. Taking one backslash off each restores it.
        engine.evaluate(QStringLiteral(R"JS(
(function () {
    var source = Object.getOwnPropertyDescriptor(RegExp.prototype, 'source');
    if (!source || typeof source.get !== 'function' || /\//.source === '\\/')
        return;
    Object.defineProperty(RegExp.prototype, 'source', {
        configurable: true, enumerable: false,
        get: function () { return source.get.call(this).replace(/\\\//g, '/'); }
    });
})();
)JS"),
                        QStringLiteral("tessarin-regexp-source.js"));

        QString error;
        QString core = readResource(QStringLiteral(":/highlightjs/lib/core.js"), &error);
        if (!error.isEmpty()) {
            loadError = error;
            return;
        }
        // This engine turns `__proto__: null` in an object literal into an own property,
        // which Object.assign then copies onto the library object as its prototype.
        core.replace(QStringLiteral("__proto__: null,"), QString());
        QJSValue hljs = evaluateModule(core, QStringLiteral("highlight.js/lib/core.js"));
        if (hljs.isError() || !hljs.isObject()) {
            loadError = QStringLiteral("highlight.js did not load: ") + hljs.toString();
            return;
        }
        QJSValue configure = hljs.property(QStringLiteral("configure"));
        QJSValue options = engine.newObject();
        options.setProperty(QStringLiteral("ignoreUnescapedHTML"), true);
        configure.callWithInstance(hljs, {options});

        QJSValue registerLanguage = hljs.property(QStringLiteral("registerLanguage"));
        QJSValue subset = engine.newArray(uint(languages().size()));
        quint32 index = 0;
        for (const Language& language : languages()) {
            const QString grammar = QString::fromLatin1(language.grammar);
            const QString path = QStringLiteral(":/highlightjs/lib/languages/%1.js").arg(grammar);
            QString source = readResource(path, &error);
            if (!error.isEmpty()) {
                loadError = error;
                return;
            }
            if (source.contains(QStringLiteral("unicodeRegex"))) {
                // Grammars that want Unicode-mode patterns do so for \p{...} classes, which
                // this engine rejects, and its Unicode mode stops a global exec() loop after
                // the first match. With the classes spelled out as ranges the patterns mean
                // the same without that mode.
                source = rewriteUnicodePropertyEscapes(source);
                source.replace(QStringLiteral("unicodeRegex: true"),
                               QStringLiteral("unicodeRegex: false"));
            }
            QJSValue definition = evaluateModule(source, path);
            if (definition.isError() || !definition.isCallable()) {
                loadError = QStringLiteral("Grammar %1 did not load: %2")
                                .arg(grammar, definition.toString());
                return;
            }
            QJSValue registered = registerLanguage.callWithInstance(hljs, {grammar, definition});
            if (registered.isError()) {
                loadError = QStringLiteral("Grammar %1 did not register: %2")
                                .arg(grammar, registered.toString());
                return;
            }
            subset.setProperty(index++, grammar);
            nameOfGrammar.insert(grammar, QString::fromLatin1(language.name));
        }

        QJSValue makeHighlight = engine.evaluate(QStringLiteral(R"JS(
(function (hljs, subset, maxLines, maxChars) {
    function detectionSample(code) {
        var end = 0;
        for (var lines = 0; lines < maxLines && end < code.length; lines++) {
            var next = code.indexOf('\n', end);
            end = next < 0 ? code.length : next + 1;
        }
        return code.substring(0, Math.min(end, maxChars));
    }
    return function (code, language) {
        if (language)
            return result(hljs.highlight(code, { language: language, ignoreIllegals: true }));
        var sample = detectionSample(code);
        var r = hljs.highlightAuto(sample, subset);
        if (sample.length < code.length)
            r = hljs.highlight(code, { language: r.language || 'plaintext', ignoreIllegals: true });
        return result(r);
    };
    function result(r) {
        return {
            value: r.value,
            language: r.language || '',
            relevance: r.relevance || 0,
            error: r.errorRaised ? String(r.errorRaised) : ''
        };
    }
})
)JS"),
                                                 QStringLiteral("tessarin-highlight.js"));
        // Detection tries every grammar, and this engine slows down more than linearly on long
        // input, so it looks at the start of the text only; the whole text is then highlighted
        // in the language found. Snippets up to this size are judged on their whole text.
        highlightFunction = makeHighlight.call({hljs, subset, 100, 8000});
        if (!highlightFunction.isCallable())
            loadError = QStringLiteral("highlight entry point did not load: ") +
                        highlightFunction.toString();
    }

    std::shared_ptr<HighlightStyleSheet> sheet(const QString& css) {
        auto it = sheets.find(css);
        if (it != sheets.end()) return *it;
        if (sheets.size() > 64) sheets.clear();
        auto parsed = std::make_shared<HighlightStyleSheet>(HighlightStyleSheet::parse(css));
        sheets.insert(css, parsed);
        return parsed;
    }

    HighlightResult highlight(const QString& code, const HighlightMode& mode, const QString& css) {
        HighlightResult result;
        if (!loadError.isEmpty()) {
            result.error = loadError;
            return result;
        }
        QString grammar;
        if (mode.languageName) {
            for (const Language& language : languages()) {
                if (*mode.languageName == QLatin1String(language.name)) {
                    grammar = QString::fromLatin1(language.grammar);
                    break;
                }
            }
            if (grammar.isEmpty()) {
                result.error = QStringLiteral("Unknown language: %1").arg(*mode.languageName);
                return result;
            }
        }
        // The code goes in as a value, never as script text.
        QJSValue out = highlightFunction.call({QJSValue(code), QJSValue(grammar)});
        if (out.isError()) {
            result.error = QStringLiteral("Highlighting failed: ") + out.toString();
            return result;
        }
        const QString raised = out.property(QStringLiteral("error")).toString();
        if (!raised.isEmpty()) {
            result.error = QStringLiteral("Highlighting failed: ") + raised;
            return result;
        }
        const auto styleSheet = sheet(css);
        QString parseError;
        auto text = attributedFromHighlightHtml(out.property(QStringLiteral("value")).toString(),
                                                *styleSheet, &parseError);
        if (!text) {
            result.error = parseError;
            return result;
        }
        result.attributedText = std::move(*text);
        result.language = nameOfGrammar.value(out.property(QStringLiteral("language")).toString());
        result.relevance = out.property(QStringLiteral("relevance")).toInt();
        result.foreground = styleSheet->foreground().value_or(QColor(Qt::black));
        result.background = styleSheet->background().value_or(QColor(Qt::white));
        return result;
    }
};

using Job = std::function<void(Runtime&)>;

class Worker : public QThread {
public:
    Worker() { setObjectName(QStringLiteral("SyntaxHighlighter")); }

    void enqueue(Job job) {
        QMutexLocker lock(&m_mutex);
        m_jobs.push_back(std::move(job));
        m_wake.wakeOne();
    }

    void stop() {
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_jobs.clear();
            if (m_engine) m_engine->setInterrupted(true);
            m_wake.wakeOne();
        }
        wait();
    }

protected:
    void run() override {
        std::unique_ptr<Runtime> runtime;
        for (;;) {
            Job job;
            {
                QMutexLocker lock(&m_mutex);
                while (m_jobs.empty() && !m_stopping)
                    m_wake.wait(&m_mutex);
                if (m_stopping) break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (!runtime) {
                // Created here so the engine belongs to this thread; loaded on first use so an
                // idle application does not carry it.
                runtime = std::make_unique<Runtime>();
                {
                    QMutexLocker lock(&m_mutex);
                    m_engine = &runtime->engine;
                }
                runtime->load();
            }
            job(*runtime);
        }
        QMutexLocker lock(&m_mutex);
        m_engine = nullptr;
        lock.unlock();
        runtime.reset();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    QJSEngine* m_engine = nullptr;
};

QMutex workerMutex;
Worker* sharedWorker = nullptr;

void stopSharedWorker() {
    Worker* worker = nullptr;
    {
        QMutexLocker lock(&workerMutex);
        worker = sharedWorker;
        sharedWorker = nullptr;
    }
    if (worker) {
        worker->stop();
        delete worker;
    }
}

Worker* worker() {
    QMutexLocker lock(&workerMutex);
    if (!sharedWorker) {
        sharedWorker = new Worker;
        sharedWorker->start();
        // The engine has to go before the application object does.
        qAddPostRoutine(stopSharedWorker);
    }
    return sharedWorker;
}

} // namespace

QFuture<HighlightResult> submit(const QString& code, const HighlightMode& mode,
                                const QString& styleSheet) {
    auto promise = std::make_shared<QPromise<HighlightResult>>();
    QFuture<HighlightResult> future = promise->future();
    promise->start();
    worker()->enqueue([promise, code, mode, styleSheet](Runtime& runtime) {
        if (promise->isCanceled()) {
            promise->finish();
            return;
        }
        promise->addResult(runtime.highlight(code, mode, styleSheet));
        promise->finish();
    });
    return future;
}

} // namespace HighlightEngine
