/*
 * Tests aspect ratios: how typed text is parsed under each locale, how choices made through
 * AspectRatioPanel change the canvas and leave undo steps, swapping width and height, and the
 * custom entry field. It also checks the social media size table and the forms and popovers built
 * from it. Each test builds a Palette whose ctx provides the canvas manager and undo manager that
 * the panel, the free functions and the assertions share. Parsing rows set the default locale, and
 * cleanup resets it after every test.
 */
#include "../common/LayoutFixture.h"

#include "presets/AspectRatioPanel.h"
#include "presets/SocialMediaSizes.h"

#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QtTest>

using namespace bgpresets;

// Needed so that QTest can store a column of type std::optional<AspectRatio> as row data.
Q_DECLARE_METATYPE(std::optional<AspectRatio>)

namespace {
// Returns the first tool button, searched recursively under form, whose text matches exactly; null
// when none does.
QToolButton* sizeButton(QWidget* form, const QString& text) {
    for (QToolButton* b : form->findChildren<QToolButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
} // namespace

class TestAspectRatio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setSpringAnimationsEnabled(false); }

    // parsing sets the default locale for each row; without this reset a German row would change
    // how later tests read numbers.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Numbers are read as every number field reads them: in the user's locale, and by the C
    // rules where that locale cannot read them (these rows: the C locale, then German).
    void parsing_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<AspectRatio>>("expected");
        // An empty optional means the text is refused. A default AspectRatio() is what the "auto"
        // rows expect.
        const std::optional<AspectRatio> refused;
        QTest::newRow("plain") << "C"
                               << "16:9" << std::optional(AspectRatio::custom(16, 9));
        QTest::newRow("not reduced")
            << "C"
            << "1920:1080" << std::optional(AspectRatio::custom(1920, 1080));
        // Empty pieces between colons are ignored, so this text reads as 4:3. "4:3:2" has three
        // numbers and is refused.
        QTest::newRow("extra colons") << "C"
                                      << ":4::3:" << std::optional(AspectRatio::custom(4, 3));
        QTest::newRow("fraction") << "C"
                                  << "1.5:1" << std::optional(AspectRatio::custom(1.5, 1));
        QTest::newRow("exponent and sign") << "C"
                                           << "+1e1:5" << std::optional(AspectRatio::custom(10, 5));
        // Per the expected value, C rules read 0x10 as 16.
        QTest::newRow("hexadecimal") << "C"
                                     << "0x10:9" << std::optional(AspectRatio::custom(16, 9));
        QTest::newRow("auto capitals") << "C"
                                       << "AUTO" << std::optional(AspectRatio());
        QTest::newRow("auto mixed") << "C"
                                    << "Auto" << std::optional(AspectRatio());
        // "auto" is accepted in any case, but only as the whole text: a trailing colon or a
        // leading space refuses it.
        QTest::newRow("auto with colon") << "C"
                                         << "auto:" << refused;
        QTest::newRow("auto with space") << "C"
                                         << " auto" << refused;
        QTest::newRow("three pieces") << "C"
                                      << "4:3:2" << refused;
        QTest::newRow("letters") << "C"
                                 << "a:b" << refused;
        QTest::newRow("spaces") << "C"
                                << "4 : 3" << refused;
        QTest::newRow("empty") << "C"
                               << "" << refused;
        QTest::newRow("one number") << "C"
                                    << "4" << refused;
        // In the C locale a comma is not a decimal separator, so "1,5" is unreadable.
        QTest::newRow("comma decimal") << "C"
                                       << "1,5:1" << refused;
        // Numbers the canvas cannot be held to are refused like other unusable text.
        QTest::newRow("zero") << "C"
                              << "0:1" << refused;
        QTest::newRow("negative") << "C"
                                  << "-3:2" << refused;
        QTest::newRow("infinity") << "C"
                                  << "inf:1" << refused;
        QTest::newRow("nan") << "C"
                             << "1:NaN" << refused;
        // The two numbers are equal, yet each is too large, so the text is refused.
        QTest::newRow("beyond 64 bits") << "C"
                                        << "1e19:1e19" << refused;
        // 1000:1 and 1:1000 are the limits. 1000.5:1 goes past them, and so do 1:1e-17 and 1e18:1.
        QTest::newRow("a thousand to one")
            << "C"
            << "1000:1" << std::optional(AspectRatio::custom(1000, 1));
        QTest::newRow("one to a thousand")
            << "C"
            << "1:1000" << std::optional(AspectRatio::custom(1, 1000));
        QTest::newRow("past a thousand") << "C"
                                         << "1000.5:1" << refused;
        QTest::newRow("tiny height") << "C"
                                     << "1:1e-17" << refused;
        QTest::newRow("huge width") << "C"
                                    << "1e18:1" << refused;
        // German reads the comma as the decimal separator, giving 16.5. "1.5" does not fit German
        // grouping, so C rules give 1.5. "1.000" does fit it, so it reads as 1000.
        QTest::newRow("German decimal comma")
            << "de_DE"
            << "16,5:9" << std::optional(AspectRatio::custom(16.5, 9));
        QTest::newRow("German, decimal point")
            << "de_DE"
            << "1.5:1" << std::optional(AspectRatio::custom(1.5, 1));
        QTest::newRow("German grouped thousands")
            << "de_DE"
            << "1.000:1" << std::optional(AspectRatio::custom(1000, 1));
        QTest::newRow("German, spaces") << "de_DE"
                                        << "4 : 3" << refused;
    }
    void parsing() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<AspectRatio>, expected);
        QLocale::setDefault(QLocale(locale));
        const std::optional<AspectRatio> parsed = parseAspectRatioText(text);
        QCOMPARE(parsed.has_value(), expected.has_value());
        // Reached only when both sides hold a value, because has_value was compared on the line
        // before.
        if (expected) QVERIFY(*parsed == *expected);
    }

    // Every selection is one undo step whose undo registers the redo, and annotations move
    // back with the ratio.
    void selectionUndoAndRedo() {
        Palette palette;
        AspectRatioPanel panel(&palette.ctx);
        QCOMPARE(panel.ratioButton()->text(), QString("Auto"));
        const QString before = layoutState(palette.ctx);
        panel.findChild<QToolButton*>("quick 16:9")->click();
        QCOMPARE(panel.ratioButton()->text(), QString("16:9"));
        const QString after = layoutState(palette.ctx);
        QVERIFY(after != before);
        const QSizeF canvas = palette.ctx.canvasManager()->canvasSize();
        QVERIFY(qFuzzyCompare(canvas.width() / canvas.height(), 16.0 / 9));
        UndoManager* undo = palette.ctx.undoManager();
        // The click alone has already left one step, with no closeGroup call.
        QCOMPARE(undo->undoCount(), 1);
        undo->undo();
        QCOMPARE(layoutState(palette.ctx), before);
        QCOMPARE(panel.ratioButton()->text(), QString("Auto"));
        undo->redo();
        QCOMPARE(layoutState(palette.ctx), after);
        // An undo followed by a redo returns to the same layout each time.
        undo->undo();
        undo->redo();
        QCOMPARE(layoutState(palette.ctx), after);
        // The same ratio again changes nothing but still leaves its step.
        selectAspectRatio(&palette.ctx, AspectRatio::custom(16, 9));
        QCOMPARE(layoutState(palette.ctx), after);
        QCOMPARE(undo->undoCount(), 2);
    }

    void swap() {
        Palette palette;
        AspectRatioPanel panel(&palette.ctx);
        UndoManager* undo = palette.ctx.undoManager();
        // Swapping Auto leaves it Auto but still records a step.
        panel.swapButton()->click();
        undo->closeGroup();
        QVERIFY(palette.ctx.canvasManager()->aspectRatio().isAuto());
        QCOMPARE(palette.ctx.undoManager()->undoCount(), 1);
        selectAspectRatio(&palette.ctx, AspectRatio::custom(16, 9));
        undo->closeGroup();
        // With 16:9 selected, a swap gives 9:16, and a single undo brings back 16:9.
        panel.swapButton()->click();
        undo->closeGroup();
        QVERIFY(palette.ctx.canvasManager()->aspectRatio() == AspectRatio::custom(9, 16));
        QCOMPARE(panel.ratioButton()->text(), QString("9:16"));
        palette.ctx.undoManager()->undo();
        QVERIFY(palette.ctx.canvasManager()->aspectRatio() == AspectRatio::custom(16, 9));
    }

    void customEntry() {
        Palette palette;
        AspectRatioPanel panel(&palette.ctx);
        panel.setIsPresent(true);
        QCOMPARE(panel.aspectRatio(), QString("Auto"));

        // A typed value that differs only after the point: the text follows the canvas.
        panel.setAspectRatioText("16.5:9");
        panel.submitCustom();
        QVERIFY(palette.ctx.canvasManager()->aspectRatio() == AspectRatio::custom(16.5, 9));
        QCOMPARE(panel.aspectRatio(), QString("16:9"));

        // Refused text changes nothing and shows the ratio again.
        const int steps = palette.ctx.undoManager()->undoCount();
        panel.setAspectRatioText("4:3:2");
        panel.submitCustom();
        QCOMPARE(panel.aspectRatio(), QString("16:9"));
        QCOMPARE(palette.ctx.undoManager()->undoCount(), steps);

        // A typed text equal to the current ratio stays as typed.
        panel.setAspectRatioText("::16.5:9");
        panel.submitCustom();
        QCOMPARE(panel.aspectRatio(), QString("::16.5:9"));

        // An undo from the palette while the popover is open updates the entry.
        palette.ctx.undoManager()->undo();
        palette.ctx.undoManager()->undo();
        QCOMPARE(panel.aspectRatio(), QString("Auto"));
        QCOMPARE(panel.ratioButton()->text(), QString("Auto"));
        panel.setIsPresent(false);
    }

    void sizeTable() {
        const QList<SocialMediaSize>& table = socialMediaSizes();
        // 52 is the sum of the per-platform counts below: 12+6+5+9+3+13+2+2.
        QCOMPARE(table.size(), 52);
        QHash<QString, int> perPlatform;
        QStringList order;
        for (const SocialMediaSize& s : table) {
            // Records each platform the first time it appears, so order follows the table.
            if (!perPlatform.contains(s.platform)) order << s.platform;
            ++perPlatform[s.platform];
        }
        QCOMPARE(order, (QStringList{"Twitter", "Facebook", "Instagram", "LinkedIn", "YouTube",
                                     "Pinterest", "Reddit", "Snapchat"}));
        const QList<int> counts{12, 6, 5, 9, 3, 13, 2, 2};
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(perPlatform[order[i]], counts[i]);
        // Joined together, the popover's rows must list every platform once, in table order.
        QStringList rowsInPopover;
        for (const QStringList& row : socialMediaPlatformRows())
            rowsInPopover += row;
        QCOMPARE(rowsInPopover, order);
    }

    void sizeButtons_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        // title is the text of the form's button and label is the ratio button's expected text. In
        // every row they are equal and unreduced, for example "1200:675" rather than "16:9".
        QTest::newRow("tweet") << "Twitter"
                               << "1200:675"
                               << "1200:675";
        QTest::newRow("community post") << "YouTube"
                                        << "1:1"
                                        << "1:1";
        QTest::newRow("pin") << "Pinterest"
                             << "2:3"
                             << "2:3";
        QTest::newRow("instagram avatar") << "Instagram"
                                          << "320:320"
                                          << "320:320";
    }
    void sizeButtons() {
        QFETCH(QString, platform);
        QFETCH(QString, title);
        QFETCH(QString, label);
        Palette palette;
        AspectRatioPanel panel(&palette.ctx);
        std::unique_ptr<QWidget> form(makeSocialMediaForm(&palette.ctx, platform, nullptr));
        QToolButton* button = sizeButton(form.get(), title);
        QVERIFY(button);
        button->click();
        palette.ctx.undoManager()->closeGroup();
        QCOMPARE(panel.ratioButton()->text(), label);
        // Clicking the same size again still records a step, so there are two in all.
        button->click();
        palette.ctx.undoManager()->closeGroup();
        QCOMPARE(palette.ctx.undoManager()->undoCount(), 2);
    }

    void platformPopoverOpensItsForm() {
        Palette palette;
        AspectRatioPanel panel(&palette.ctx);
        panel.setIsPresent(true);
        // Each platform's popover is found by the object name "platform " followed by the platform
        // name. Clicking it toggles whether it is present, and when it is present its form holds
        // that platform's size buttons.
        auto* linkedIn = panel.popover()->findChild<MyPopover*>("platform LinkedIn");
        QVERIFY(linkedIn);
        linkedIn->click();
        QVERIFY(linkedIn->isPresent());
        QVERIFY(sizeButton(linkedIn->popover(), "1128:191"));
        linkedIn->click();
        QVERIFY(!linkedIn->isPresent());
    }
};

QTEST_MAIN(TestAspectRatio)
#include "tst_presets_aspectratio.moc"
