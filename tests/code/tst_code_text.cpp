/*
 * Data-driven QtTest cases for the code-card text helpers: removeCommonIndentation on whitespace,
 * line-break and Unicode edge cases, and lookup by raw name for SupportedLanguage and
 * MyHighlightTheme. Each *_data slot declares columns and rows that QFETCH reads into the test
 * slot of the same name, once per row. The last two slots check that both case lists match what
 * SyntaxHighlighter reports, name for name and in order, with auto as the one language left out.
 */
#include "code/CommonIndentation.h"
#include "code/SupportedLanguage.h"

#include <QtTest>

class TestCodeText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void removesCommonIndentation_data();
    void removesCommonIndentation();
    void languagesFromRawValues_data();
    void languagesFromRawValues();
    void themesFromRawValues_data();
    void themesFromRawValues();
    void caseListsInPickerOrder();
    void languagesBecomeHighlighterModes();
};

void TestCodeText::removesCommonIndentation_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two indented lines") << "  a\n  b"
                                        << "a\nb";
    // An empty line has no leading whitespace, so the common width is zero and the text comes back
    // unchanged.
    QTest::newRow("empty line keeps indentation") << "  a\n\n  b"
                                                  << "  a\n\n  b";
    // A whitespace-only line still counts its width: all three lines have two spaces, so two go
    // from each and the middle line ends up empty.
    QTest::newRow("blank middle line becomes empty") << "  a\n  \n  b"
                                                     << "a\n\nb";
    // Width is counted in characters, not columns: the tab and the first space are one each, so
    // one space stays before b.
    QTest::newRow("tab and spaces count one each") << "\ta\n  b"
                                                   << "a\n b";
    QTest::newRow("spaces only become empty") << "    "
                                              << "";
    QTest::newRow("empty stays empty") << ""
                                       << "";
    // Only a bare line feed splits lines here, so the text is treated as one line and just the two
    // spaces at its very start are removed.
    QTest::newRow("crlf does not split") << "  a\r\n  b\r\n  c"
                                         << "a\r\n  b\r\n  c";
    // The empty line after the final line feed has zero indentation, which makes the common width
    // zero.
    QTest::newRow("trailing line feed kept, nothing removed") << "  a\n  b\n"
                                                              << "  a\n  b\n";
    // Widths 2 and 4 give a common width of 2, leaving an empty line and a line of two spaces.
    QTest::newRow("blank lines of different widths") << "  \n    "
                                                     << "\n  ";
    // Ideographic, no-break and em spaces each count as one whitespace character; both lines have
    // two, so both go.
    QTest::newRow("unicode spaces are whitespace") << "\u3000\u00a0a\n\u2003\u2003b"
                                                   << "a\nb";
    // The combining accent after e is not whitespace; widths 2 and 3 give a common width of 2,
    // leaving one space before x.
    QTest::newRow("combining mark stays with its letter") << "  e\u0301\n   x"
                                                          << "e\u0301\n x";
    QTest::newRow("no indentation") << "a\n  b"
                                    << "a\n  b";
}

void TestCodeText::removesCommonIndentation() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(removeCommonIndentation(input), expected);
}

void TestCodeText::languagesFromRawValues_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("expected");
    // The case auto_ is looked up by the raw value "auto", not by its case name.
    QTest::newRow("cPlusPlus") << "cPlusPlus" << true << int(SupportedLanguage::cPlusPlus);
    QTest::newRow("auto") << "auto" << true << int(SupportedLanguage::auto_);
    QTest::newRow("yaml") << "yaml" << true << int(SupportedLanguage::yaml);
    // Matching is exact: other letter case, an empty string and a leading space all give no value,
    // and the expected column is then unused.
    QTest::newRow("lower-case") << "cplusplus" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("padded") << " python" << false << 0;
}

void TestCodeText::languagesFromRawValues() {
    QFETCH(QString, raw);
    QFETCH(bool, found);
    QFETCH(int, expected);
    const auto language = SupportedLanguage::fromRawValue(raw);
    QCOMPARE(language.has_value(), found);
    if (found) {
        // A hit must carry the right enum value, and rawValue must give back the very string it
        // was found by.
        QCOMPARE(int(language->value()), expected);
        QCOMPARE(language->rawValue(), raw);
    }
}

void TestCodeText::themesFromRawValues_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("expected");
    // Theme raw values are display names with spaces and capitals, so the case name "atomOne"
    // misses.
    QTest::newRow("Atom One") << "Atom One" << true << int(MyHighlightTheme::atomOne);
    QTest::newRow("iA") << "iA" << true << int(MyHighlightTheme::ia);
    QTest::newRow("case name") << "atomOne" << false << 0;
    QTest::newRow("other letter case") << "atom one" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestCodeText::themesFromRawValues() {
    QFETCH(QString, raw);
    QFETCH(bool, found);
    QFETCH(int, expected);
    const auto theme = MyHighlightTheme::fromRawValue(raw);
    QCOMPARE(theme.has_value(), found);
    if (found) QCOMPARE(int(theme->value()), expected);
}

void TestCodeText::caseListsInPickerOrder() {
    const auto& languages = SupportedLanguage::allCases();
    // A set of the raw values, equal in size to the list, shows that no two languages share a raw
    // value.
    QCOMPARE(languages.size(), 61);
    QCOMPARE(languages.first().rawValue(), QStringLiteral("auto"));
    QCOMPARE(languages.last().rawValue(), QStringLiteral("yaml"));
    QSet<QString> names;
    for (const auto& language : languages)
        names.insert(language.rawValue());
    QCOMPARE(names.size(), 61);

    const auto& themes = MyHighlightTheme::allCases();
    QCOMPARE(themes.size(), 26);
    QCOMPARE(themes.first().rawValue(), QStringLiteral("a11y"));
    QCOMPARE(themes.last().rawValue(), QStringLiteral("Unikitty"));
    // Raw values keep their own capitals, such as "GitHub" and "StackOverflow", unlike the case
    // names.
    QCOMPARE(MyHighlightTheme(MyHighlightTheme::github).rawValue(), QStringLiteral("GitHub"));
    QCOMPARE(MyHighlightTheme(MyHighlightTheme::stackoverflow).rawValue(),
             QStringLiteral("StackOverflow"));
    // A default-constructed theme is Atom One.
    QCOMPARE(MyHighlightTheme().rawValue(), QStringLiteral("Atom One"));
    // Every offered theme is one the highlighter knows, under the same name and order.
    QStringList rawThemes;
    for (const auto& theme : themes) {
        rawThemes.append(theme.rawValue());
        // Each theme's highlighterTheme name must resolve through themeNamed; a failure message
        // names the theme's raw value.
        QVERIFY2(SyntaxHighlighter::themeNamed(theme.highlighterTheme().name).has_value(),
                 qPrintable(theme.rawValue()));
    }
    // Beyond each name resolving, the full list of raw values must equal themeNames, in the same
    // order.
    QCOMPARE(rawThemes, SyntaxHighlighter::themeNames());
    // And every offered language but auto is one it accepts.
    QStringList rawLanguages;
    // mid(1) skips auto, which the check above puts first.
    for (const auto& language : languages.mid(1))
        rawLanguages.append(language.rawValue());
    QCOMPARE(rawLanguages, SyntaxHighlighter::languageNames());
}

void TestCodeText::languagesBecomeHighlighterModes() {
    // Only auto maps to an automatic mode; every other language maps to a fixed mode whose
    // languageName is its raw value.
    QVERIFY(SupportedLanguage(SupportedLanguage::auto_).highlightMode().isAutomatic());
    for (const auto& language : SupportedLanguage::allCases().mid(1)) {
        const HighlightMode mode = language.highlightMode();
        QVERIFY(!mode.isAutomatic());
        QCOMPARE(*mode.languageName, language.rawValue());
    }
}

QTEST_GUILESS_MAIN(TestCodeText)
#include "tst_code_text.moc"
