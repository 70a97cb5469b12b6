// Code capture from the selection: the X11 PRIMARY selection of a real X server.
#include "app/AppContext.h"
#include "code/CodeSource.h"
#include "document/ImagePaletteContext.h"
#include "palette/PaletteWindow.h"
#include "platform/Spring.h"
#include "shared/Alert.h"
#include "shared/Panels.h"

#include "../common/OpenPalettes.h"
#include "../common/X11WaitBudget.h"
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QtTest>
#include <memory>

using TestPalettes::palettes;

class TestCodeCardSelection : public QObject {
    Q_OBJECT

    QStringList m_alerts;


private Q_SLOTS:
    void initTestCase() {
        // Every case goes through the selection, so the run stops here when the clipboard has
        // none.
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        setSpringAnimationsEnabled(false);
        // Alerts are collected as "message | informative text" strings, so each case can compare
        // the exact list it expects.
        setAlertHandler([this](const QString& m, const QString& i) { m_alerts << m + " | " + i; });
        QCursor::setPos(100, 100);
    }

    void selectedTextOpensACodeCard() {
        // The clipboard holds something else: the selection is what counts.
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard"), QClipboard::Clipboard);
        QGuiApplication::clipboard()->setText(QStringLiteral("\tfor x in y:\n\t    pass"),
                                              QClipboard::Selection);
        QObject context;
        // The outer optional records that the callback has run; the inner one is the text it
        // passed, which may be none.
        std::optional<std::optional<QString>> selected;
        selectedTextOfFocusedElement(&context,
                                     [&](const std::optional<QString>& text) { selected = text; });
        // The callback can come later, so QTRY_VERIFY keeps waiting for it instead of checking
        // once.
        QTRY_VERIFY(selected.has_value());
        // The selection comes back raw, tabs included, even though the clipboard holds other text.
        QCOMPARE(*selected, std::optional<QString>(QStringLiteral("\tfor x in y:\n\t    pass")));
        AppContext app(nullptr, nullptr);
        app.captureCode();
        QTRY_COMPARE(palettes().size(), 1);
        QVERIFY(m_alerts.isEmpty());
        auto* source = qobject_cast<CodeSource*>(
            palettes().first()->findChild<ImagePalette*>()->ctx()->source());
        QVERIFY(source);
        // Leading widths are 1 (a tab) and 5 (a tab and four spaces), so one character goes from
        // each line.
        QCOMPARE(source->text(), QStringLiteral("for x in y:\n    pass"));
        // Closing the card leaves palettes() empty for the cases that follow.
        delete palettes().first();
    }

    // A selection with nothing but white space in it would open an empty card.
    void selectionWithoutCodeShowsTheAlert_data() {
        // A null string stands for clearing the selection rather than setting it.
        QTest::addColumn<QString>("selection"); // null: nothing selected
        QTest::newRow("nothing selected") << QString();
        QTest::newRow("spaces") << QStringLiteral("    ");
        QTest::newRow("tabs and line breaks") << QStringLiteral("\t\n \t\r\n\n");
        QTest::newRow("blank lines of different widths") << QStringLiteral("  \n    \n");
        QTest::newRow("ideographic and no-break spaces") << QStringLiteral("\u3000\n\u00a0");
    }
    void selectionWithoutCodeShowsTheAlert() {
        QFETCH(QString, selection);
        // QTRY_COMPARE checks the whole list, so alerts from earlier rows have to go first.
        m_alerts.clear();
        if (selection.isNull())
            QGuiApplication::clipboard()->clear(QClipboard::Selection);
        else
            QGuiApplication::clipboard()->setText(selection, QClipboard::Selection);
        AppContext app(nullptr, nullptr);
        app.captureCode();
        QTRY_COMPARE(m_alerts,
                     QStringList{QStringLiteral("No code found | Please select some code first")});
        // Besides the alert, no card may be opened.
        QVERIFY(palettes().isEmpty());
    }
};

QTEST_MAIN(TestCodeCardSelection)
#include "tst_x11_code_card_selection.moc"
