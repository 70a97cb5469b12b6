/*
 * Builds the inspector panel for a code source: an effect section, then a Code section with a
 * language picker, a theme picker and a dark-mode checkbox. Picker changes go through
 * setSelectedLanguage and setSelectedTheme, which keep the stored selection, the picker and the
 * source in step. The checkbox sets the source's scheme, and the source's schemeChanged signal
 * feeds back into the checkbox through showScheme. With no source, the pickers still update the
 * panel's own selection but nothing outside it changes.
 */
#include "code/CodeViewInspector.h"

#include "canvas/SliderRow.h"
#include "code/CodeSource.h"
#include "shared/InspectorRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Adds a titled section to `into` and returns the layout its rows go into, which inspectorSection
// fills in through the out-parameter.
QVBoxLayout* addSection(const QString& title, QVBoxLayout* into, QWidget* parent) {
    QVBoxLayout* rows = nullptr;
    into->addWidget(inspectorSection(title, &rows, parent));
    return rows;
}

// A label at the left, the control flush right.
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(label, row));
    h->addStretch(1);
    control->setParent(row);
    h->addWidget(control);
    return row;
}

// The picker's font is 90 % of its default size, and it lists up to 20 entries before scrolling.
QComboBox* smallPicker(QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setAttribute(Qt::WA_MacSmallSize);
    QFont font = picker->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    picker->setFont(font);
    picker->setMaxVisibleItems(20);
    // The column is narrow: a long theme name shortens instead of pushing the row out.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(6);
    wheelOnlyWithFocus(picker);
    return picker;
}

} // namespace

CodeViewInspector::CodeViewInspector(ImagePaletteContext* ctx, CodeSource* source, QWidget* parent)
    : QWidget(parent), m_source(source) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_effect = addEffectSection(ctx, layout, this);

    QVBoxLayout* code = addSection(QStringLiteral("Code"), layout, this);
    m_language = smallPicker(this);
    for (const SupportedLanguage& language : SupportedLanguage::allCases())
        m_language->addItem(language.rawValue(), int(language.value()));
    // The stored selection picks the first entry shown. The items follow allCases() order, so a
    // picker index maps straight back through allCases().at in the handlers.
    m_language->setCurrentIndex(SupportedLanguage::allCases().indexOf(m_selectedLanguage));
    code->addWidget(labelledRow(QStringLiteral("Language"), m_language, this));

    m_theme = smallPicker(this);
    for (const MyHighlightTheme& theme : MyHighlightTheme::allCases())
        m_theme->addItem(theme.rawValue(), int(theme.value()));
    m_theme->setCurrentIndex(MyHighlightTheme::allCases().indexOf(m_selectedTheme));
    code->addWidget(labelledRow(QStringLiteral("Theme"), m_theme, this));

    m_darkMode = new QCheckBox(this);
    code->addWidget(labelledRow(QStringLiteral("Dark Mode"), m_darkMode, this));
    // Sets the checkbox from the source's current scheme. This happens before toggled is
    // connected, and with signals blocked, so it never calls setDarkMode.
    showScheme();

    // The pickers report only real changes, so choosing the current entry highlights nothing.
    connect(m_language, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the picker has no current entry; skipping it keeps at() in range.
        if (index >= 0) setSelectedLanguage(SupportedLanguage::allCases().at(index));
    });
    connect(m_theme, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) setSelectedTheme(MyHighlightTheme::allCases().at(index));
    });
    connect(m_darkMode, &QCheckBox::toggled, this, &CodeViewInspector::setDarkMode);
    if (m_source)
        connect(m_source, &CodeSource::schemeChanged, this, &CodeViewInspector::showScheme);
}

void CodeViewInspector::setSelectedLanguage(SupportedLanguage language) {
    // An unchanged language returns here, so setLanguage on the source is called only on a real
    // change.
    if (m_selectedLanguage == language) return;
    m_selectedLanguage = language;
    {
        // Blocking the picker's signals while its index is synced keeps currentIndexChanged from
        // calling this method a second time.
        const QSignalBlocker quiet(m_language);
        m_language->setCurrentIndex(SupportedLanguage::allCases().indexOf(language));
    }
    if (m_source) m_source->setLanguage(language);
}

void CodeViewInspector::setSelectedTheme(MyHighlightTheme theme) {
    if (m_selectedTheme == theme) return;
    m_selectedTheme = theme;
    {
        const QSignalBlocker quiet(m_theme);
        m_theme->setCurrentIndex(MyHighlightTheme::allCases().indexOf(theme));
    }
    // The source receives the highlighter theme that the chosen entry maps to, not the entry
    // itself.
    if (m_source) m_source->setTheme(theme.highlighterTheme());
}

void CodeViewInspector::setDarkMode(bool on) {
    if (!m_source) return;
    // The scheme is a choice of two, so there is nothing in between to animate; the colours
    // follow through setTheme.
    m_source->setScheme(on ? CodeViewScheme::dark : CodeViewScheme::light);
    m_source->setTheme(m_source->theme());
}

void CodeViewInspector::showScheme() {
    const QSignalBlocker quiet(m_darkMode);
    // With no source the box is unchecked, since only a dark scheme checks it.
    m_darkMode->setChecked(m_source && m_source->scheme() == CodeViewScheme::dark);
}
