/*
 * Checks the syntax highlighting stack at three levels: the grammar engine's tokens against
 * highlight.js markup, the asynchronous SyntaxHighlighter that turns requests into coloured
 * AttributedString results with caching and cancellation, and the stylesheet and CSS colour
 * parsing that decide each run's style. The reference markup comes from one node run made by
 * nodeReference and kept in a function-local static, so every test reads the same JSON.
 * initTestCase fails the whole suite early if that run produced nothing. Tokens are checked
 * through toHtml for markup and through plainTextOf for the text they spell, which must equal the
 * input.
 */
#include "platform/SyntaxHighlighter.h"
#include "platform/SyntaxHighlighterEngine.h"
#include "platform/SyntaxHighlighterStyle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Blocks the test thread until the request's future completes and returns its result, so tests can
// inspect a HighlightResult directly.
HighlightResult await(QFuture<HighlightResult> future) {
    // The first request loads the engine; generous so a loaded machine does not fail it.
    if (!future.isFinished()) future.waitForFinished();
    return future.result();
}

// Counts the distinct foreground colours of runs that show something. Runs without a foreground,
// and runs whose text is only whitespace, are skipped, so the blank between two tokens cannot add
// a colour of its own. Two or more colours means the text was actually coloured.
QSet<QRgb> distinctForegrounds(const AttributedString& text) {
    QSet<QRgb> colors;
    for (const TextRun& run : text.runs) {
        if (run.style.foreground && !text.text.mid(run.start, run.length).trimmed().isEmpty())
            colors.insert(run.style.foreground->rgba());
    }
    return colors;
}

// Reads samples/<language>.txt from the test source directory as UTF-8. A missing or unreadable
// file yields an empty string, which callers catch with an isEmpty check or a failed comparison.
QString readSample(const QString& language) {
    QFile file(QStringLiteral(TESSARIN_TEST_SOURCE_DIR "/samples/%1.txt").arg(language));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// highlight.js under node over every sample: the reference output, computed once.
const QJsonObject& nodeReference() {
    // Initialised on first call and then shared by all tests. Runs highlight-reference.js under
    // node with the node_modules path, the samples directory and every grammar name, waits up to
    // 120 seconds, and parses standard output as one JSON object. Going by its readers, each key
    // is a sample file name such as python.txt, holding "highlight" (grammar to HTML) and "auto"
    // (detected language and HTML). A timeout or a nonzero exit gives an empty object.
    static const QJsonObject reference = [] {
        QProcess node;
        // Node's stderr goes straight to the test's own stderr, so script errors show in the log
        // while stdout holds only the JSON that is parsed.
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QDir here(QStringLiteral(TESSARIN_TEST_SOURCE_DIR));
        QStringList arguments{here.absoluteFilePath(QStringLiteral("highlight-reference.js")),
                              here.absoluteFilePath(QStringLiteral("../../node_modules")),
                              here.absoluteFilePath(QStringLiteral("samples"))};
        auto engine = HighlightEngine::engine();
        // The grammar names follow the three path arguments, in the engine's registration order.
        arguments += HighlightEngine::registrationOrder(*engine);
        node.start(QStringLiteral("node"), arguments);
        if (!node.waitForFinished(120000) || node.exitCode() != 0) {
            // Only the script, modules and samples paths are logged, not the long list of grammar
            // names.
            qWarning() << "node" << arguments.mid(0, 3) << node.errorString();
            return QJsonObject();
        }
        return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    }();
    return reference;
}

// Concatenates only Text tokens and skips the Open and Close markers, so the result is exactly the
// characters that would be displayed. Comparing it with the input proves no character was lost,
// added or escaped.
QString plainTextOf(const HighlightEngine::Output& output) {
    QString text;
    for (const auto& token : output.tokens)
        if (token.kind == HighlightEngine::Token::Text) text += token.text;
    return text;
}

} // namespace

class TestCodeHighlighter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void matchesHighlightJsOnItsSample_data();
    void matchesHighlightJsOnItsSample();
    void matchesHighlightJsOnEverySampleInEveryLanguage();
    void detectsAsHighlightJs();
    void failedLookaheadLeavesNoCapture_data();
    void failedLookaheadLeavesNoCapture();
    void newerRequestStopsALongOne();
    void everyLanguageHighlightsItsSample_data();
    void everyLanguageHighlightsItsSample();
    void everyThemeHasColorsInBothSchemes_data();
    void everyThemeHasColorsInBothSchemes();
    void detectsLanguagesAutomatically_data();
    void detectsLanguagesAutomatically();
    void detectsLongTextsFromTheirStart();
    void failsForUnknownLanguages();
    void dropsLeadingWhitespaceAndKeepsCodeInert();
    void cachesResults();
    void styleSheetCascade();
    void cssColors_data();
    void cssColors();
    void stylesHighlightedTokens();
};

// Every comparison against highlight.js depends on the reference. An empty one (node missing, or
// the script failing or timing out) stops the run here with one clear message instead of a failure
// for each row.
void TestCodeHighlighter::initTestCase() {
    QVERIFY2(!nodeReference().isEmpty(), "node could not run highlight.js over the samples");
}

// Adds one row per engine language. The sample is keyed by the language name plus ".txt", while
// the reference is looked up by the grammar, so the two names in a row may differ.
void TestCodeHighlighter::matchesHighlightJsOnItsSample_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("grammar");
    for (const auto& language : HighlightEngine::languages())
        QTest::newRow(language.name) << QString::fromLatin1(language.name) + QStringLiteral(".txt")
                                     << QString::fromLatin1(language.grammar);
}

void TestCodeHighlighter::matchesHighlightJsOnItsSample() {
    QFETCH(QString, file);
    QFETCH(QString, grammar);
    // chopped(4) strips ".txt" to get the name readSample expects.
    const QString sample = readSample(file.chopped(4));
    // Looks up reference[file]["highlight"][grammar]. A missing key at any level gives an
    // undefined value whose string is empty, which the next check rejects.
    const QString expected = nodeReference()[file][QStringLiteral("highlight")][grammar].toString();
    QVERIFY(!expected.isEmpty());
    auto engine = HighlightEngine::engine();
    const auto output = HighlightEngine::highlight(*engine, sample, grammar);
    QCOMPARE(HighlightEngine::toHtml(output), expected);
    QCOMPARE(plainTextOf(output), sample);
}

void TestCodeHighlighter::matchesHighlightJsOnEverySampleInEveryLanguage() {
    // Every sample in every grammar (some 3,600 pairs): the same markup as highlight.js, and
    // the text given is the text shown.
    auto engine = HighlightEngine::engine();
    const QJsonObject& reference = nodeReference();
    // Failures are gathered instead of asserted at once, so one run reports every mismatching
    // sample and grammar pair rather than stopping at the first.
    QStringList differences, changedText;
    int pairs = 0;
    for (auto it = reference.begin(); it != reference.end(); ++it) {
        const QString sample = readSample(it.key().chopped(4));
        const QJsonObject expected = it.value()[QStringLiteral("highlight")].toObject();
        for (auto g = expected.begin(); g != expected.end(); ++g) {
            ++pairs;
            const auto output = HighlightEngine::highlight(*engine, sample, g.key());
            if (HighlightEngine::toHtml(output) != g.value().toString())
                differences << it.key() + QStringLiteral(" as ") + g.key();
            if (plainTextOf(output) != sample)
                changedText << it.key() + QStringLiteral(" as ") + g.key();
        }
    }
    // Guards the reference's shape: 60 sample files, each highlighted in 60 grammars. A sample or
    // grammar dropped by the script would lower this count even if every pair that did run
    // matched.
    QCOMPARE(pairs, 60 * 60);
    // Lists only the first 20 differing pairs, after the total count, to keep the message
    // readable.
    QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("%1 differ: %2")
                                                   .arg(differences.size())
                                                   .arg(differences.mid(0, 20).join(u", "))));
    QVERIFY2(changedText.isEmpty(), qPrintable(changedText.join(u", ")));
}

// Auto-detection must agree with highlight.js on both the language chosen and the markup produced.
// A sample detected correctly but highlighted differently still counts as a difference.
void TestCodeHighlighter::detectsAsHighlightJs() {
    auto engine = HighlightEngine::engine();
    const QJsonObject& reference = nodeReference();
    QStringList differences;
    for (auto it = reference.begin(); it != reference.end(); ++it) {
        const QString sample = readSample(it.key().chopped(4));
        // The "auto" entry holds the language highlight.js detected for this sample and the HTML
        // it produced.
        const QJsonObject expected = it.value()[QStringLiteral("auto")].toObject();
        const auto output = HighlightEngine::highlightAuto(*engine, sample);
        if (output.language != expected[QStringLiteral("language")].toString() ||
            HighlightEngine::toHtml(output) != expected[QStringLiteral("html")].toString())
            differences << QStringLiteral("%1: %2 for %3").arg(it.key(), output.language,
                                                              expected["language"].toString());
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u", ")));
}

void TestCodeHighlighter::failedLookaheadLeavesNoCapture_data() {
    QTest::addColumn<QString>("grammar");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("html");
    // A capture made inside a lookahead that then fails must not count as the rule that
    // matched: highlight.js picks the rule by its first set group.
    QTest::newRow("haskell line comment before paren")
        << "haskell" << "x --( y"
        << "<span class=\"hljs-title\">x</span> <span class=\"hljs-comment\">--( y</span>";
    // The nested block comment must open a second comment span inside the first, so the inner "-}"
    // closes only the inner one.
    QTest::newRow("haskell nested block comment")
        << "haskell" << "{- a {- b -} c -}"
        << "<span class=\"hljs-comment\">{- a <span class=\"hljs-comment\">{- b -}</span> c -}</span>";
    // Uses the grammar name pgsql here, not the app's language name.
    QTest::newRow("postgres window frame")
        << "pgsql" << "SELECT sum(x) OVER (ROWS 10 PRECEDING) FROM t;"
        << "<span class=\"hljs-keyword\">SELECT</span> sum(x) <span class=\"hljs-keyword\">OVER</span> "
           "(<span class=\"hljs-keyword\">ROWS</span> <span class=\"hljs-number\">10</span> "
           "<span class=\"hljs-keyword\">PRECEDING</span>) <span class=\"hljs-keyword\">FROM</span> t;";
}

void TestCodeHighlighter::failedLookaheadLeavesNoCapture() {
    QFETCH(QString, grammar);
    QFETCH(QString, code);
    QFETCH(QString, html);
    auto engine = HighlightEngine::engine();
    const auto output = HighlightEngine::highlight(*engine, code, grammar);
    // Text is checked before markup, so a match cut short by a stale capture is reported as
    // changed text.
    QCOMPARE(plainTextOf(output), code);
    QCOMPARE(HighlightEngine::toHtml(output), html);
}

// Builds a text of at least 100,000 lines by repeating the C++ sample and starts automatic
// detection on it. Then it asks for a short C snippet. The short request must succeed, and the
// long one must end within two seconds with no result. The same must hold when the highlighter is
// destroyed instead.
void TestCodeHighlighter::newerRequestStopsALongOne() {
    QString huge;
    const QString sample = readSample(QStringLiteral("cPlusPlus"));
    while (huge.count(u'\n') < 100000)
        huge += sample;
    SyntaxHighlighter highlighter(50);
    const auto colors = highlighter.lightColors(*SyntaxHighlighter::themeNamed("Atom One"));
    QFuture<HighlightResult> longOne =
        highlighter.request(huge, HighlightMode::automatic(), colors);
    // The pause lets the long request actually start before the short one arrives.
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    const HighlightResult shortOne =
        await(highlighter.request(QStringLiteral("int main() { return 0; }"),
                                  HighlightMode::language("c"), colors));
    QVERIFY(shortOne.ok());
    QVERIFY(QTest::qWaitFor([&] { return longOne.isFinished(); }, 2000));
    // Zero results marks the long request as stopped, not completed.
    QCOMPARE(longOne.resultCount(), 0);
    qInfo() << "short request answered after" << timer.elapsed() << "ms";

    // Destroying the highlighter (the card closing) stops its work too.
    auto* closing = new SyntaxHighlighter(50);
    QFuture<HighlightResult> orphan = closing->request(huge, HighlightMode::automatic(), colors);
    QTest::qWait(50);
    // Deleted while the orphan request is still running. Its future must still finish, with no
    // result, within two seconds.
    delete closing;
    QVERIFY(QTest::qWaitFor([&] { return orphan.isFinished(); }, 2000));
    QCOMPARE(orphan.resultCount(), 0);
}

void TestCodeHighlighter::everyLanguageHighlightsItsSample_data() {
    QTest::addColumn<QString>("language");
    // Adds one row per language name the highlighter offers. Each one needs a sample file of the
    // same name.
    for (const QString& language : SyntaxHighlighter::languageNames())
        QTest::newRow(qPrintable(language)) << language;
}

void TestCodeHighlighter::everyLanguageHighlightsItsSample() {
    QFETCH(QString, language);
    const QString sample = readSample(language);
    QVERIFY2(!sample.isEmpty(), "sample file missing");
    SyntaxHighlighter highlighter(50);
    const HighlightTheme theme = *SyntaxHighlighter::themeNamed(QStringLiteral("Atom One"));
    const HighlightResult result = await(highlighter.request(
        sample, HighlightMode::language(language), highlighter.lightColors(theme)));
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The text comes back exactly, entities and all, and fully covered by coloured runs.
    QCOMPARE(result.attributedText.text, sample);
    // Walks the runs in order. Each must start where the previous one ended and carry a
    // foreground, so the runs tile the text from 0 with no gap or overlap. For example, runs of
    // lengths 3 and 5 must start at 0 and 3, leaving covered at 8, and that total must equal the
    // sample length.
    qsizetype covered = 0;
    for (const TextRun& run : result.attributedText.runs) {
        QCOMPARE(run.start, covered);
        QVERIFY(run.style.foreground.has_value());
        covered += run.length;
    }
    QCOMPARE(covered, sample.size());
    QCOMPARE(result.language, language);
    // Plaintext produces no tokens, so one colour is allowed there. Every other sample must show
    // at least two visible colours.
    if (language != QLatin1String("plaintext"))
        QVERIFY2(distinctForegrounds(result.attributedText).size() >= 2,
                 "the sample is drawn in one colour only");
}

void TestCodeHighlighter::everyThemeHasColorsInBothSchemes_data() {
    QTest::addColumn<QString>("theme");
    for (const QString& theme : SyntaxHighlighter::themeNames())
        QTest::newRow(qPrintable(theme)) << theme;
}

void TestCodeHighlighter::everyThemeHasColorsInBothSchemes() {
    QFETCH(QString, theme);
    // themeNamed returns an optional, which is empty for an unknown name.
    const auto found = SyntaxHighlighter::themeNamed(theme);
    QVERIFY(found.has_value());
    SyntaxHighlighter highlighter(50);
    // colors() must give the same light and dark sets as asking for each scheme separately, and
    // the two stylesheets must differ.
    const HighlightColorPair pair = highlighter.colors(*found);
    QCOMPARE(pair.light, highlighter.lightColors(*found));
    QCOMPARE(pair.dark, highlighter.darkColors(*found));
    QVERIFY(pair.light.styleSheet != pair.dark.styleSheet);
    for (const HighlightColors& colors : {pair.light, pair.dark}) {
        const HighlightStyleSheet sheet = HighlightStyleSheet::parse(colors.styleSheet);
        QVERIFY(sheet.foreground().has_value());
        QVERIFY(sheet.background().has_value());
        QVERIFY(sheet.foreground() != sheet.background());
        // The background string must equal the sheet's background in QColor::name() form. The
        // regex pins it to lowercase #rrggbb with no alpha.
        QCOMPARE(colors.background, sheet.background()->name());
        QVERIFY(QRegularExpression(QStringLiteral("^#[0-9a-f]{6}$"))
                    .match(colors.background)
                    .hasMatch());
    }
    // Dark schemes really are darker than light ones.
    QVERIFY(QColor(pair.dark.background).lightness() < QColor(pair.light.background).lightness());
}

void TestCodeHighlighter::detectsLanguagesAutomatically_data() {
    QTest::addColumn<QString>("language");
    // Samples distinctive enough that detection must find them; the full accuracy figure
    // over every sample is measured by the benchmark.
    for (const char* name : {"python", "cPlusPlus", "go", "rust", "json", "haskell", "css",
                             "javaScript", "php", "markdown", "shell"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Detection runs under the GitHub dark colours. The result must name the sample's language, have
// positive relevance and show at least two colours.
void TestCodeHighlighter::detectsLanguagesAutomatically() {
    QFETCH(QString, language);
    SyntaxHighlighter highlighter(50);
    const HighlightTheme theme = *SyntaxHighlighter::themeNamed(QStringLiteral("GitHub"));
    const HighlightResult result = await(highlighter.request(
        readSample(language), HighlightMode::automatic(), highlighter.darkColors(theme)));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.language, language);
    QVERIFY(result.relevance > 0);
    QVERIFY(distinctForegrounds(result.attributedText).size() >= 2);
}

void TestCodeHighlighter::detectsLongTextsFromTheirStart() {
    // Past the detection sample the whole text is still highlighted, in the language found.
    QString text;
    // Appends whole Python samples until the text has 300 or more line breaks, then adds one last
    // line whose string literal is checked below.
    while (text.count(u'\n') < 300)
        text += readSample(QStringLiteral("python"));
    text += QStringLiteral("last = \"tail\"\n");
    SyntaxHighlighter highlighter(50);
    const HighlightResult result =
        await(highlighter.request(text, HighlightMode::automatic(),
                                  highlighter.lightColors(*SyntaxHighlighter::themeNamed("iA"))));
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.language, QStringLiteral("python"));
    QCOMPARE(result.attributedText.text, text);
    // The second-last run must be exactly the literal "tail" with its quotes, and the final run
    // must have another colour. This shows the string got its own style that far into the text.
    const TextRun& last = result.attributedText.runs.last();
    const TextRun& string = result.attributedText.runs[result.attributedText.runs.size() - 2];
    QCOMPARE(result.attributedText.text.mid(string.start, string.length),
             QStringLiteral("\"tail\""));
    QVERIFY(string.style.foreground != last.style.foreground);
}

void TestCodeHighlighter::failsForUnknownLanguages() {
    SyntaxHighlighter highlighter(50);
    const auto colors = highlighter.lightColors(*SyntaxHighlighter::themeNamed("Standard"));
    // "cpp" and "Python" fail, although "cPlusPlus" and "python" work in other tests, because
    // names are matched exactly, case included. The empty name fails too.
    for (const QString& name :
         {QStringLiteral("cobol"), QStringLiteral("cpp"), QStringLiteral("Python"), QString()}) {
        const HighlightResult result = await(
            highlighter.request(QStringLiteral("x = 1"), HighlightMode::language(name), colors));
        QVERIFY2(!result.ok(), qPrintable(name));
        QVERIFY(result.attributedText.isEmpty());
    }
    // Failures are not cached: after four failed requests the cache is still empty.
    QCOMPARE(highlighter.cachedResultCount(), 0);
}

void TestCodeHighlighter::dropsLeadingWhitespaceAndKeepsCodeInert() {
    SyntaxHighlighter highlighter(50);
    const auto colors = highlighter.lightColors(*SyntaxHighlighter::themeNamed("Atom One"));
    // Code that would do something if it were ever spliced into script text.
    const QString code = QStringLiteral("\n\t  \"'); throw new Error('x'); ('\" </span> &amp; "
                                        "<span class=\"hljs-keyword\">");
    const HighlightResult result =
        await(highlighter.request(code, HighlightMode::language("javaScript"), colors));
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The four leading characters "\n\t  " are dropped from the result. The quotes, markup and
    // entity after them come back as literal text, unchanged.
    QCOMPARE(result.attributedText.text, code.mid(4));
    // leadingWhitespace accepts "\r\n" and the ideographic space U+3000 as well as tabs and
    // spaces. It returns an empty string when the text starts with code.
    QCOMPARE(SyntaxHighlighter::leadingWhitespace(code), QStringLiteral("\n\t  "));
    QCOMPARE(SyntaxHighlighter::leadingWhitespace(u"\r\n\u3000x"), QStringLiteral("\r\n\u3000"));
    QCOMPARE(SyntaxHighlighter::leadingWhitespace(u"x  "), QString());
}

void TestCodeHighlighter::cachesResults() {
    // A cache limit of 2 makes eviction observable after three distinct requests.
    SyntaxHighlighter highlighter(2);
    QCOMPARE(highlighter.cacheLimit(), 2);
    const auto theme = *SyntaxHighlighter::themeNamed("Tokyo Night");
    const auto light = highlighter.lightColors(theme);
    const auto mode = HighlightMode::language("python");
    const HighlightResult first = await(highlighter.request("print(1)", mode, light));
    QVERIFY(first.ok());
    QCOMPARE(highlighter.cachedResultCount(), 1);
    // A cached result comes back finished, without a trip to the worker.
    QFuture<HighlightResult> again = highlighter.request("print(1)", mode, light);
    QVERIFY(again.isFinished());
    QCOMPARE(again.result().attributedText, first.attributedText);
    // Other colours are another entry, with other runs.
    const HighlightResult dark =
        await(highlighter.request("print(1)", mode, highlighter.darkColors(theme)));
    QVERIFY(dark.attributedText.runs != first.attributedText.runs);
    // A third distinct entry (print(2)) still leaves two cached results, so the limit holds by
    // dropping one.
    await(highlighter.request("print(2)", mode, light));
    QCOMPARE(highlighter.cachedResultCount(), 2);
}

// The sheet mixes rules that must apply with ones that must not: a rule inside a comment, a
// ::selection pseudo-element and a media block. The checks below show that none of the latter
// reach token styles.
void TestCodeHighlighter::styleSheetCascade() {
    const auto sheet = HighlightStyleSheet::parse(QStringLiteral(R"CSS(
pre code.hljs { display: block; padding: 1em }
/* a comment with .hljs-keyword { color: red } inside */
.hljs { color: #111111; background: #fefefe }
.hljs-keyword, .hljs-built_in { color: #0000ff; font-weight: bold }
.hljs-title.function_ { color: #00ff00 }
.hljs-title { color: #ff0000; font-style: italic }
.language-xml .hljs-meta { color: #123456 }
.hljs-addition { background-color: #eeffee }
.hljs-comment::selection { color: #abcdef }
@media screen and (-ms-high-contrast: active) {
  .hljs-keyword { color: highlight }
}
.hljs-strong { font-weight: 700 } .hljs-emphasis { font-style: italic !important }
)CSS"));
    QCOMPARE(sheet.foreground(), QColor("#111111"));
    QCOMPARE(sheet.background(), QColor("#fefefe"));
    // rootStyle takes the .hljs text colour but leaves the background unset, even though
    // background() reports it. Runs therefore carry a background only when a token rule gives one.
    const TextStyle root = sheet.rootStyle();
    QCOMPARE(root.foreground, QColor("#111111"));
    QVERIFY(!root.background);

    // Builds a nested token's style by starting from the root and applying styleFor to each longer
    // ancestor chain in turn, passing the previous style as the parent. For language-xml,
    // hljs-tag, hljs-meta, the first two steps find no rule and keep #111111. The third matches
    // ".language-xml .hljs-meta" and gives #123456.
    auto style = [&](const QList<QStringList>& classes) {
        TextStyle s = root;
        for (qsizetype i = 1; i <= classes.size(); ++i)
            s = sheet.styleFor(classes.first(i), s);
        return s;
    };
    const TextStyle keyword = style({{"hljs-keyword"}});
    QCOMPARE(keyword.foreground, QColor("#0000ff"));
    QVERIFY(keyword.bold);
    // A compound selector outranks a single class even when it comes first.
    const TextStyle function = style({{"hljs-title", "function_"}});
    QCOMPARE(function.foreground, QColor("#00ff00"));
    QVERIFY(function.italic);
    // Without function_, only the plain .hljs-title rule applies, giving #ff0000.
    QCOMPARE(style({{"hljs-title"}}).foreground, QColor("#ff0000"));
    // Descendant selectors match through the ancestors; others inherit the parent's colour.
    QCOMPARE(style({{"language-xml"}, {"hljs-tag"}, {"hljs-meta"}}).foreground, QColor("#123456"));
    QCOMPARE(style({{"hljs-meta"}}).foreground, QColor("#111111"));
    // hljs-string has no rule here, so a string inside a keyword inherits the keyword's #0000ff.
    QCOMPARE(style({{"hljs-keyword"}, {"hljs-string"}}).foreground, QColor("#0000ff"));
    QCOMPARE(style({{"hljs-addition"}}).background, QColor("#eeffee"));
    QVERIFY(style({{"hljs-strong"}}).bold);
    QVERIFY(style({{"hljs-emphasis"}}).italic);
    // Pseudo-elements and media blocks do not leak into plain tokens.
    QCOMPARE(style({{"hljs-comment"}}).foreground, QColor("#111111"));
}

// An invalid QColor in the expected column means parseCssColor must return no value.
void TestCodeHighlighter::cssColors_data() {
    QTest::addColumn<QString>("css");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("six digits") << "#A0a1A7" << QColor(0xa0, 0xa1, 0xa7);
    QTest::newRow("three digits") << "#fff" << QColor(255, 255, 255);
    QTest::newRow("alpha last") << "#11223380" << QColor(0x11, 0x22, 0x33, 0x80);
    QTest::newRow("rgb") << "rgb(1, 2, 3)" << QColor(1, 2, 3);
    // Alpha 0.5 becomes 128 on the 0 to 255 scale (0.5 × 255 = 127.5, rounded up).
    QTest::newRow("rgba") << "rgba(255,0,0,0.5)" << QColor(255, 0, 0, 128);
    QTest::newRow("name") << "white" << QColor(Qt::white);
    QTest::newRow("inherit") << "inherit" << QColor();
    QTest::newRow("gradient") << "linear-gradient(90deg, #fff 0%, #000 100%)" << QColor();
    // The same system colour keyword used in the stylesheet's media block yields no colour.
    QTest::newRow("system colour") << "highlight" << QColor();
}

void TestCodeHighlighter::cssColors() {
    QFETCH(QString, css);
    QFETCH(QColor, expected);
    const auto color = parseCssColor(css);
    QCOMPARE(color.has_value(), expected.isValid());
    if (color) QCOMPARE(color->rgba(), expected.rgba());
}

void TestCodeHighlighter::stylesHighlightedTokens() {
    // Nested scopes take the innermost rule, an unstyled scope its parent's style, and markup
    // characters stay text: both in the runs and, escaped, in the HTML.
    const auto sheet = HighlightStyleSheet::parse(QStringLiteral(
        ".hljs{color:#000000}.hljs-keyword{color:#0000ff}.hljs-string{color:#00aa00}"
        ".hljs-string .hljs-subst{color:#aa0000}"));
    using HighlightEngine::Token;
    HighlightEngine::Output output;
    // The tokens form nested scopes: keyword around "if", then string containing subst and
    // title.function. Each Close ends the innermost open scope.
    output.tokens = {{Token::Open, "keyword"}, {Token::Text, "if"}, {Token::Close, {}},
                     {Token::Text, " (a < b && c > 'd') "},
                     {Token::Open, "string"}, {Token::Text, "\"x"},
                     {Token::Open, "subst"}, {Token::Text, "${y}"}, {Token::Close, {}},
                     {Token::Open, "title.function"}, {Token::Text, "\""}, {Token::Close, {}},
                     {Token::Close, {}}};
    // The dotted scope "title.function" becomes the classes "hljs-title function_": the first part
    // gets the hljs- prefix and later parts a trailing underscore. Quotes, ampersands and angle
    // brackets in the text come out as entities.
    QCOMPARE(HighlightEngine::toHtml(output),
             QStringLiteral("<span class=\"hljs-keyword\">if</span> (a &lt; b &amp;&amp; c &gt; "
                            "&#x27;d&#x27;) <span class=\"hljs-string\">&quot;x<span "
                            "class=\"hljs-subst\">${y}</span><span class=\"hljs-title "
                            "function_\">&quot;</span></span>"));
    const AttributedString text = HighlightEngine::toAttributed(output, sheet);
    QCOMPARE(text.text, QStringLiteral("if (a < b && c > 'd') \"x${y}\""));
    // Expects five runs. "if" at 0 (2 chars) is keyword blue, and the 20-character gap at 2 is
    // root black. "\"x" at 22 is string green, and "${y}" at 24 is red through ".hljs-string
    // .hljs-subst". The closing quote at 28 keeps the string's green, since its title scope has no
    // rule. Runs 2 and 4 share a colour but stay separate because the subst run lies between them.
    QCOMPARE(text.runs.size(), 5);
    QCOMPARE(text.runs[0], (TextRun{0, 2, TextStyle{QColor("#0000ff"), {}, false, false}}));
    QCOMPARE(text.runs[1].style.foreground, QColor("#000000"));
    QCOMPARE(text.runs[2], (TextRun{22, 2, TextStyle{QColor("#00aa00"), {}, false, false}}));
    QCOMPARE(text.runs[3], (TextRun{24, 4, TextStyle{QColor("#aa0000"), {}, false, false}}));
    QCOMPARE(text.runs[4], (TextRun{28, 1, TextStyle{QColor("#00aa00"), {}, false, false}}));

    AttributedString prefixed = text;
    // Prepending shifts every run by the prefix length and adds no run for the prefix, so the
    // third format starts at 22 + 2 = 24.
    prefixed.prepend(QStringLiteral("  "));
    QCOMPARE(prefixed.text, QStringLiteral("  ") + text.text);
    QCOMPARE(prefixed.runs[0].start, 2);
    const auto formats = prefixed.formats();
    QCOMPARE(formats.size(), 5);
    QCOMPARE(formats[2].start, 24);
    QCOMPARE(formats[2].format.foreground().color(), QColor("#00aa00"));
}

QTEST_MAIN(TestCodeHighlighter)
#include "tst_code_highlighter.moc"
