/*
 * Provides the theme list, each theme's colours read from its highlight.js style sheet, and the
 * asynchronous highlight requests behind a per-instance result cache. request keys the cache on
 * mode, style sheet and full text. On a hit it returns a ready future. On a miss it raises the
 * previous request's flag, strips leading whitespace and submits the rest to the engine with a
 * fresh flag. It caches only successful results. The constructor and destructor pair
 * HighlightEngine::retain and release.
 */
#include "highlight/SyntaxHighlighter.h"
#include "highlight/SyntaxHighlighterEngine.h"
#include "highlight/SyntaxHighlighterStyle.h"

#include <QFile>
#include <QHash>
#include <QTextBoundaryFinder>

namespace {

struct ThemeFiles {
    const char* name;
    // Style sheets under highlight.js's styles/ folder.
    const char* light;
    const char* dark;
};

// Built once on first use. Each entry maps a display name to its light and dark style-sheet paths.
const QList<ThemeFiles>& themeTable() {
    static const QList<ThemeFiles> table{
        {"a11y", "a11y-light", "a11y-dark"},
        {"Atom One", "atom-one-light", "atom-one-dark"},
        {"Classic", "base16/classic-light", "base16/classic-dark"},
        {"Edge", "base16/edge-light", "base16/edge-dark"},
        {"GitHub", "github", "github-dark"},
        {"Google", "base16/google-light", "base16/google-dark"},
        {"Gradient", "gradient-light", "gradient-dark"},
        {"Grayscale", "base16/grayscale-light", "base16/grayscale-dark"},
        {"Harmonic16", "base16/harmonic16-light", "base16/harmonic16-dark"},
        {"Heetch", "base16/heetch-light", "base16/heetch-dark"},
        {"Horizon", "base16/horizon-light", "base16/horizon-dark"},
        {"Humanoid", "base16/humanoid-light", "base16/humanoid-dark"},
        {"iA", "base16/ia-light", "base16/ia-dark"},
        {"Kimbie", "kimbie-light", "kimbie-dark"},
        {"Panda Syntax", "panda-syntax-light", "panda-syntax-dark"},
        {"Papercolor", "base16/papercolor-light", "base16/papercolor-dark"},
        {"Paraiso", "paraiso-light", "paraiso-dark"},
        {"Silk", "base16/silk-light", "base16/silk-dark"},
        {"Solar Flare", "base16/solar-flare-light", "base16/solar-flare"},
        {"Solarized", "base16/solarized-light", "base16/solarized-dark"},
        {"StackOverflow", "stackoverflow-light", "stackoverflow-dark"},
        {"Standard", "default", "dark"},
        {"Summerfruit", "base16/summerfruit-light", "base16/summerfruit-dark"},
        {"Synth Midnight Terminal", "base16/synth-midnight-terminal-light",
         "base16/synth-midnight-terminal-dark"},
        {"Tokyo Night", "tokyo-night-light", "tokyo-night-dark"},
        {"Unikitty", "base16/unikitty-light", "base16/unikitty-dark"},
    };
    return table;
}

// Linear, exact and case-sensitive match. It returns nullptr for an unknown name, and the colour
// getters then fall back to "default" and "dark".
const ThemeFiles* findTheme(const QString& name) {
    for (const ThemeFiles& theme : themeTable()) {
        if (name == QLatin1String(theme.name)) return &theme;
    }
    return nullptr;
}

// Style sheets are read once; colours are asked for on every scheme or theme change.
HighlightColors colorsOfStyle(const char* style) {
    // The lock is held across the file read, so two threads asking for the same sheet read it only
    // once. Entries are never evicted.
    static QMutex mutex;
    static QHash<QString, HighlightColors> cache;
    const QString key = QString::fromLatin1(style);
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
    HighlightEngine::initResources();
    HighlightColors colors;
    QFile file(QStringLiteral(":/highlightjs/styles/%1.css").arg(key));
    // If the file cannot be opened, the sheet stays empty, the background falls back to white
    // "#ffffff", and that result is cached as well.
    if (file.open(QIODevice::ReadOnly)) colors.styleSheet = QString::fromUtf8(file.readAll());
    const auto sheet = HighlightStyleSheet::parse(colors.styleSheet);
    colors.background = sheet.background().value_or(QColor(Qt::white)).name(QColor::HexRgb);
    cache.insert(key, colors);
    return colors;
}

QString cacheKey(const QString& text, const HighlightMode& mode, const HighlightColors& colors) {
    // Length-prefixed parts, so no text can pose as another combination.
    const QString language =
        mode.languageName ? QStringLiteral("L") + *mode.languageName : QStringLiteral("A");
    // Automatic mode with a 10-character sheet and text "int" gives "1:A|10:<sheet>|int". The
    // language "cpp" gives "4:Lcpp|…".
    return QStringLiteral("%1:%2|%3:%4|")
               .arg(language.size())
               .arg(language)
               .arg(colors.styleSheet.size())
               .arg(colors.styleSheet) +
           text;
}

} // namespace

// A negative limit is clamped to 0. With every entry costing 1, QCache then stores nothing.
SyntaxHighlighter::ResultCache::ResultCache(int limit) : m_cache(qMax(0, limit)) {}

std::optional<HighlightResult> SyntaxHighlighter::ResultCache::find(const QString& key) {
    QMutexLocker lock(&m_mutex);
    // Copies out under the lock because the entry may be evicted as soon as the lock is released.
    if (const HighlightResult* cached = m_cache.object(key)) return *cached;
    return std::nullopt;
}

void SyntaxHighlighter::ResultCache::insert(const QString& key, const HighlightResult& result) {
    QMutexLocker lock(&m_mutex);
    // The cache takes ownership of the copy. Past the limit, QCache drops the least recently used
    // result.
    m_cache.insert(key, new HighlightResult(result));
}

int SyntaxHighlighter::ResultCache::limit() const {
    QMutexLocker lock(&m_mutex);
    return int(m_cache.maxCost());
}

int SyntaxHighlighter::ResultCache::size() const {
    QMutexLocker lock(&m_mutex);
    return int(m_cache.size());
}

SyntaxHighlighter::SyntaxHighlighter(int cacheLimit, QObject* parent)
    : QObject(parent), m_cache(std::make_shared<ResultCache>(cacheLimit)) {
    // Paired with release() in the destructor, so the grammars stay loaded while any instance
    // exists.
    HighlightEngine::retain();
}

SyntaxHighlighter::~SyntaxHighlighter() {
    // Nobody waits for it any more: stop the work and let the grammars go.
    if (m_pending) m_pending->store(true);
    HighlightEngine::release();
}

QStringList SyntaxHighlighter::themeNames() {
    QStringList names;
    for (const ThemeFiles& theme : themeTable())
        names.append(QString::fromLatin1(theme.name));
    return names;
}

std::optional<HighlightTheme> SyntaxHighlighter::themeNamed(const QString& name) {
    if (!findTheme(name)) return std::nullopt;
    // Only checks that the name is known. The colours are looked up again from the name when
    // needed.
    return HighlightTheme{name};
}

QStringList SyntaxHighlighter::languageNames() {
    QStringList names;
    for (const HighlightEngine::Language& language : HighlightEngine::languages())
        names.append(QString::fromLatin1(language.name));
    return names;
}

HighlightColors SyntaxHighlighter::lightColors(const HighlightTheme& theme) const {
    const ThemeFiles* files = findTheme(theme.name);
    // An unknown theme gets the "Standard" light sheet.
    return colorsOfStyle(files ? files->light : "default");
}

HighlightColors SyntaxHighlighter::darkColors(const HighlightTheme& theme) const {
    const ThemeFiles* files = findTheme(theme.name);
    return colorsOfStyle(files ? files->dark : "dark");
}

HighlightColorPair SyntaxHighlighter::colors(const HighlightTheme& theme) const {
    return HighlightColorPair{darkColors(theme), lightColors(theme)};
}

QFuture<HighlightResult> SyntaxHighlighter::request(const QString& text, const HighlightMode& mode,
                                                    const HighlightColors& colors) {
    const QString key = cacheKey(text, mode, colors);
    if (auto cached = m_cache->find(key)) {
        // A cache hit is still the newest request, so the older job in flight stops as well.
        if (m_pending) m_pending->store(true);
        return QtFuture::makeReadyFuture(*cached);
    }
    // The cache key uses the full text, but only the text after this prefix is highlighted.
    const QString prefix = leadingWhitespace(text);
    // Only the newest request of a highlighter is ever shown; an older one still running
    // stops, so a long text never holds up the choice the user made after it.
    if (m_pending) m_pending->store(true);
    // Each request gets its own flag, so raising it later stops only that job. The replaced flag
    // stays raised for the job that holds it.
    m_pending = std::make_shared<std::atomic<bool>>(false);
    QFuture<HighlightResult> future =
        HighlightEngine::submit(text.mid(prefix.size()), mode, colors.styleSheet, m_pending);
    // Cache successes only: a failure may be an engine that later loads fine. The cache is
    // shared with the continuation, which runs on the worker thread and may outlive us.
    return future.then(QtFuture::Launch::Sync, [cache = m_cache, key](HighlightResult result) {
        if (result.ok()) cache->insert(key, result);
        return result;
    });
}

AttributedString SyntaxHighlighter::plainText(const QString& text, const HighlightColors& colors) {
    const auto sheet = HighlightStyleSheet::parse(colors.styleSheet);
    TextStyle style = sheet.rootStyle();
    // A sheet with no root text colour gets black or white by background lightness. "#1e1e1e" has
    // a lightness of about 0.12, which gives white, and a missing background counts as white,
    // which gives black.
    if (!style.foreground) {
        const QColor background = parseCssColor(colors.background).value_or(QColor(Qt::white));
        style.foreground = background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    }
    AttributedString out;
    out.append(text, style);
    return out;
}

QString SyntaxHighlighter::leadingWhitespace(QStringView text) {
    // Joins a valid surrogate pair into one code point. A lone surrogate is returned as it stands.
    auto codePointAt = [text](qsizetype i) -> char32_t {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[i + 1]);
        return c.unicode();
    };
    // Most texts start with a non-space, and this returns before building a boundary finder.
    if (text.isEmpty() || !QChar::isSpace(codePointAt(0))) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype start = 0;
    // Tests only the first code point of each grapheme. "\r\n  x" steps to boundaries 2, 3 and 4,
    // then stops at "x" and returns "\r\n  ".
    while (start < text.size() && QChar::isSpace(codePointAt(start))) {
        const qsizetype next = finder.toNextBoundary();
        // No further boundary: stops where it is instead of looping.
        if (next < 0) break;
        start = next;
    }
    return text.left(start).toString();
}
