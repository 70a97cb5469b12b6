#pragma once

#include "canvas/SliderRow.h"
#include "code/SupportedLanguage.h"

#include <QPointer>
#include <QWidget>

class CodeSource;
class ImagePaletteContext;
class QCheckBox;
class QComboBox;

// The inspector of a code card: the frame's inset, corner radius and shadow ("Effect"), and
// the highlighting choices language, theme and dark mode ("Code"). The two pickers start at
// automatic detection and "Atom One" each time the inspector is made; the toggle shows the
// code source's own scheme.
class CodeViewInspector : public QWidget {
    Q_OBJECT
public:
    CodeViewInspector(ImagePaletteContext* ctx, CodeSource* source, QWidget* parent = nullptr);

    CodeSource* source() const { return m_source; }
    SupportedLanguage selectedLanguage() const { return m_selectedLanguage; }
    MyHighlightTheme selectedTheme() const { return m_selectedTheme; }
    // What picking an entry does; picking the entry already chosen does nothing.
    void setSelectedLanguage(SupportedLanguage language);
    void setSelectedTheme(MyHighlightTheme theme);
    void setDarkMode(bool on);

    QComboBox* languagePicker() const { return m_language; }
    QComboBox* themePicker() const { return m_theme; }
    QCheckBox* darkModeToggle() const { return m_darkMode; }
    SliderRow* insetCtrl() const { return m_effect.inset; }
    SliderRow* radiusCtrl() const { return m_effect.radius; }
    SliderRow* shadowCtrl() const { return m_effect.shadow; }

private:
    void showScheme();

    QPointer<CodeSource> m_source;
    SupportedLanguage m_selectedLanguage = SupportedLanguage::auto_;
    MyHighlightTheme m_selectedTheme = MyHighlightTheme::atomOne;
    QComboBox* m_language = nullptr;
    QComboBox* m_theme = nullptr;
    QCheckBox* m_darkMode = nullptr;
    EffectSection m_effect;
};
