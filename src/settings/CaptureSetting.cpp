/*
 * Builds the Capture page from a checkbox and a two-item combo box and keeps both in step with
 * Config in each direction: Config's change signals re-run one refresh lambda, and user edits
 * write straight back. With no Config the widgets keep their defaults and nothing is connected.
 */
#include "settings/CaptureSetting.h"

#include "shared/Config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

CaptureSetting::CaptureSetting(Config* config, QWidget* parent)
    : QWidget(parent), m_config(config), m_cursor(new QCheckBox(QStringLiteral("Capture cursor"))),
      m_codeSource(new QComboBox) {
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->addRow(m_cursor);
    m_codeSource->addItem(QStringLiteral("Selection"), CaptureCodeSource::selection);
    m_codeSource->addItem(QStringLiteral("Clipboard"), CaptureCodeSource::clipboard);
    form->addRow(QStringLiteral("Capture code from"), m_codeSource);
    outer->addWidget(group);
    outer->addStretch();

    const auto show = [this] {
        if (!m_config) return;
        m_cursor->setChecked(m_config->captureCursor());
        // Anything but "clipboard" reads the selection.
        m_codeSource->setCurrentIndex(
            m_config->captureCodeSource() == CaptureCodeSource::clipboard ? 1 : 0);
    };
    show();
    if (!m_config) return;
    connect(m_config, &Config::captureCursorChanged, this, show);
    connect(m_config, &Config::captureCodeSourceChanged, this, show);
    connect(m_cursor, &QCheckBox::toggled, this, [this](bool on) {
        if (m_config) m_config->setCaptureCursor(on);
    });
    // activated fires only on a user's choice, not on the setCurrentIndex calls made by the
    // refresh, so showing a value never writes it back; the item data holds the value that is
    // stored.
    connect(m_codeSource, &QComboBox::activated, this, [this](int index) {
        if (m_config) m_config->setCaptureCodeSource(m_codeSource->itemData(index).toString());
    });
}
