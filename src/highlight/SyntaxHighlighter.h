#pragma once

#include <QCache>
#include <QColor>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <atomic>
#include <memory>
#include <optional>

// How one run of highlighted text looks. Only colours and emphasis: the view that shows the
// text chooses the font.
struct TextStyle {
    std::optional<QColor> foreground;
    std::optional<QColor> background;
    bool bold = false;
    bool italic = false;

    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    qsizetype start = 0;
    qsizetype length = 0;
    TextStyle style;

    bool operator==(const TextRun&) const = default;
};

// Text with styled runs. Runs are sorted, never overlap and never have zero length; text
// outside every run is unstyled.
struct AttributedString {
    QString text;
    QList<TextRun> runs;

    bool isEmpty() const { return text.isEmpty(); }
    // Appends text; consecutive appends with an equal style merge into one run.
    void append(const QString& part, const std::optional<TextStyle>& style = std::nullopt);
    // Puts unstyled text in front, shifting every run.
    void prepend(const QString& plain);
    // The runs as QTextLayout formats, for drawing with any font. With a range: the parts of
    // the runs inside [from, to), counted from `from` (for laying out one line of the text).
    QList<QTextLayout::FormatRange> formats() const;
    QList<QTextLayout::FormatRange> formats(qsizetype from, qsizetype to) const;

    bool operator==(const AttributedString&) const = default;
};

// What to highlight as: automatic detection or a language name.
struct HighlightMode {
    static HighlightMode automatic() { return {}; }
    static HighlightMode language(const QString& name) { return HighlightMode{name}; }

    bool isAutomatic() const { return !languageName.has_value(); }

    std::optional<QString> languageName;

    bool operator==(const HighlightMode&) const = default;
};

// A theme of the highlighter, known by its display name ("Atom One", "Tokyo Night").
struct HighlightTheme {
    QString name;

    bool operator==(const HighlightTheme&) const = default;
};

// The colours of a theme in one scheme: the theme's style sheet and its background colour as
// "#rrggbb".
struct HighlightColors {
    QString styleSheet;
    QString background;

    bool operator==(const HighlightColors&) const = default;
};

struct HighlightColorPair {
    HighlightColors dark;
    HighlightColors light;

    bool operator==(const HighlightColorPair&) const = default;
};

// The outcome of one request. On failure `error` says why and the rest is empty.
struct HighlightResult {
    QString error;
    // The input without its leading whitespace, styled; every run carries a foreground.
    AttributedString attributedText;
    // The language highlighted as (for automatic detection, the one detected), by the name a
    // request would use for it, for example "cPlusPlus"; empty for plain text.
    QString language;
    int relevance = 0;
    // The theme's default text colour and its background.
    QColor foreground;
    QColor background;

    bool ok() const { return error.isEmpty(); }
};

// Syntax highlighting of code snippets in a theme's colours, as highlight.js highlights them.
// Each instance keeps its own cache of results. Requests run on worker threads; a new request
// stops the instance's older one, and so does destroying the instance. The grammars are
// loaded on the first request and released when the last instance goes.
class SyntaxHighlighter : public QObject {
    Q_OBJECT
public:
    explicit SyntaxHighlighter(int cacheLimit, QObject* parent = nullptr);
    ~SyntaxHighlighter() override;

    // Display names of every theme, and the theme of a display name (exact match).
    static QStringList themeNames();
    static std::optional<HighlightTheme> themeNamed(const QString& name);
    // The names a request accepts as language, in the order pickers list them.
    static QStringList languageNames();

    HighlightColors lightColors(const HighlightTheme& theme) const;
    HighlightColors darkColors(const HighlightTheme& theme) const;
    HighlightColorPair colors(const HighlightTheme& theme) const;

    // Highlights text on the worker thread. The future always finishes, with a result that
    // may carry an error (an unknown language, an engine that cannot load). Attach
    // continuations with a context object to get them on that object's thread.
    QFuture<HighlightResult> request(const QString& text, const HighlightMode& mode,
                                     const HighlightColors& colors);

    // The text as one run in the theme's own text colour: what a card shows before its
    // colours arrive, or when they cannot be had.
    static AttributedString plainText(const QString& text, const HighlightColors& colors);

    int cacheLimit() const { return m_cache->limit(); }
    int cachedResultCount() const { return m_cache->size(); }

    // The leading run of whitespace characters (grapheme clusters whose first code point has
    // the Unicode White_Space property, so "\r\n" is one) of a text.
    static QString leadingWhitespace(QStringView text);

private:
    class ResultCache {
    public:
        explicit ResultCache(int limit);
        std::optional<HighlightResult> find(const QString& key);
        void insert(const QString& key, const HighlightResult& result);
        int limit() const;
        int size() const;

    private:
        mutable QMutex m_mutex;
        QCache<QString, HighlightResult> m_cache;
    };
    std::shared_ptr<ResultCache> m_cache;
    // Raised to stop the request in flight.
    std::shared_ptr<std::atomic<bool>> m_pending;
};
