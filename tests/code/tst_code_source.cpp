/*
 * Tests CodeSource, which holds the input text, a theme, a light or dark scheme and a highlight
 * mode, and owns a SyntaxHighlighter with a cache limit of 50. Its attributedText shows the plain
 * text at once and the coloured text once a request finishes. setLanguage, setTheme and
 * requestHighlight each return a future, which the tests wait on with the event loop turning. The
 * tests also check the laid-out size, leading whitespace handling, request ordering, cancellation,
 * and the codeForCard filter that decides whether text makes a card at all.
 */
#include "code/CodeSource.h"
#include "highlight/SyntaxHighlighterStyle.h"
#include "code/CodeView.h"

#include <QtTest>

namespace {

// Polls for up to 60 seconds, processing events in slices of at most 20 ms, and reports whether
// the future finished. False means it timed out.
bool finishes(QFuture<void> future) {
    // Results are stored through this thread's event loop, so keep it turning while waiting.
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.isFinished();
}

// Gives count lines of "x" joined by line feeds, with no trailing one, so 19 yields exactly 19
// lines.
QString repeatLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("x"));
    return lines.join(u'\n');
}

} // namespace

class TestCodeSource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithDefaults();
    void sizeFollowsText_data();
    void sizeFollowsText();
    void findsLeadingWhitespace_data();
    void findsLeadingWhitespace();
    void languageChoiceSetsMode();
    void highlightPutsLeadingWhitespaceBack();
    void darkSchemeUsesDarkColors();
    void failedRequestKeepsText();
    void newestRequestWins();
    void droppedWhenCancelled();
    void showsPlainTextAtOnce();
    void cardTextAlwaysEqualsInput_data();
    void cardTextAlwaysEqualsInput();
    void codeNeedsSomethingToSee_data();
    void codeNeedsSomethingToSee();
};

void TestCodeSource::startsWithDefaults() {
    CodeSource source(QStringLiteral("int x;"));
    QCOMPARE(source.scaleFactor(), 3.0);
    QVERIFY(!source.themeColor());
    QVERIFY(!source.image());
    QCOMPARE(source.theme().name, QStringLiteral("Atom One"));
    QCOMPARE(source.scheme(), CodeViewScheme::light);
    QVERIFY(source.mode().isAutomatic());
    QVERIFY(source.attributedText().isEmpty());
    // By default the colours are the light set of the default theme, Atom One.
    QCOMPARE(source.colors(), source.highlighter()->lightColors(source.theme()));
    QCOMPARE(source.highlighter()->cacheLimit(), 50);
    // The highlighter is a Qt child of the source, so it is destroyed with it.
    QCOMPARE(source.highlighter()->parent(), &source);
    // Nothing is highlighted until the card asks.
    QCOMPARE(source.highlighter()->cachedResultCount(), 0);
}

// The expected sizes follow 10 units per character of the longest line and 16 per line, never less
// than 300 high. 19 lines give 19 × 16 = 304, while 18 give 288 and so stay at 300. A trailing
// newline adds an empty 20th line, giving 320. Thirty line feeds make 31 empty lines, giving 496
// with width 0.
void TestCodeSource::sizeFollowsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("18 lines") << repeatLines(18) << QSizeF(10, 300);
    QTest::newRow("19 lines") << repeatLines(19) << QSizeF(10, 304);
    QTest::newRow("longest line 42") << QString(42, u'a') + "\nb" << QSizeF(420, 300);
    // CRLF yields three pieces, a, empty and b, which still fit within the 300 minimum.
    QTest::newRow("crlf gives an extra piece") << "a\r\nb" << QSizeF(10, 300);
    QTest::newRow("trailing newline counts") << repeatLines(19) + "\n" << QSizeF(10, 320);
    QTest::newRow("empty") << QString() << QSizeF(0, 300);
    QTest::newRow("only newlines") << QString(30, u'\n') << QSizeF(0, 496);
    // The line separator, NEL, paragraph separator, vertical tab and form feed all split lines, so
    // the longest piece is "ab", 20 wide.
    QTest::newRow("other separators")
        << QString::fromUtf16(u"ab\u2028c\u0085d\u2029\x0b\x0c") << QSizeF(20, 300);
    // e with a combining accent counts as one character and the emoji as another, so two
    // characters give 20.
    QTest::newRow("characters, not code units")
        << QString::fromUtf16(u"e\u0301\U0001F600") << QSizeF(20, 300);
}

void TestCodeSource::sizeFollowsText() {
    QFETCH(QString, text);
    QFETCH(QSizeF, size);
    CodeSource source(text);
    // Never smaller than the text as the card lays it out (an emoji may be wider than ten).
    const QSizeF laidOut = codeTextSize(AttributedString{text, {}});
    // Raises the expected size to the laid-out size, rounded up, so a glyph wider than 10 units
    // cannot fail the comparison.
    size = size.expandedTo(QSizeF(std::ceil(laidOut.width()), std::ceil(laidOut.height())));
    QCOMPARE(source.size(), size);
    QCOMPARE(source.width(), size.width());
    QCOMPARE(source.height(), size.height());
}

void TestCodeSource::findsLeadingWhitespace_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("line feeds and spaces") << "\n\n  x"
                                           << "\n\n  ";
    QTest::newRow("none") << "x  "
                          << "";
    QTest::newRow("all whitespace") << " \t\r\n"
                                    << " \t\r\n";
    QTest::newRow("unicode spaces")
        << QString::fromUtf16(u"\u3000\u00a0y") << QString::fromUtf16(u"\u3000\u00a0");
    QTest::newRow("empty") << ""
                           << "";
}

void TestCodeSource::findsLeadingWhitespace() {
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    CodeSource source(text);
    // leadingWhitespaceCount returns the whitespace prefix itself, which can include the
    // ideographic and no-break spaces. text() stays the full input.
    QCOMPARE(source.leadingWhitespaceCount(), prefix);
    QCOMPARE(source.text(), text);
}

void TestCodeSource::languageChoiceSetsMode() {
    CodeSource source(QStringLiteral("let x = 1;"));
    QSignalSpy modeSpy(&source, &CodeSource::modeChanged);
    // setLanguage switches the mode and starts highlighting, so the text is coloured once it
    // finishes. Going back to auto_ is the second modeChanged.
    QVERIFY(finishes(source.setLanguage(SupportedLanguage::javaScript)));
    QCOMPARE(source.mode(), HighlightMode::language(QStringLiteral("javaScript")));
    QVERIFY(!source.attributedText().isEmpty());
    QVERIFY(finishes(source.setLanguage(SupportedLanguage::auto_)));
    QVERIFY(source.mode().isAutomatic());
    QCOMPARE(modeSpy.count(), 2);
}

void TestCodeSource::highlightPutsLeadingWhitespaceBack() {
    // The prefix "\n\n  " is 4 characters.
    const QString text = QStringLiteral("\n\n  x = 1\n");
    CodeSource source(text);
    QSignalSpy textSpy(&source, &CodeSource::attributedTextChanged);
    QVERIFY(finishes(source.setLanguage(SupportedLanguage::python)));
    QCOMPARE(source.attributedText().text, text);
    // First the plain text, at once; then the colours.
    QCOMPARE(textSpy.count(), 2);
    // The prefix carries no style; the code after it does.
    QVERIFY(!source.attributedText().runs.isEmpty());
    // The first run starts at 4, after the prefix, so the prefix has no run of its own.
    QCOMPARE(source.attributedText().runs.first().start, 4);
    // Again, from the cache this time: still exactly one prefix.
    QVERIFY(finishes(source.highlight()));
    QCOMPARE(source.attributedText().text, text);
}

void TestCodeSource::darkSchemeUsesDarkColors() {
    CodeSource source(QStringLiteral("def f():\n    return 1\n"));
    QVERIFY(finishes(source.setLanguage(SupportedLanguage::python)));
    const AttributedString light = source.attributedText();

    QSignalSpy colorsSpy(&source, &CodeSource::colorsChanged);
    // Setting the dark scheme and then the same theme fires colorsChanged once, synchronously.
    // colors() is already the dark set while the highlight is still pending.
    source.setScheme(CodeViewScheme::dark);
    QFuture<void> done = source.setTheme(source.theme());
    // The colours change at once, before the new text arrives.
    QCOMPARE(colorsSpy.count(), 1);
    QCOMPARE(source.colors(), source.highlighter()->darkColors(source.theme()));
    QVERIFY(finishes(done));
    // Same text but different runs, so the dark result is a new highlight and not the light one
    // reused.
    QCOMPARE(source.attributedText().text, light.text);
    QVERIFY(source.attributedText().runs != light.runs);

    const auto tokyo = *SyntaxHighlighter::themeNamed(QStringLiteral("Tokyo Night"));
    QVERIFY(finishes(source.setTheme(tokyo)));
    QCOMPARE(source.theme(), tokyo);
    QCOMPARE(source.colors(), source.highlighter()->darkColors(tokyo));
    // Switching back to light and reapplying Tokyo Night gives its light colours.
    source.setScheme(CodeViewScheme::light);
    QVERIFY(finishes(source.setTheme(tokyo)));
    QCOMPARE(source.colors(), source.highlighter()->lightColors(tokyo));
}

void TestCodeSource::failedRequestKeepsText() {
    CodeSource source(QStringLiteral("  SELECT 1;"));
    // Before any success a failure leaves the card with its plain text, never empty.
    QVERIFY(finishes(source.requestHighlight(HighlightMode::language(QStringLiteral("cobol")),
                                             source.highlighter()->colors(source.theme()))));
    // plainText is the fallback the card shows: the full text styled with the current colours.
    QCOMPARE(source.attributedText(),
             SyntaxHighlighter::plainText(source.text(), source.colors()));

    QVERIFY(finishes(source.setLanguage(SupportedLanguage::sql)));
    const AttributedString before = source.attributedText();
    QVERIFY(!before.isEmpty());
    // After a success, a failing request changes nothing and emits no attributedTextChanged.
    QSignalSpy textSpy(&source, &CodeSource::attributedTextChanged);
    QVERIFY(finishes(source.requestHighlight(HighlightMode::language(QStringLiteral("cobol")),
                                             source.highlighter()->colors(source.theme()))));
    QCOMPARE(source.attributedText(), before);
    QCOMPARE(textSpy.count(), 0);
}

void TestCodeSource::newestRequestWins() {
    const QString text = QStringLiteral("\n  fn main() { println!(\"hi\"); }\n");
    CodeSource source(text);
    // Prime the cache for the newer choice, so its result arrives first and the older,
    // slower request finishes after it.
    const auto github = *SyntaxHighlighter::themeNamed(QStringLiteral("GitHub"));
    const HighlightMode rust = HighlightMode::language(QStringLiteral("rust"));
    QVERIFY(finishes(source.requestHighlight(rust, source.highlighter()->colors(github))));
    const AttributedString newest = source.attributedText();

    // Nothing has asked for plaintext with the default theme yet, so this older request goes to
    // the worker, while the newer Rust request is answered from the cache. The older one finishing
    // later must not overwrite the newer result.
    QFuture<void> older =
        source.requestHighlight(HighlightMode::language(QStringLiteral("plaintext")),
                                source.highlighter()->colors(source.theme()));
    QFuture<void> newer = source.requestHighlight(rust, source.highlighter()->colors(github));
    QVERIFY(finishes(newer));
    QVERIFY(finishes(older));
    QCOMPARE(source.attributedText(), newest);
    QCOMPARE(source.attributedText().text, text);
}

void TestCodeSource::droppedWhenCancelled() {
    CodeSource source(QStringLiteral("puts 1"));
    QFuture<void> future = source.setLanguage(SupportedLanguage::ruby);
    // Cancelling the returned future keeps the source from taking the result, yet the work still
    // lands in the cache, as the count of 1 shows. The card stays on plain text.
    future.cancel();
    QVERIFY(finishes(future));
    QCOMPARE(source.highlighter()->cachedResultCount(), 1);
    const AttributedString plain = SyntaxHighlighter::plainText(source.text(), source.colors());
    QCOMPARE(source.attributedText(), plain);
    // Also when the result is already in the cache.
    future = source.setLanguage(SupportedLanguage::ruby);
    future.cancel();
    QVERIFY(finishes(future));
    QCOMPARE(source.attributedText(), plain);
}

void TestCodeSource::showsPlainTextAtOnce() {
    CodeSource source(QStringLiteral("  int main() {}"));
    const auto tokyo = *SyntaxHighlighter::themeNamed(QStringLiteral("Tokyo Night"));
    source.setScheme(CodeViewScheme::dark);
    // setTheme puts plain text in place at once, and it is read here before the pending future
    // finishes.
    QFuture<void> pending = source.setTheme(tokyo);
    // Before the worker has answered: the whole text, in the theme's own text colour.
    const AttributedString plain = source.attributedText();
    QCOMPARE(plain.text, source.text());
    // Expects one run covering the whole text, coloured with the dark Tokyo Night sheet's
    // foreground.
    QCOMPARE(plain.runs.size(), 1);
    QCOMPARE(plain.runs.first().length, source.text().size());
    const auto sheet = HighlightStyleSheet::parse(source.highlighter()->darkColors(tokyo).styleSheet);
    QCOMPARE(plain.runs.first().style.foreground, sheet.foreground());
    QVERIFY(finishes(pending));
}

void TestCodeSource::cardTextAlwaysEqualsInput_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    // Patterns whose failed lookahead leaves a capture behind once cut the match short and
    // changed what the card spelled.
    QTest::newRow("haskell comment before paren")
        << QStringLiteral("haskell") << QStringLiteral("f x = x --( note\n{- a {- b -} c -}\n");
    QTest::newRow("postgres window frame")
        << QStringLiteral("postgreSQL")
        << QStringLiteral("SELECT sum(x) OVER (ORDER BY d ROWS 10 PRECEDING) FROM t;\n");
    QTest::newRow("entities") << QStringLiteral("html")
                              << QStringLiteral("<p title=\"&amp;\">&lt;b&gt; & ' \"</p>");
    // Text that starts with CRLF and a tab and contains the Haskell pattern must come back
    // unchanged under the "auto" choice too.
    QTest::newRow("auto") << QStringLiteral("auto") << QStringLiteral("\r\n\tx --( y\r\n");
}

void TestCodeSource::cardTextAlwaysEqualsInput() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    CodeSource source(text);
    // fromRawValue turns the row's raw name into a SupportedLanguage. It is dereferenced
    // unchecked, so every row must use a known name.
    QVERIFY(finishes(source.setLanguage(*SupportedLanguage::fromRawValue(language))));
    QCOMPARE(source.attributedText().text, text);
}

// Text with no character that draws anything makes no card; text with one keeps every
// character but the shared indentation.
void TestCodeSource::codeNeedsSomethingToSee_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code"); // null: no code
    // A null QString in the code column means codeForCard must return nothing.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks and line breaks") << QStringLiteral(" \t\r\n ") << QString();
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("\u2028\u2029\u0085") << QString();
    QTest::newRow("zero-width space") << QStringLiteral("\u200B") << QString();
    QTest::newRow("direction marks") << QStringLiteral("\u200E\u200F\u061C") << QString();
    QTest::newRow("byte order mark and blanks") << QStringLiteral("\uFEFF \n\t\u200B") << QString();
    QTest::newRow("joiners and soft hyphen")
        << QStringLiteral("\u200C\u200D\u2060\u00AD") << QString();
    QTest::newRow("controls") << QStringLiteral("\u0007\u001B\u007F") << QString();
    QTest::newRow("grapheme joiner and variation selector")
        << QStringLiteral("\u034F\uFE0F") << QString();
    QTest::newRow("Hangul filler") << QStringLiteral("\u3164") << QString();
    // Characters beyond 16 bits are judged as whole code points, not as surrogate halves.
    QTest::newRow("tag characters, beyond 16 bits")
        << QStringLiteral("\U000E0041\U000E007F") << QString();
    QTest::newRow("code after a zero-width space")
        << QStringLiteral("\u200Bx") << QStringLiteral("\u200Bx");
    QTest::newRow("marks around code kept")
        << QStringLiteral("\uFEFFint x;\u200E") << QStringLiteral("\uFEFFint x;\u200E");
    // Removes the two-space indentation shared by both lines, while the zero-width space after it
    // stays.
    QTest::newRow("indentation shared before a zero-width space")
        << QStringLiteral("  \u200Ba\n  b") << QStringLiteral("\u200Ba\nb");
    QTest::newRow("emoji, beyond 16 bits")
        << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
    // A combining mark with no base character still counts as something to see.
    QTest::newRow("lone combining mark") << QStringLiteral("\u0301") << QStringLiteral("\u0301");
}

void TestCodeSource::codeNeedsSomethingToSee() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    const std::optional<QString> result = codeForCard(text);
    // A null expected string means no card. Otherwise the result must equal it exactly.
    QCOMPARE(result.has_value(), !code.isNull());
    if (result) QCOMPARE(*result, code);
}

QTEST_MAIN(TestCodeSource)
#include "tst_code_source.moc"
