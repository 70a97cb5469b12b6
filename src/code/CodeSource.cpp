#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "code/CommonIndentation.h"

#include <QFutureWatcher>
#include <QPromise>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace {

const QString defaultThemeName = QStringLiteral("Atom One");

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Whether a code point draws nothing: white space (line and paragraph separators among it),
// control and format characters (zero-width spaces and joiners, direction marks, the byte
// order mark), and the rest of Unicode's default-ignorable code points, which are letters or
// marks that fonts leave blank (fillers, variation selectors).
bool drawsNothing(char32_t c) {
    if (QChar::isSpace(c)) return true;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_Format) return true;
    static constexpr std::pair<char32_t, char32_t> ignorable[] = {
        {0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2060, 0x206F},
        {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0xE0000, 0xE0FFF}};
    return std::any_of(std::begin(ignorable), std::end(ignorable),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool hasVisibleCharacter(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!drawsNothing(c)) return true;
    }
    return false;
}

} // namespace

std::optional<QString> codeForCard(const QString& text) {
    if (!hasVisibleCharacter(text)) return std::nullopt;
    return removeCommonIndentation(text);
}

CodeSource::CodeSource(const QString& text, QObject* parent)
    : Source(parent), m_text(text), m_highlighter(new SyntaxHighlighter(50, this)),
      m_mode(HighlightMode::automatic()), m_theme(HighlightTheme{defaultThemeName}),
      m_scheme(CodeViewScheme::light), m_colors(m_highlighter->lightColors(m_theme)) {
    m_leadingWhitespaceCount = leadingWhitespace(m_text).toString();
    setScaleFactor(3.0);
    updateSize();
    CodeCard::ensureRegistered();
}

void CodeSource::setScheme(CodeViewScheme value) {
    if (m_scheme == value) return;
    m_scheme = value;
    Q_EMIT schemeChanged();
}

void CodeSource::setAttributedText(const AttributedString& value) {
    if (m_attributedText == value) return;
    m_attributedText = value;
    Q_EMIT attributedTextChanged();
}

void CodeSource::setMode(const HighlightMode& value) {
    if (m_mode == value) return;
    m_mode = value;
    Q_EMIT modeChanged();
}

void CodeSource::setColors(const HighlightColors& value) {
    if (m_colors == value) return;
    m_colors = value;
    Q_EMIT colorsChanged();
}

void CodeSource::setSize(const QSizeF& value) {
    if (m_size == value) return;
    m_size = value;
    Q_EMIT sizeChanged();
}

QFuture<void> CodeSource::setTheme(const HighlightTheme& theme) {
    if (!(m_theme == theme)) {
        m_theme = theme;
        Q_EMIT themeChanged();
    }
    setColors(m_scheme == CodeViewScheme::dark ? m_highlighter->darkColors(theme)
                                               : m_highlighter->lightColors(theme));
    return highlight();
}

QFuture<void> CodeSource::setLanguage(SupportedLanguage language) {
    setMode(language.highlightMode());
    return highlight();
}

QFuture<void> CodeSource::highlight() {
    return requestHighlight(m_mode, m_highlighter->colors(m_theme));
}

QFuture<void> CodeSource::requestHighlight(const HighlightMode& mode,
                                           const HighlightColorPair& pair) {
    const HighlightColors& colors = m_scheme == CodeViewScheme::dark ? pair.dark : pair.light;
    const quint64 generation = ++m_requestGeneration;
    // The card shows the code at once, uncoloured, rather than nothing while it waits.
    if (m_attributedText.isEmpty()) setAttributedText(SyntaxHighlighter::plainText(m_text, colors));
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    // The watcher is this source's child: its signal arrives through the event loop on this
    // thread (so a cached result still lets the caller cancel first), and it dies with the
    // source, so a palette closed mid-request never receives a late result.
    auto* watcher = new QFutureWatcher<HighlightResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, done, colors] {
                watcher->deleteLater();
                const bool hasResult = watcher->future().resultCount() > 0;
                if (hasResult && watcher->result().ok() && !done->isCanceled() &&
                    generation == m_requestGeneration) {
                    // The prefix and the result go in together, in one write.
                    AttributedString text = watcher->result().attributedText;
                    text.prepend(m_leadingWhitespaceCount);
                    // Colours may never cost the user their code: a result that does not
                    // spell the input exactly is not shown.
                    setAttributedText(text.text == m_text
                                          ? text
                                          : SyntaxHighlighter::plainText(m_text, colors));
                }
                done->finish();
            });
    watcher->setFuture(m_highlighter->request(m_text, mode, colors));
    return future;
}

void CodeSource::updateSize() {
    qsizetype lineCount = 1;
    qsizetype longest = 0;
    qsizetype pieceStart = 0;
    auto measure = [&](qsizetype end) {
        const qsizetype length =
            graphemeCount(QStringView(m_text).mid(pieceStart, end - pieceStart));
        longest = qMax(longest, length);
    };
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        if (!isNewline(m_text[i])) continue;
        measure(i);
        pieceStart = i + 1;
        ++lineCount;
    }
    measure(m_text.size());
    const qint64 width = 10 * qint64(longest);
    const qint64 height = qMax<qint64>(16 * qint64(lineCount), 300);
    // Ten points a character holds most text, but not a tab (drawn four columns wide) or a
    // wide character: the card never gets narrower or shorter than its laid-out text.
    const QSizeF laidOut = codeTextSize(AttributedString{m_text, {}});
    setSize(QSizeF(std::max(double(width), std::ceil(laidOut.width())),
                   std::max(double(height), std::ceil(laidOut.height()))));
}
