// The code card's inspector: its pickers, the changes they make to the code source, and its
// place in the palette's inspector column.
#include "canvas/PropertiesInspector.h"
#include "code/CodeSource.h"
#include "code/CodeViewInspector.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "platform/Spring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QtTest>
#include <memory>

// Each test gets a fresh CodeSource and palette context from init(), and cleanup() drops the
// context; m_source is handed to the context and is never deleted by the test itself.
class TestCodeCardInspector : public QObject {
    Q_OBJECT

    std::unique_ptr<ImagePaletteContext> m_ctx;
    // Points at the source the current context was built with; it is replaced in each init() and
    // is only meaningful between init() and cleanup().
    CodeSource* m_source = nullptr;

    // Expected light-scheme colours for a theme, taken from the source's own highlighter so the
    // comparisons use the same table the source uses.
    HighlightColors light(const QString& theme) const {
        return m_source->highlighter()->lightColors(HighlightTheme{theme});
    }
    // The dark-scheme counterpart of light(), from the same highlighter.
    HighlightColors dark(const QString& theme) const {
        return m_source->highlighter()->darkColors(HighlightTheme{theme});
    }

private Q_SLOTS:
    // Turned off once for the whole suite, before the first init().
    void initTestCase() { setSpringAnimationsEnabled(false); }

    void init() {
        // The text is non-empty so that highlighting after a language change can produce non-empty
        // attributed text.
        m_source = new CodeSource(QStringLiteral("print('hi')"));
        m_ctx = std::make_unique<ImagePaletteContext>(QStringLiteral("canvas test"), m_source,
                                                      QDateTime::currentDateTime());
    }
    void cleanup() { m_ctx.reset(); }

    void aCodePaletteShowsTheCodeInspector() {
        // For a code palette the device inspector must be a CodeViewInspector bound to this very
        // source, and it must still carry the inset, radius and shadow controls.
        std::unique_ptr<QWidget> inspector(
            PropertiesInspector::makeDeviceInspector(m_ctx.get(), m_ctx->device(), nullptr));
        auto* code = qobject_cast<CodeViewInspector*>(inspector.get());
        QVERIFY(code);
        QCOMPARE(code->source(), m_source);
        QVERIFY(code->insetCtrl() && code->radiusCtrl() && code->shadowCtrl());
    }

    void pickersListEveryChoiceAndStartAtTheDefaults() {
        CodeViewInspector inspector(m_ctx.get(), m_source);
        QComboBox* languages = inspector.languagePicker();
        QComboBox* themes = inspector.themePicker();
        // 61 entries: "auto" first, then the languages; index 7 pins their order.
        QCOMPARE(languages->count(), 61);
        QCOMPARE(languages->itemText(0), QStringLiteral("auto"));
        QCOMPARE(languages->itemText(7), QStringLiteral("cPlusPlus"));
        QCOMPARE(languages->currentText(), QStringLiteral("auto"));
        // The theme list starts at "a11y" while the selection starts at "Atom One", so the current
        // item is not just index 0.
        QCOMPARE(themes->count(), 26);
        QCOMPARE(themes->itemText(0), QStringLiteral("a11y"));
        QCOMPARE(themes->currentText(), QStringLiteral("Atom One"));
        QVERIFY(!inspector.darkModeToggle()->isChecked());
    }

    void languagePickerSetsTheMode() {
        CodeViewInspector inspector(m_ctx.get(), m_source);
        // Counts modeChanged: one for javaScript and one for the return to auto, so 2 means each
        // pick emits exactly once.
        QSignalSpy modes(m_source, &CodeSource::modeChanged);
        inspector.languagePicker()->setCurrentText(QStringLiteral("javaScript"));
        QCOMPARE(inspector.selectedLanguage(), SupportedLanguage(SupportedLanguage::javaScript));
        QCOMPARE(m_source->mode(), HighlightMode::language(QStringLiteral("javaScript")));
        // Highlighting again, with the new language.
        QVERIFY(QTest::qWaitFor([&] { return !m_source->attributedText().isEmpty(); }, 60000));
        inspector.languagePicker()->setCurrentText(QStringLiteral("auto"));
        QCOMPARE(m_source->mode(), HighlightMode::automatic());
        QCOMPARE(modes.count(), 2);
    }

    void themePickerSetsThemeAndColours() {
        CodeViewInspector inspector(m_ctx.get(), m_source);
        // Picking by text fires the picker's change; with the scheme still light, the source takes
        // both the theme and its light colours.
        inspector.themePicker()->setCurrentText(QStringLiteral("Tokyo Night"));
        QCOMPARE(inspector.selectedTheme(), MyHighlightTheme(MyHighlightTheme::tokyoNight));
        QCOMPARE(m_source->theme().name, QStringLiteral("Tokyo Night"));
        QCOMPARE(m_source->colors(), light(QStringLiteral("Tokyo Night")));
    }

    void darkModeSwitchesSchemeAndColours() {
        CodeViewInspector inspector(m_ctx.get(), m_source);
        inspector.themePicker()->setCurrentText(QStringLiteral("GitHub"));
        // Toggled after the theme is picked, so the dark colours checked are GitHub's; the check
        // at 134 makes sure the two schemes really differ.
        inspector.darkModeToggle()->setChecked(true);
        QCOMPARE(m_source->scheme(), CodeViewScheme::dark);
        QCOMPARE(m_source->colors(), dark(QStringLiteral("GitHub")));
        QVERIFY(dark(QStringLiteral("GitHub")) != light(QStringLiteral("GitHub")));
        inspector.darkModeToggle()->setChecked(false);
        QCOMPARE(m_source->scheme(), CodeViewScheme::light);
        QCOMPARE(m_source->colors(), light(QStringLiteral("GitHub")));
    }

    void toggleShowsTheSourcesScheme() {
        // The scheme is set before the inspector exists, so the toggle must start from the source,
        // and a later setScheme must still reach it.
        m_source->setScheme(CodeViewScheme::dark);
        CodeViewInspector inspector(m_ctx.get(), m_source);
        QVERIFY(inspector.darkModeToggle()->isChecked());
        m_source->setScheme(CodeViewScheme::light);
        QVERIFY(!inspector.darkModeToggle()->isChecked());
        // Showing the scheme is not choosing one: the colours stay those of the source.
        QCOMPARE(m_source->colors(), light(QStringLiteral("Atom One")));
    }
};

QTEST_MAIN(TestCodeCardInspector)
#include "tst_code_card_inspector.moc"
