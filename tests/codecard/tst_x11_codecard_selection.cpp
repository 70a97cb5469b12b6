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
        // These cases read the selection, so the run stops when the clipboard has none.
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        setSpringAnimationsEnabled(false);
        // Alerts land in m_alerts as "message | informative text", so they can be compared
        // exactly.
        setAlertHandler([this](const QString& m, const QString& i) { m_alerts << m + " | " + i; });
        QCursor::setPos(100, 100);
    }

    void selectedTextOpensACodeCard() {
        // The clipboard holds something else: the selection is what counts.
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard"), QClipboard::Clipboard);
        QGuiApplication::clipboard()->setText(QStringLiteral("\tfor x in y:\n\t    pass"),
                                              QClipboard::Selection);
        QObject context;
        // Outer optional: the callback has run; inner: the text it gave, if any.
        std::optional<std::optional<QString>> selected;
        selectedTextOfFocusedElement(&context,
                                     [&](const std::optional<QString>& text) { selected = text; });
        // The answer can arrive later, so the check is retried until it holds.
        QTRY_VERIFY(selected.has_value());
        QCOMPARE(*selected, std::optional<QString>(QStringLiteral("\tfor x in y:\n\t    pass")));
        AppContext app(nullptr, nullptr);
        app.captureCode();
        QTRY_COMPARE(palettes().size(), 1);
        QVERIFY(m_alerts.isEmpty());
        auto* source = qobject_cast<CodeSource*>(
            palettes().first()->findChild<ImagePalette*>()->ctx()->source());
        QVERIFY(source);
        // The selection's widths are 1 and 5, so one leading character is removed from each line.
        QCOMPARE(source->text(), QStringLiteral("for x in y:\n    pass"));
        // The card is closed so that the empty-selection case starts with no palettes open.
        delete palettes().first();
    }

    void emptySelectionShowsTheAlert() {
        // With the selection cleared there is no text, so capture must end in the alert.
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        AppContext app(nullptr, nullptr);
        app.captureCode();
        QTRY_COMPARE(m_alerts,
                     QStringList{QStringLiteral("No code found | Please select some code first")});
        // The alert replaces the card: no palette may be open.
        QVERIFY(palettes().isEmpty());
    }
};

QTEST_MAIN(TestCodeCardSelection)
#include "tst_x11_codecard_selection.moc"
