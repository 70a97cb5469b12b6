/*
 * Runs highlight requests on worker threads against one grammar engine that is loaded lazily and
 * shared. engine() either returns the loaded engine, waits for a load already under way, or loads
 * it itself, all coordinated under engineMutex. retain() and release() count live highlighters,
 * and while that count is above zero heldEngine keeps the grammars alive between requests.
 * submit() wraps answer() in a QPromise on a worker. answer() maps a language name to a grammar or
 * detects one from a sample, highlights the text, and styles it with a cached parsed theme.
 */
#include "highlight/SyntaxHighlighterEngine.h"
#include "highlight/HighlightWorkers.h"
#include "highlight/SyntaxHighlighterStyle.h"
#include "platform/ProcessMemory.h"

#include <QHash>
#include <QMutex>
#include <QPromise>
#include <future>
#include <stdexcept>

namespace HighlightEngine {

// A function-local static, built once on first call. Request names and grammars differ for some
// entries: "html" maps to "xml" and "toml" to "ini". nameOf() turns a detected "xml" back into
// "html".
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

QMutex engineMutex;
// Finds the engine while anything else still owns it (a request's shared_ptr or heldEngine),
// without keeping it alive itself.
std::weak_ptr<Engine> loadedEngine;
// The strong reference that outlives requests; it is set only while engineUsers is above zero.
std::shared_ptr<Engine> heldEngine;
// The load under way, if any: whoever else needs the grammars meanwhile waits for it.
std::shared_future<std::shared_ptr<Engine>> loading;
int engineUsers = 0;

// Keeps the grammars while a highlighter lives; called with engineMutex held.
std::shared_ptr<Engine> hold(std::shared_ptr<Engine> shared) {
    // With no highlighter alive, a request does not pin the grammars: they go when its own
    // shared_ptr does.
    if (engineUsers > 0) heldEngine = shared;
    return shared;
}

} // namespace

std::shared_ptr<Engine> engine() {
    QMutexLocker lock(&engineMutex);
    if (std::shared_ptr<Engine> shared = loadedEngine.lock()) return hold(std::move(shared));
    if (loading.valid()) {
        // The future is copied before unlocking because the loader resets `loading` under the
        // lock. Waiting without the lock lets the loader relock to publish.
        const auto pending = loading;
        lock.unlock();
        std::shared_ptr<Engine> shared = pending.get(); // rethrows the loader's failure
        lock.relock();
        return hold(std::move(shared));
    }
    // Loading takes a while, and the interface thread takes this lock in retain() and
    // release(): load without it, then publish.
    std::promise<std::shared_ptr<Engine>> promise;
    // Published before unlocking, so a concurrent caller waits on this load instead of starting a
    // second one.
    loading = promise.get_future().share();
    lock.unlock();
    std::shared_ptr<Engine> shared;
    try {
        shared = Engine::load(grammarData());
    } catch (const std::exception& e) {
        qWarning("Highlighting is off: %s", e.what());
        lock.relock();
        // Cleared before the exception is set, so a later call tries loading again. Waiters
        // already holding their copy still receive the failure.
        loading = {};
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }
    lock.relock();
    // Set before `loading` is cleared, so a caller arriving after this point finds the engine
    // through the weak pointer.
    loadedEngine = shared;
    loading = {};
    promise.set_value(shared);
    return hold(std::move(shared));
}

void retain() {
    QMutexLocker lock(&engineMutex);
    // The first highlighter starts loading the grammars at once, so they are ready by the
    // time its card is shown and asks for colours.
    if (++engineUsers == 1 && !heldEngine) {
        if (HighlightWorkers* workers = HighlightWorkers::instance()) {
            workers->start([] {
                try {
                    engine();
                } catch (const std::exception&) {
                    // The request that needs them reports the failure.
                }
            });
        }
    }
}

void release() {
    // Declared before the locker and reset only after unlocking, so the engine's destruction runs
    // outside engineMutex. A request still using the engine keeps it alive past this point.
    std::shared_ptr<Engine> dropped;
    QMutexLocker lock(&engineMutex);
    if (--engineUsers == 0) dropped = std::move(heldEngine);
    lock.unlock();
    // The freed heap goes back to the system with the rest of the palette's memory
    // (ProcessMemory::releaseIdleMemory, once the last window has closed).
    dropped.reset();
}

namespace {

// Takes up to detectionLines lines, each with its newline. For "a\nb", the first pass finds the
// newline at 1 and sets end to 2; the second finds none and sets end to 3, the whole text. The
// sample is capped at 8000 characters.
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
    // The static initializer registers the idle-memory hook once; it drops every cached sheet.
    static const int released = ProcessMemory::addIdleRelease([] {
        QMutexLocker lock(&mutex);
        sheets.clear();
    });
    Q_UNUSED(released);
    QMutexLocker lock(&mutex);
    auto it = sheets.constFind(css);
    if (it != sheets.cend()) return *it;
    // At 64 sheets the cache is emptied wholesale. Callers keep their sheets through the returned
    // shared_ptr.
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
        // An unknown name fails before the grammars are touched, so it never triggers a load.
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
            // When the sample covered the whole text, the detection pass is the result. Otherwise
            // the full text is highlighted again, and language and relevance come from that second
            // pass.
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
        // Black on white stands in when the theme gives `.hljs` no colour.
        result.foreground = sheet.foreground().value_or(QColor(Qt::black));
        result.background = sheet.background().value_or(QColor(Qt::white));
    } catch (const std::exception& e) {
        // Cleared so that no partial fields go out alongside the error.
        result = {};
        result.error = QStringLiteral("Highlighting failed: ") + QString::fromStdString(e.what());
    }
    return result;
}

} // namespace

QFuture<HighlightResult> submit(const QString& code, const HighlightMode& mode,
                                const QString& styleSheet,
                                std::shared_ptr<std::atomic<bool>> cancel) {
    // The promise is shared because the lambda holding it is copied into the worker queue.
    auto promise = std::make_shared<QPromise<HighlightResult>>();
    QFuture<HighlightResult> future = promise->future();
    promise->start();
    HighlightWorkers* workers = HighlightWorkers::instance();
    if (!workers) {
        // The process is ending: nothing runs any more.
        future.cancel();
        promise->finish();
        return future;
    }
    workers->start(
        [promise, code, mode, styleSheet, cancel] {
            bool answered = false;
            if (!cancel->load()) {
                try {
                    HighlightResult result = answer(code, mode, styleSheet, cancel.get());
                    // A result finished after `cancel` was raised is dropped, so a cancelled
                    // request never yields a value.
                    if (!cancel->load()) answered = promise->addResult(std::move(result));
                } catch (const Cancelled&) {
                }
            }
            // A stopped request ends cancelled, so continuations expecting a result do not run.
            if (!answered) promise->future().cancel();
            promise->finish();
        },
        cancel);
    return future;
}

} // namespace HighlightEngine
