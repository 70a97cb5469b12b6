#pragma once

#include "code/SupportedLanguage.h"
#include "document/Source.h"
#include "highlight/SyntaxHighlighter.h"

#include <QFuture>
#include <QSizeF>
#include <QString>
#include <optional>

// The code a card is made of, from captured text: the text without the indentation its lines
// share, and nothing else taken out; nothing when no character of it can be seen, the text
// being empty or only white space (blanks, tabs, line breaks, line and paragraph separators),
// control and format characters (zero-width spaces, direction marks, byte order marks) and
// other default-ignorable ones, which would make a blank card.
std::optional<QString> codeForCard(const QString& text);

enum class CodeViewScheme { light, dark };

// The source of a code card: the code, its highlighted form and the highlighting choices
// (language mode, theme, light or dark scheme). Its size in points follows from the text.
// Highlighting runs on the highlighter's worker; results are stored on this object's thread.
class CodeSource : public Source {
    Q_OBJECT
public:
    explicit CodeSource(const QString& text, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    // The whitespace the text begins with (a slice of the text, not a count).
    const QString& leadingWhitespaceCount() const { return m_leadingWhitespaceCount; }
    const AttributedString& attributedText() const { return m_attributedText; }
    SyntaxHighlighter* highlighter() const { return m_highlighter; }
    const HighlightMode& mode() const { return m_mode; }
    const HighlightTheme& theme() const { return m_theme; }
    CodeViewScheme scheme() const { return m_scheme; }
    void setScheme(CodeViewScheme value);
    const HighlightColors& colors() const { return m_colors; }
    QSizeF size() const { return m_size; }

    double width() const override { return m_size.width(); }
    double height() const override { return m_size.height(); }

    // Each returns a future that finishes once the highlighted text is stored or dropped;
    // cancelling it drops the result. Failures leave attributedText as it was.
    QFuture<void> setTheme(const HighlightTheme& theme);
    QFuture<void> setLanguage(SupportedLanguage language);
    QFuture<void> highlight();
    QFuture<void> requestHighlight(const HighlightMode& mode, const HighlightColorPair& pair);

    // Card size from the text: 10 points per character of the longest line, 16 points per
    // line and at least 300 points high.
    void updateSize();

Q_SIGNALS:
    void attributedTextChanged();
    void modeChanged();
    void themeChanged();
    void schemeChanged();
    void colorsChanged();

private:
    void setAttributedText(const AttributedString& value);
    void setMode(const HighlightMode& value);
    void setColors(const HighlightColors& value);
    void setSize(const QSizeF& value);

    QString m_text;
    QString m_leadingWhitespaceCount;
    AttributedString m_attributedText;
    SyntaxHighlighter* m_highlighter = nullptr;
    HighlightMode m_mode;
    HighlightTheme m_theme;
    CodeViewScheme m_scheme = CodeViewScheme::light;
    HighlightColors m_colors;
    QSizeF m_size;
    // Numbers each request; only the newest one may store its result, so overlapping
    // language and theme changes never let an older choice win.
    quint64 m_requestGeneration = 0;
};
