/*
 * Tests the code highlighter against highlight.js run under node: a reference script highlights
 * every sample in every grammar, plus generated texts around lone surrogates, and the engine's
 * HTML, plain text and detected language must match it. The reference runs once per process and
 * initTestCase fails early when node gave nothing. Other tests cover loading the grammar data and
 * refusing data of another layout, cancelling and stopping work through SyntaxHighlighter and
 * HighlightWorkers, theme colours in light and dark schemes, result caching, parsing the CSS of a
 * theme and its cascade, and turning token streams into coloured runs. The Turkish-locale and
 * broken-pattern tests load engines of their own with Engine::load.
 */
#include "highlight/HighlightWorkers.h"
#include "highlight/SyntaxHighlighter.h"
#include "highlight/SyntaxHighlighterEngine.h"
#include "highlight/SyntaxHighlighterStyle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cctype>
#include <clocale>
#include <functional>
#include <locale.h>

namespace {

// Blocks the test thread until the request finishes and returns its one result.
HighlightResult await(QFuture<HighlightResult> future) {
    // The first request loads the engine; generous so a loaded machine does not fail it.
    if (!future.isFinished()) future.waitForFinished();
    return future.result();
}

// Collects the foreground colours of runs that show some non-whitespace text, so a line of spaces
// in another colour does not make a sample look highlighted.
QSet<QRgb> distinctForegrounds(const AttributedString& text) {
    QSet<QRgb> colors;
    for (const TextRun& run : text.runs) {
        if (run.style.foreground && !text.text.mid(run.start, run.length).trimmed().isEmpty())
            colors.insert(run.style.foreground->rgba());
    }
    return colors;
}

// Reads samples/<language>.txt from the test source folder; a file that cannot be opened gives an
// empty string, which callers catch as an empty sample or as a mismatch.
QString readSample(const QString& language) {
    QFile file(QStringLiteral(TESSARIN_TEST_SOURCE_DIR "/samples/%1.txt").arg(language));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// highlight.js under node over the samples in a folder or a JSON object of named texts, in
// every grammar.
QJsonObject runReference(const QString& samples) {
    QProcess node;
    // Node's error output goes straight to the test log while standard output carries the JSON
    // read below.
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QDir here(QStringLiteral(TESSARIN_TEST_SOURCE_DIR));
    QStringList arguments{here.absoluteFilePath(QStringLiteral("highlight-reference.js")),
                          here.absoluteFilePath(QStringLiteral("../../node_modules")), samples};
    auto engine = HighlightEngine::engine();
    // Passes the grammar names in the engine's own registration order, so the script registers
    // them in the same order.
    arguments += HighlightEngine::registrationOrder(*engine);
    node.start(QStringLiteral("node"), arguments);
    // Two minutes at most; a failed start, a timeout or a non-zero exit gives an empty object,
    // which initTestCase reports.
    if (!node.waitForFinished(120000) || node.exitCode() != 0) {
        qWarning() << "node" << arguments.mid(0, 3) << node.errorString();
        return QJsonObject();
    }
    // An object keyed by sample name, each holding "highlight" (HTML per grammar) and "auto"
    // (detected language and its HTML), as the tests below read it.
    return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
}

// The reference output over every sample, computed once.
const QJsonObject& nodeReference() {
    // A function-local static: node runs on the first call only, and a failed run stays cached as
    // an empty object.
    static const QJsonObject reference =
        runReference(QDir(QStringLiteral(TESSARIN_TEST_SOURCE_DIR)).absoluteFilePath("samples"));
    return reference;
}

// Texts where patterns meet lone surrogates: in strings, names, tags, attributes, comments
// and operators of the Unicode grammars (HTML/XML and JSX in it, Haskell, Python) and of
// grammars that match code units (JavaScript, TypeScript). Each template's "@" becomes a lone
// high, a lone low, a reversed pair and, for comparison, a well-formed pair.
QList<std::pair<QString, QString>> surrogateCases() {
    const QList<std::pair<const char*, const char16_t*>> templates{
        {"jsx expression", u"const list = items.map(item => <li key={item.id}>{ite@m.id}</li>);\n"},
        {"jsx attribute", u"return <div className=\"a@b\" title='c@'>x</div>;\n"},
        {"jsx tag name", u"const x = <Fo@o bar={1}>y</Fo@o>;\n"},
        {"js strings", u"const s = \"a@b\", t = 'c@d'; f(s, t);\n"},
        {"js template", u"const t = `a@b ${c@d} e`;\n"},
        {"js name and comments", u"let ab@c = 1; // note @ here\n/* @ */ ab@c++;\n"},
        {"js regex", u"const r = /a@b[@]/g.test(x);\n"},
        {"typescript", u"function f(x: str@ing): vo@id { return; }\n"},
        {"haskell string", u"main = putStrLn \"a@b\" >> print 'c@'\n"},
        {"haskell operator", u"x <@> y = x +@+ y -- sum@\n{- block @ -}\n"},
        {"python def", u"def f@g(x):\n    return \"a@b\"  # c@\n"},
        {"python class", u"class A@B(Base):\n    pass\n"},
        {"html", u"<p title=\"a@b\" data-@x=1>t@xt</p>\n<a@b>c</a@b>\n"},
        {"xml", u"<?xml version=\"1.0\"?>\n<ro@ot attr='@'><!-- @ --></ro@ot>\n"},
    };
    // The code units put in place of "@": a lone high surrogate, a lone low one, a low followed by
    // a high, and a well-formed pair as the control.
    const QList<std::pair<const char*, const char16_t*>> kinds{
        {"lone high", u"\xD800"},
        {"lone low", u"\xDC00"},
        {"reversed pair", u"\xDC00\xD83D"},
        {"pair", u"\xD83D\xDE00"},
    };
    QList<std::pair<QString, QString>> cases;
    for (const auto& [name, text] : templates) {
        for (const auto& [kind, surrogate] : kinds) {
            // Row names read like "js regex, lone high"; every "@" in a template is replaced,
            // giving 14 templates × 4 kinds = 56 cases.
            cases.append({QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(kind)),
                          QString::fromUtf16(text).replace(u'@', QString::fromUtf16(surrogate))});
        }
    }
    return cases;
}

// JSON text of a string with every character past ASCII escaped: lone surrogates survive it.
QByteArray jsonString(const QString& text) {
    QByteArray out = "\"";
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\')
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')).toLatin1();
    }
    return out + '"';
}

const QJsonObject& surrogateReference() {
    // Static, so the folder and the case file stay on disk until the process ends, after node has
    // read them.
    static QTemporaryDir dir;
    static const QJsonObject reference = [] {
        QFile file(dir.filePath(QStringLiteral("cases.json")));
        if (!file.open(QIODevice::WriteOnly)) return QJsonObject();
        QByteArray json = "{";
        for (const auto& [name, text] : surrogateCases())
            json += (json.size() > 1 ? "," : "") + jsonString(name) + ":" + jsonString(text);
        file.write(json + "}");
        file.close();
        // The reference is keyed by case name, the same text the surrogate test uses as its data
        // tag.
        return runReference(file.fileName());
    }();
    return reference;
}

// Switches the whole process, worker threads included, to a locale for a while. A locale the
// system lacks is generated into a folder of our own first, if localedef can.
class ProcessLocale {
public:
    // Keeps the name of the current locale, read before any change, so the destructor can switch
    // back to it.
    explicit ProcessLocale(const char* name) : m_previous(setlocale(LC_ALL, nullptr)) {
        // Records LOCPATH and whether it was set at all, so the destructor can restore it or
        // remove it.
        m_previousPath = qgetenv("LOCPATH");
        m_hadPath = qEnvironmentVariableIsSet("LOCPATH");
        if (!exists(name)) generate(name);
        // m_error then holds the localedef detail from generate, or nothing when generate did not
        // try or did not fail.
        if (!exists(name) || !setlocale(LC_ALL, name)) {
            m_error = QStringLiteral("the locale %1 is not installed and could not be generated%2")
                          .arg(QLatin1String(name), m_error);
            return;
        }
        m_active = true;
    }
    // The locale is restored only when this object switched it, but LOCPATH always is, since
    // generate may have set it even if the switch failed.
    ~ProcessLocale() {
        if (m_active) setlocale(LC_ALL, m_previous.constData());
        if (m_hadPath)
            qputenv("LOCPATH", m_previousPath);
        else
            qunsetenv("LOCPATH");
    }
    bool active() const { return m_active; }
    QString error() const { return m_error; }

private:
    // Tries the name with newlocale, which leaves the process locale untouched, and frees the
    // trial locale at once.
    static bool exists(const char* name) {
        const locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(0));
        if (locale) freelocale(locale);
        return locale;
    }
    // Splits the name at its first dot into the locale source and the charmap, so "tr_TR.UTF-8"
    // builds "tr_TR" with "UTF-8" into a folder of that name inside m_dir; a name without a dot is
    // not tried.
    void generate(const char* name) {
        const QString full = QString::fromLatin1(name);
        const qsizetype dot = full.indexOf(u'.');
        if (!m_dir.isValid() || dot < 0) return;
        QProcess localedef;
        localedef.setProcessChannelMode(QProcess::MergedChannels);
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), full.left(dot), QStringLiteral("-f"),
                         full.mid(dot + 1), m_dir.filePath(full)});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0) {
            m_error = QStringLiteral(" (localedef: %1 %2)")
                          .arg(localedef.errorString(),
                               QString::fromLocal8Bit(localedef.readAll()).trimmed());
            return;
        }
        // Points locale lookup at the temporary folder so the second exists check and setlocale
        // can find the new locale.
        qputenv("LOCPATH", QFile::encodeName(m_dir.path()));
    }

    QByteArray m_previous;
    QByteArray m_previousPath;
    bool m_hadPath = false;
    QTemporaryDir m_dir;
    bool m_active = false;
    QString m_error;
};

// Joins only Text tokens, dropping every open and close, so the result equals the input when the
// engine kept all of the text.
QString plainTextOf(const HighlightEngine::Output& output) {
    QString text;
    for (const auto& token : output.tokens)
        if (token.kind == HighlightEngine::Token::Text) text += token.text;
    return text;
}

// The field names the grammar data gives a kind of record, and the position of one of them.
QJsonArray layoutOf(const QJsonObject& data, const char* record) {
    return data[QStringLiteral("layouts")][QLatin1String(record)].toArray();
}

// Position of a field in a record's layout, or -1 when the layout lacks it; a layout of pattern,
// type and mode gives 0 for "pattern".
int fieldOf(const QJsonObject& data, const char* record, const char* field) {
    const QJsonArray names = layoutOf(data, record);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].toString() == QLatin1String(field)) return int(i);
    }
    return -1;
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
    void matchesHighlightJsAroundLoneSurrogates_data();
    void matchesHighlightJsAroundLoneSurrogates();
    void matchesHighlightJsUnderATurkishLocale();
    void aPatternThatDoesNotCompileFailsOnlyItsGrammar();
    void refusesGrammarDataItCannotRead_data();
    void refusesGrammarDataItCannotRead();
    void newerRequestStopsALongOne();
    void quitStopsAndJoinsEveryRequest();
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
    void descendantSelectorsAtAnyDepth_data();
    void descendantSelectorsAtAnyDepth();
    void stylesDeepNesting();
    void stylingStopsWhenCancelled();
};

// Every comparison below depends on the reference, so an empty one fails the run here instead of
// in each test.
void TestCodeHighlighter::initTestCase() {
    QVERIFY2(!nodeReference().isEmpty(), "node could not run highlight.js over the samples");
}

// One row per engine language: the sample file is its name plus ".txt", and the grammar is the
// name the reference uses for it.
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
    // chopped(4) removes ".txt" to get the name readSample expects.
    const QString sample = readSample(file.chopped(4));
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
    // 60 samples in 60 grammars each; a different count means the reference or the sample set
    // changed.
    QCOMPARE(pairs, 60 * 60);
    // Only the first 20 mismatches are named, though the count covers all of them.
    QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("%1 differ: %2")
                                                   .arg(differences.size())
                                                   .arg(differences.mid(0, 20).join(u", "))));
    QVERIFY2(changedText.isEmpty(), qPrintable(changedText.join(u", ")));
}

// Detection over every sample must pick the same language as highlight.js and produce the same
// HTML for it.
void TestCodeHighlighter::detectsAsHighlightJs() {
    auto engine = HighlightEngine::engine();
    const QJsonObject& reference = nodeReference();
    QStringList differences;
    for (auto it = reference.begin(); it != reference.end(); ++it) {
        const QString sample = readSample(it.key().chopped(4));
        const QJsonObject expected = it.value()[QStringLiteral("auto")].toObject();
        const auto output = HighlightEngine::highlightAuto(*engine, sample);
        if (output.language != expected[QStringLiteral("language")].toString() ||
            HighlightEngine::toHtml(output) != expected[QStringLiteral("html")].toString())
            differences << QStringLiteral("%1: %2 for %3")
                               .arg(it.key(), output.language, expected["language"].toString());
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
        << "haskell"
        << "x --( y"
        << "<span class=\"hljs-title\">x</span> <span class=\"hljs-comment\">--( y</span>";
    QTest::newRow("haskell nested block comment")
        << "haskell"
        << "{- a {- b -} c -}"
        << "<span class=\"hljs-comment\">{- a <span class=\"hljs-comment\">{- b -}</span> c "
           "-}</span>";
    // A window-frame clause where the number and PRECEDING must still come out as a number and a
    // keyword.
    QTest::newRow("postgres window frame")
        << "pgsql"
        << "SELECT sum(x) OVER (ROWS 10 PRECEDING) FROM t;"
        << "<span class=\"hljs-keyword\">SELECT</span> sum(x) <span "
           "class=\"hljs-keyword\">OVER</span> "
           "(<span class=\"hljs-keyword\">ROWS</span> <span class=\"hljs-number\">10</span> "
           "<span class=\"hljs-keyword\">PRECEDING</span>) <span "
           "class=\"hljs-keyword\">FROM</span> t;";
}

// The plain text must come back whole before the markup is compared.
void TestCodeHighlighter::failedLookaheadLeavesNoCapture() {
    QFETCH(QString, grammar);
    QFETCH(QString, code);
    QFETCH(QString, html);
    auto engine = HighlightEngine::engine();
    const auto output = HighlightEngine::highlight(*engine, code, grammar);
    QCOMPARE(plainTextOf(output), code);
    QCOMPARE(HighlightEngine::toHtml(output), html);
}

void TestCodeHighlighter::matchesHighlightJsAroundLoneSurrogates_data() {
    QTest::addColumn<QString>("text");
    // The data tag is the case name, which the test itself uses as its key into the surrogate
    // reference.
    for (const auto& [name, text] : surrogateCases())
        QTest::newRow(qPrintable(name)) << text;
}

void TestCodeHighlighter::matchesHighlightJsAroundLoneSurrogates() {
    // Every grammar and detection: the same markup as highlight.js, the text unchanged.
    QFETCH(QString, text);
    const QJsonObject reference =
        surrogateReference()[QString::fromUtf8(QTest::currentDataTag())].toObject();
    QVERIFY2(!reference.isEmpty(), "node gave no reference for this text");
    auto engine = HighlightEngine::engine();
    QStringList differences;
    const QJsonObject expected = reference[QStringLiteral("highlight")].toObject();
    for (auto g = expected.begin(); g != expected.end(); ++g) {
        const auto output = HighlightEngine::highlight(*engine, text, g.key());
        if (HighlightEngine::toHtml(output) != g.value().toString()) differences << g.key();
        // Markup differences are gathered for one report, but changed text stops the test at the
        // first grammar where it happens.
        QCOMPARE(plainTextOf(output), text);
    }
    // The reference must hold a result for every language the engine has.
    QCOMPARE(expected.size(), HighlightEngine::languages().size());
    const auto detected = HighlightEngine::highlightAuto(*engine, text);
    const QJsonObject autoExpected = reference[QStringLiteral("auto")].toObject();
    if (detected.language != autoExpected[QStringLiteral("language")].toString() ||
        HighlightEngine::toHtml(detected) != autoExpected[QStringLiteral("html")].toString())
        differences << QStringLiteral("detection (%1)").arg(detected.language);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u", ")));
}

void TestCodeHighlighter::matchesHighlightJsUnderATurkishLocale() {
    // A Turkish locale lower-cases "I" to a dotless i, unlike every other: the highlighter
    // answers there as highlight.js does, in a language asked for and in detection.
    ProcessLocale turkish("tr_TR.UTF-8");
    // Skips with the reason when the locale is neither installed nor could be generated.
    if (!turkish.active()) QSKIP(qPrintable(turkish.error()));
    // Confirms the switch took effect: in this locale tolower('I') is not 'i'.
    QVERIFY(tolower('I') != 'i');
    // An engine of its own, so no pattern was compiled before the locale changed.
    auto engine = HighlightEngine::Engine::load(HighlightEngine::grammarData());
    QStringList differences;
    for (const auto& language : HighlightEngine::languages()) {
        const QString file = QLatin1String(language.name) + QStringLiteral(".txt");
        const QString sample = readSample(QLatin1String(language.name));
        const QJsonObject expected = nodeReference()[file].toObject();
        const QString grammar = QLatin1String(language.grammar);
        // A throwing grammar is recorded as a difference, so the remaining languages are still
        // checked.
        try {
            const auto output = HighlightEngine::highlight(*engine, sample, grammar);
            if (HighlightEngine::toHtml(output) !=
                expected[QStringLiteral("highlight")][grammar].toString())
                differences << file + QStringLiteral(" as ") + grammar;
        } catch (const std::exception& e) {
            differences << file + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        const auto detected = HighlightEngine::highlightAuto(*engine, sample);
        if (detected.language !=
            expected[QStringLiteral("auto")][QStringLiteral("language")].toString())
            differences << file + QStringLiteral(" detected as ") + detected.language;
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u", ")));
}

void TestCodeHighlighter::aPatternThatDoesNotCompileFailsOnlyItsGrammar() {
    // Every pattern of python's replaced by one that cannot compile.
    QJsonObject data = QJsonDocument::fromJson(HighlightEngine::grammarData()).object();
    // The appended broken pattern gets the next free index, which is the current count.
    QJsonArray patterns = data[QStringLiteral("regexes")].toArray();
    const int broken = int(patterns.size());
    QJsonArray unclosed;
    // A regex record with a zero in each field of its layout, then an unclosed group as its
    // source.
    for (qsizetype i = 0; i < layoutOf(data, "regex").size(); ++i)
        unclosed.append(0);
    unclosed[fieldOf(data, "regex", "source")] = QStringLiteral("(unclosed");
    patterns.append(unclosed);
    data[QStringLiteral("regexes")] = patterns;
    const int rulesField = fieldOf(data, "mode", "rules");
    const int rulePattern = fieldOf(data, "rule", "pattern");
    const qsizetype ruleSize = layoutOf(data, "rule").size();
    QJsonArray languages = data[QStringLiteral("languages")].toArray();
    for (qsizetype l = 0; l < languages.size(); ++l) {
        QJsonObject language = languages[l].toObject();
        if (language[QStringLiteral("name")].toString() != QLatin1String("python")) continue;
        QJsonArray modes = language[QStringLiteral("modes")].toArray();
        for (qsizetype m = 0; m < modes.size(); ++m) {
            QJsonArray mode = modes[m].toArray();
            // The end and keyword patterns are redirected only when the mode has one; a negative
            // or missing index means none.
            for (int field :
                 {fieldOf(data, "mode", "end"), fieldOf(data, "mode", "keywordPattern")})
                if (mode[field].toInt(-1) >= 0) mode[field] = broken;
            QJsonArray rules = mode[rulesField].toArray();
            // Rules lie flat in one array, ruleSize fields per rule, so the pattern field is at r
            // + rulePattern; with three fields and the pattern first that is 0, 3, 6 and so on.
            for (qsizetype r = 0; r < rules.size(); r += ruleSize)
                rules[r + rulePattern] = broken;
            mode[rulesField] = rules;
            modes[m] = mode;
        }
        language[QStringLiteral("modes")] = modes;
        languages[l] = language;
    }
    data[QStringLiteral("languages")] = languages;
    auto engine = HighlightEngine::Engine::load(QJsonDocument(data).toJson(QJsonDocument::Compact));

    const QString python = readSample(QStringLiteral("python"));
    // Asking for python itself now throws a runtime_error instead of giving markup.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             HighlightEngine::highlight(*engine, python, QStringLiteral("python")));
    // Detection goes on without it: python's own sample comes out plain or as another
    // language, every other sample as highlight.js detects it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("leaves a language out: a pattern of python"));
    const auto pythonDetected = HighlightEngine::highlightAuto(*engine, python);
    QVERIFY(pythonDetected.language != QLatin1String("python"));
    QCOMPARE(plainTextOf(pythonDetected), python);
    QStringList differences;
    for (auto it = nodeReference().begin(); it != nodeReference().end(); ++it) {
        const QString expected =
            it.value()[QStringLiteral("auto")][QStringLiteral("language")].toString();
        // Samples highlight.js detects as python or a python variant are skipped, since that
        // language can no longer be chosen.
        if (expected.startsWith(QLatin1String("python"))) continue;
        const auto detected =
            HighlightEngine::highlightAuto(*engine, readSample(it.key().chopped(4)));
        if (detected.language != expected)
            differences << it.key() + QStringLiteral(": ") + detected.language;
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u", ")));
    // A grammar that embeds it keeps its own markup and leaves that part plain.
    const QString repl = readSample(QStringLiteral("pythonRepl"));
    const auto output = HighlightEngine::highlight(*engine, repl, QStringLiteral("python-repl"));
    QCOMPARE(plainTextOf(output), repl);
    QVERIFY(HighlightEngine::toHtml(output).contains(QLatin1String("hljs-meta")));
}

void TestCodeHighlighter::refusesGrammarDataItCannotRead_data() {
    // Each row changes the embedded data the way an exporter out of step with this build would.
    using Change = std::function<void(QJsonObject&)>;
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("reason");
    // Makes a change that replaces one record's list of field names with the given one.
    auto setLayout = [](const char* record, QJsonArray names) {
        return [record, names](QJsonObject& data) {
            QJsonObject layouts = data[QStringLiteral("layouts")].toObject();
            layouts[QLatin1String(record)] = names;
            data[QStringLiteral("layouts")] = layouts;
        };
    };
    QTest::newRow("a newer format") << Change([](QJsonObject& data) {
        data[QStringLiteral("format")] = data[QStringLiteral("format")].toInt() + 1;
    }) << QStringLiteral("grammar data has format");
    QTest::newRow("no format") << Change([](QJsonObject& data) {
        data.remove(QStringLiteral("format"));
    }) << QStringLiteral("grammar data has format -1");
    QTest::newRow("a mode field missing") << Change([](QJsonObject& data) {
        QJsonArray names = layoutOf(data, "mode");
        names.removeAt(fieldOf(data, "mode", "starts"));
        QJsonObject layouts = data[QStringLiteral("layouts")].toObject();
        layouts[QStringLiteral("mode")] = names;
        data[QStringLiteral("layouts")] = layouts;
    }) << QStringLiteral("no mode field starts");
    QTest::newRow("a rule field unknown")
        << Change(setLayout("rule", {QStringLiteral("pattern"), QStringLiteral("type"),
                                     QStringLiteral("mode"), QStringLiteral("weight")}))
        << QStringLiteral("rule field this build does not know: weight");
    QTest::newRow("no flag names")
        << Change(setLayout("modeFlags", {})) << QStringLiteral("no modeFlags field skip");
}

// Loading must throw a runtime_error whose message contains the row's reason; loading without an
// error fails the row.
void TestCodeHighlighter::refusesGrammarDataItCannotRead() {
    QFETCH(std::function<void(QJsonObject&)>, change);
    QFETCH(QString, reason);
    QJsonObject data = QJsonDocument::fromJson(HighlightEngine::grammarData()).object();
    change(data);
    try {
        HighlightEngine::Engine::load(QJsonDocument(data).toJson(QJsonDocument::Compact));
        QFAIL("the data was read");
    } catch (const std::runtime_error& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(reason), error.what());
    }
}

void TestCodeHighlighter::newerRequestStopsALongOne() {
    QString huge;
    const QString sample = readSample(QStringLiteral("cPlusPlus"));
    // Repeats the C++ sample until it has at least 100,000 lines, long enough to still be running
    // when the short request arrives.
    while (huge.count(u'\n') < 100000)
        huge += sample;
    // The argument is the cache limit, as cachesResults shows with a limit of 2.
    SyntaxHighlighter highlighter(50);
    const auto colors = highlighter.lightColors(*SyntaxHighlighter::themeNamed("Atom One"));
    QFuture<HighlightResult> longOne =
        highlighter.request(huge, HighlightMode::automatic(), colors);
    // Gives the long request time to reach a worker before the short one is sent.
    QTest::qWait(50);
    QElapsedTimer timer;
    timer.start();
    const HighlightResult shortOne = await(highlighter.request(
        QStringLiteral("int main() { return 0; }"), HighlightMode::language("c"), colors));
    QVERIFY(shortOne.ok());
    // The long request must end within two seconds without a result, so it was stopped rather than
    // finished.
    QVERIFY(QTest::qWaitFor([&] { return longOne.isFinished(); }, 2000));
    QCOMPARE(longOne.resultCount(), 0);
    qInfo() << "short request answered after" << timer.elapsed() << "ms";

    // Destroying the highlighter (the card closing) stops its work too.
    auto* closing = new SyntaxHighlighter(50);
    QFuture<HighlightResult> orphan = closing->request(huge, HighlightMode::automatic(), colors);
    QTest::qWait(50);
    delete closing;
    QVERIFY(QTest::qWaitFor([&] { return orphan.isFinished(); }, 2000));
    QCOMPARE(orphan.resultCount(), 0);
}

void TestCodeHighlighter::quitStopsAndJoinsEveryRequest() {
    QString huge;
    const QString sample = readSample(QStringLiteral("cPlusPlus"));
    while (huge.count(u'\n') < 100000)
        huge += sample;
    // Two highlighters, so one huge request can be running while the other may still wait for a
    // worker.
    SyntaxHighlighter first(50), second(50);
    const auto colors = first.lightColors(*SyntaxHighlighter::themeNamed("Atom One"));
    QFuture<HighlightResult> running = first.request(huge, HighlightMode::automatic(), colors);
    QFuture<HighlightResult> queued =
        second.request(huge, HighlightMode::language("cPlusPlus"), colors);
    QTest::qWait(50);
    // What quitting does: once it returns, no highlight runs on.
    HighlightWorkers::instance()->stopAll();
    // Checked right after stopAll returns, with no wait, so both requests must already have ended.
    QVERIFY(running.isFinished());
    QVERIFY(queued.isFinished());
    QCOMPARE(running.resultCount(), 0);
    QCOMPARE(queued.resultCount(), 0);
    // The workers take requests again afterwards.
    const HighlightResult after = await(first.request(QStringLiteral("int main() { return 0; }"),
                                                      HighlightMode::language("c"), colors));
    QVERIFY(after.ok());
}

void TestCodeHighlighter::everyLanguageHighlightsItsSample_data() {
    QTest::addColumn<QString>("language");
    for (const QString& language : SyntaxHighlighter::languageNames())
        QTest::newRow(qPrintable(language)) << language;
}

// Each language name must highlight its own sample without error, in that language.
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
    qsizetype covered = 0;
    for (const TextRun& run : result.attributedText.runs) {
        // Runs must follow each other with no gap from position 0, each with a colour, and end at
        // the sample's length.
        QCOMPARE(run.start, covered);
        QVERIFY(run.style.foreground.has_value());
        covered += run.length;
    }
    QCOMPARE(covered, sample.size());
    QCOMPARE(result.language, language);
    // Plain text is exempt, since one colour is all it has.
    if (language != QLatin1String("plaintext"))
        QVERIFY2(distinctForegrounds(result.attributedText).size() >= 2,
                 "the sample is drawn in one colour only");
}

void TestCodeHighlighter::everyThemeHasColorsInBothSchemes_data() {
    QTest::addColumn<QString>("theme");
    for (const QString& theme : SyntaxHighlighter::themeNames())
        QTest::newRow(qPrintable(theme)) << theme;
}

// colors() must give the same pair as separate light and dark calls, each scheme with its own
// style sheet and distinct foreground and background.
void TestCodeHighlighter::everyThemeHasColorsInBothSchemes() {
    QFETCH(QString, theme);
    const auto found = SyntaxHighlighter::themeNamed(theme);
    QVERIFY(found.has_value());
    SyntaxHighlighter highlighter(50);
    const HighlightColorPair pair = highlighter.colors(*found);
    QCOMPARE(pair.light, highlighter.lightColors(*found));
    QCOMPARE(pair.dark, highlighter.darkColors(*found));
    QVERIFY(pair.light.styleSheet != pair.dark.styleSheet);
    for (const HighlightColors& colors : {pair.light, pair.dark}) {
        const HighlightStyleSheet sheet = HighlightStyleSheet::parse(colors.styleSheet);
        QVERIFY(sheet.foreground().has_value());
        QVERIFY(sheet.background().has_value());
        QVERIFY(sheet.foreground() != sheet.background());
        // QColor::name() gives lower-case "#rrggbb", which the pattern below also requires.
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

// Detection must choose the sample's own language, with a positive relevance and at least two
// colours in the dark GitHub scheme.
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
    // At least 300 lines of python, so the tail is beyond the part detection looks at.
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
    const TextRun& last = result.attributedText.runs.last();
    const TextRun& string = result.attributedText.runs[result.attributedText.runs.size() - 2];
    QCOMPARE(result.attributedText.text.mid(string.start, string.length),
             QStringLiteral("\"tail\""));
    // The string and the final run must differ in colour, so the tail is highlighted, not left
    // plain.
    QVERIFY(string.style.foreground != last.style.foreground);
}

// Names must match exactly: "cpp", "Python" and an empty name fail just like an unknown language,
// and a failed result is never cached.
void TestCodeHighlighter::failsForUnknownLanguages() {
    SyntaxHighlighter highlighter(50);
    const auto colors = highlighter.lightColors(*SyntaxHighlighter::themeNamed("Standard"));
    for (const QString& name :
         {QStringLiteral("cobol"), QStringLiteral("cpp"), QStringLiteral("Python"), QString()}) {
        const HighlightResult result = await(
            highlighter.request(QStringLiteral("x = 1"), HighlightMode::language(name), colors));
        QVERIFY2(!result.ok(), qPrintable(name));
        QVERIFY(result.attributedText.isEmpty());
    }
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
    // The four leading characters, newline, tab and two spaces, are dropped; the rest comes back
    // unchanged.
    QCOMPARE(result.attributedText.text, code.mid(4));
    QCOMPARE(SyntaxHighlighter::leadingWhitespace(code), QStringLiteral("\n\t  "));
    // Carriage return and the ideographic space U+3000 count as leading whitespace too, while
    // whitespace after the first visible character does not.
    QCOMPARE(SyntaxHighlighter::leadingWhitespace(u"\r\n\u3000x"), QStringLiteral("\r\n\u3000"));
    QCOMPARE(SyntaxHighlighter::leadingWhitespace(u"x  "), QString());
}

// With a limit of 2: print(1) in light colours is the first entry, the same text in dark colours
// the second, and print(2) would make a third, so the count stays at 2.
void TestCodeHighlighter::cachesResults() {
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
    await(highlighter.request("print(2)", mode, light));
    QCOMPARE(highlighter.cachedResultCount(), 2);
}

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
    // The foreground and background come from the plain .hljs rule; the rule for pre code and the
    // commented-out rule add nothing.
    QCOMPARE(sheet.foreground(), QColor("#111111"));
    QCOMPARE(sheet.background(), QColor("#fefefe"));
    const TextStyle root = sheet.rootStyle();
    QCOMPARE(root.foreground, QColor("#111111"));
    // The root style takes the foreground but no background, so runs are not painted with the
    // sheet's background.
    QVERIFY(!root.background);

    // Styles nested spans the way output does: the first scope from the root, then each longer
    // list of ancestors from the style before it; {{a},{b}} styles [a] and then [a,b].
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
    QCOMPARE(style({{"hljs-title"}}).foreground, QColor("#ff0000"));
    // Descendant selectors match through the ancestors; others inherit the parent's colour.
    QCOMPARE(style({{"language-xml"}, {"hljs-tag"}, {"hljs-meta"}}).foreground, QColor("#123456"));
    // The language-xml rule needs that ancestor, so a lone meta falls back to the root colour.
    QCOMPARE(style({{"hljs-meta"}}).foreground, QColor("#111111"));
    // A string inside a keyword has no rule of its own and keeps the keyword's blue.
    QCOMPARE(style({{"hljs-keyword"}, {"hljs-string"}}).foreground, QColor("#0000ff"));
    QCOMPARE(style({{"hljs-addition"}}).background, QColor("#eeffee"));
    QVERIFY(style({{"hljs-strong"}}).bold);
    // A value marked !important is still read.
    QVERIFY(style({{"hljs-emphasis"}}).italic);
    // Pseudo-elements and media blocks do not leak into plain tokens.
    QCOMPARE(style({{"hljs-comment"}}).foreground, QColor("#111111"));
}

void TestCodeHighlighter::cssColors_data() {
    QTest::addColumn<QString>("css");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("six digits") << "#A0a1A7" << QColor(0xa0, 0xa1, 0xa7);
    QTest::newRow("three digits") << "#fff" << QColor(255, 255, 255);
    QTest::newRow("alpha last") << "#11223380" << QColor(0x11, 0x22, 0x33, 0x80);
    QTest::newRow("rgb") << "rgb(1, 2, 3)" << QColor(1, 2, 3);
    // An alpha of 0.5 gives 128, half of 255 rounded.
    QTest::newRow("rgba") << "rgba(255,0,0,0.5)" << QColor(255, 0, 0, 128);
    QTest::newRow("name") << "white" << QColor(Qt::white);
    // Forms with no fixed colour (inherit, gradients, system colours) give no colour, written here
    // as an invalid QColor.
    QTest::newRow("inherit") << "inherit" << QColor();
    QTest::newRow("gradient") << "linear-gradient(90deg, #fff 0%, #000 100%)" << QColor();
    QTest::newRow("system colour") << "highlight" << QColor();
}

void TestCodeHighlighter::cssColors() {
    QFETCH(QString, css);
    QFETCH(QColor, expected);
    const auto color = parseCssColor(css);
    // A result must be present exactly when the expected colour is valid, and then match it in
    // every channel including alpha.
    QCOMPARE(color.has_value(), expected.isValid());
    if (color) QCOMPARE(color->rgba(), expected.rgba());
}

void TestCodeHighlighter::stylesHighlightedTokens() {
    // Nested scopes take the innermost rule, an unstyled scope its parent's style, and markup
    // characters stay text: both in the runs and, escaped, in the HTML.
    const auto sheet = HighlightStyleSheet::parse(
        QStringLiteral(".hljs{color:#000000}.hljs-keyword{color:#0000ff}.hljs-string{color:#00aa00}"
                       ".hljs-string .hljs-subst{color:#aa0000}"));
    using HighlightEngine::Token;
    HighlightEngine::Output output;
    output.tokens = {{Token::Open, "keyword"}, {Token::Text, "if"},
                     {Token::Close, {}},       {Token::Text, " (a < b && c > 'd') "},
                     {Token::Open, "string"},  {Token::Text, "\"x"},
                     {Token::Open, "subst"},   {Token::Text, "${y}"},
                     {Token::Close, {}},       {Token::Open, "title.function"},
                     {Token::Text, "\""},      {Token::Close, {}},
                     {Token::Close, {}}};
    // The scope "title.function" becomes the classes "hljs-title function_", and quotes,
    // apostrophes, ampersands and angle brackets are escaped.
    QCOMPARE(HighlightEngine::toHtml(output),
             QStringLiteral("<span class=\"hljs-keyword\">if</span> (a &lt; b &amp;&amp; c &gt; "
                            "&#x27;d&#x27;) <span class=\"hljs-string\">&quot;x<span "
                            "class=\"hljs-subst\">${y}</span><span class=\"hljs-title "
                            "function_\">&quot;</span></span>"));
    const AttributedString text = HighlightEngine::toAttributed(output, sheet);
    QCOMPARE(text.text, QStringLiteral("if (a < b && c > 'd') \"x${y}\""));
    // Five runs: "if" blue at 0, the plain text black, the quote and x green at 22, "${y}" red at
    // 24 through the string-subst rule, and the last quote green at 28, since title.function has
    // no rule and inherits the string's colour.
    QCOMPARE(text.runs.size(), 5);
    QCOMPARE(text.runs[0], (TextRun{0, 2, TextStyle{QColor("#0000ff"), {}, false, false}}));
    QCOMPARE(text.runs[1].style.foreground, QColor("#000000"));
    QCOMPARE(text.runs[2], (TextRun{22, 2, TextStyle{QColor("#00aa00"), {}, false, false}}));
    QCOMPARE(text.runs[3], (TextRun{24, 4, TextStyle{QColor("#aa0000"), {}, false, false}}));
    QCOMPARE(text.runs[4], (TextRun{28, 1, TextStyle{QColor("#00aa00"), {}, false, false}}));

    // Prepending two characters shifts every run by two, so the green run at 22 starts at 24.
    AttributedString prefixed = text;
    prefixed.prepend(QStringLiteral("  "));
    QCOMPARE(prefixed.text, QStringLiteral("  ") + text.text);
    QCOMPARE(prefixed.runs[0].start, 2);
    const auto formats = prefixed.formats();
    QCOMPARE(formats.size(), 5);
    QCOMPARE(formats[2].start, 24);
    QCOMPARE(formats[2].format.foreground().color(), QColor("#00aa00"));
}

void TestCodeHighlighter::descendantSelectorsAtAnyDepth_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("scopes");
    QTest::addColumn<bool>("matches");
    // The scopes open around a piece of text, outermost first.
    QTest::newRow("parent") << ".hljs-a .hljs-b" << QStringList{"a", "b"} << true;
    QTest::newRow("farther ancestor")
        << ".hljs-a .hljs-b" << QStringList{"a", "x", "y", "b"} << true;
    QTest::newRow("no ancestor") << ".hljs-a .hljs-b" << QStringList{"b"} << false;
    QTest::newRow("ancestor inside") << ".hljs-a .hljs-b" << QStringList{"b", "a"} << false;
    QTest::newRow("element itself is no ancestor")
        << ".hljs-a .hljs-a" << QStringList{"a"} << false;
    QTest::newRow("same class twice") << ".hljs-a .hljs-a" << QStringList{"a", "x", "a"} << true;
    QTest::newRow("order kept") << ".hljs-a .hljs-b .hljs-c" << QStringList{"b", "a", "c"} << false;
    QTest::newRow("order kept apart")
        << ".hljs-a .hljs-b .hljs-c" << QStringList{"a", "a", "x", "b", "b", "c"} << true;
    QTest::newRow("a repeat needs an ancestor of its own")
        << ".hljs-a .hljs-b .hljs-a .hljs-c" << QStringList{"a", "b", "b", "c"} << false;
    QTest::newRow("repeats found")
        << ".hljs-a .hljs-b .hljs-a .hljs-c" << QStringList{"a", "a", "b", "a", "c"} << true;
    QTest::newRow("root") << ".hljs .hljs-b" << QStringList{"x", "b"} << true;
    QTest::newRow("root only outermost")
        << ".hljs-x .hljs .hljs-b" << QStringList{"x", "b"} << false;
    QTest::newRow("compound ancestor")
        << ".hljs-title.function_ .hljs-c" << QStringList{"title.function", "c"} << true;
    QTest::newRow("compound ancestor incomplete")
        << ".hljs-title.function_ .hljs-c" << QStringList{"title", "c"} << false;
    QTest::newRow("language wrapper")
        << ".language-xml .hljs-meta" << QStringList{"language:xml", "tag", "meta"} << true;
}

void TestCodeHighlighter::descendantSelectorsAtAnyDepth() {
    // The same answer from the style of a list of ancestors and from styled output, at the
    // depth given and below a thousand unrelated scopes.
    QFETCH(QString, selector);
    QFETCH(QStringList, scopes);
    QFETCH(bool, matches);
    const auto sheet = HighlightStyleSheet::parse(
        QStringLiteral(".hljs{color:#000000} %1 {color:#ff0000}").arg(selector));
    const QColor expected = matches ? QColor("#ff0000") : QColor("#000000");
    QList<QStringList> classes;
    TextStyle style = sheet.rootStyle();
    for (const QString& scope : scopes) {
        // The classes highlight.js gives the scope's span.
        HighlightEngine::Output span;
        span.tokens = {{HighlightEngine::Token::Open, scope}, {HighlightEngine::Token::Close, {}}};
        classes.append(HighlightEngine::toHtml(span).section(u'"', 1, 1).split(u' '));
        // Each level's style is computed from the level above it, as the nested spans of real
        // output are.
        style = sheet.styleFor(classes, style);
    }
    QCOMPARE(style.foreground, expected);
    // A thousand unrelated open scopes, cycling through p0 to p6 and never closed, go outside the
    // tested ones; the single x must take the same colour as without them.
    for (int padding : {0, 1000}) {
        using HighlightEngine::Token;
        HighlightEngine::Output output;
        for (int i = 0; i < padding; ++i)
            output.tokens.append({Token::Open, QStringLiteral("p%1").arg(i % 7)});
        for (const QString& scope : scopes)
            output.tokens.append({Token::Open, scope});
        output.tokens.append({Token::Text, QStringLiteral("x")});
        const AttributedString text = HighlightEngine::toAttributed(output, sheet);
        QCOMPARE(text.runs.size(), 1);
        QCOMPARE(text.runs[0].style.foreground, expected);
    }
}

void TestCodeHighlighter::stylesDeepNesting() {
    // 10,000 template literals nested in one another: each level's string and substitution
    // take the theme's colours, and the text comes back whole.
    const int depth = 10000;
    // Builds "x = ", then depth copies of "`s${", a y, depth copies of "}`" and ";\n".
    QString code = QStringLiteral("x = ");
    for (int i = 0; i < depth; ++i)
        code += QStringLiteral("`s${");
    code += u'y';
    for (int i = 0; i < depth; ++i)
        code += QStringLiteral("}`");
    code += QStringLiteral(";\n");
    SyntaxHighlighter highlighter(50);
    const HighlightColors colors =
        highlighter.lightColors(*SyntaxHighlighter::themeNamed(QStringLiteral("GitHub")));
    const HighlightResult result =
        await(highlighter.request(code, HighlightMode::language("javaScript"), colors));
    QVERIFY2(result.ok(), qPrintable(result.error));
    const AttributedString& text = result.attributedText;
    QCOMPARE(text.text, code);
    const auto sheet = HighlightStyleSheet::parse(colors.styleSheet);
    const auto string = sheet.styleFor(QList<QStringList>{{"hljs-string"}}, sheet.rootStyle());
    // The substitution style is computed inside a string, from the string's own style.
    const auto subst = sheet.styleFor(QList<QStringList>{{"hljs-string"}, {"hljs-subst"}}, string);
    QVERIFY(string.foreground != subst.foreground);
    // At every level "`s" is in the string's colour and "${" in the substitution's.
    auto foregroundAt = [&](qsizetype position) -> std::optional<QColor> {
        // Runs are sorted and contiguous, so a binary search finds the first run ending past the
        // position; a position in no run gives no colour.
        auto run = std::partition_point(text.runs.begin(), text.runs.end(), [&](const TextRun& r) {
            return r.start + r.length <= position;
        });
        if (run == text.runs.end() || run->start > position) return std::nullopt;
        return run->style.foreground;
    };
    int wrong = 0;
    for (int i = 0; i < depth; ++i) {
        // Level i's "`s${" starts after "x = " and i earlier four-character openers: level 1
        // covers 8 to 11, where 8 and 9 must be the string's colour and 10 and 11 the
        // substitution's.
        const qsizetype at = 4 + 4 * qsizetype(i);
        if (foregroundAt(at) != string.foreground || foregroundAt(at + 1) != string.foreground ||
            foregroundAt(at + 2) != subst.foreground || foregroundAt(at + 3) != subst.foreground)
            ++wrong;
    }
    QCOMPARE(wrong, 0);
}

void TestCodeHighlighter::stylingStopsWhenCancelled() {
    using HighlightEngine::Token;
    HighlightEngine::Output output;
    // 100,000 string scopes opened and never closed, each around one "a", so the text is 100,000
    // characters long.
    for (int i = 0; i < 100000; ++i) {
        output.tokens.append({Token::Open, QStringLiteral("string")});
        output.tokens.append({Token::Text, QStringLiteral("a")});
    }
    const auto sheet = HighlightStyleSheet::parse(QStringLiteral(".hljs{color:#000000}"));
    std::atomic<bool> cancel{false};
    QCOMPARE(HighlightEngine::toAttributed(output, sheet, &cancel).text.size(), 100000);
    cancel = true;
    // With the flag set, conversion gives up by throwing Cancelled instead of returning partial
    // text.
    QVERIFY_THROWS_EXCEPTION(HighlightEngine::Cancelled,
                             HighlightEngine::toAttributed(output, sheet, &cancel));
}

QTEST_MAIN(TestCodeHighlighter)
#include "tst_highlight_engine.moc"
