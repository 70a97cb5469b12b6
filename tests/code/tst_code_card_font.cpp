// The card's face keeps the code's columns whatever face "monospace" resolves to. The suite
// runs this once with each common monospaced face first, which the card must keep, and once
// with a proportional face first (as a CJK face with no fontconfig rule of its own comes
// first under a Japanese locale), which the card must not take.
#include "code/CodeView.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

class TestCodeCardFont : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cardFaceKeepsColumns() {
        const QFont font = codeCardFont();
        const QString family = QFontInfo(font).family();
        const QFontMetricsF metrics(font);
        const double cell = metrics.horizontalAdvance(QLatin1Char('M'));
        QVERIFY(cell > 0);
        for (char16_t c = 0x20; c < 0x7f; ++c)
            QVERIFY2(metrics.horizontalAdvance(QChar(c)) == cell,
                     qPrintable(QStringLiteral("'%1' in %2").arg(QChar(c)).arg(family)));
        // Narrow and wide letters take one column each on the card.
        QCOMPARE(codeTextSize(AttributedString{QStringLiteral("iiiiiiii\n...."), {}}).width(),
                 codeTextSize(AttributedString{QStringLiteral("MMMMMMMM\nWWWW"), {}}).width());

        const QString proportional = qEnvironmentVariable("TESSARIN_TEST_PROPORTIONAL");
        if (!proportional.isEmpty()) {
            // The fixture must really put the proportional face first, or this tests nothing.
            QCOMPARE(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(),
                     proportional);
            QVERIFY(family != proportional);
        }
        const QString monospace = qEnvironmentVariable("TESSARIN_TEST_MONOSPACE");
        if (!monospace.isEmpty()) QCOMPARE(family, monospace);
    }
};

QTEST_MAIN(TestCodeCardFont)
#include "tst_code_card_font.moc"
