/*
 * Builds the General page: launch at login, the menu-icon toggle with its tip, and an update row
 * whose label and stacked content follow three flags of the shared SettingState. checkForUpdates
 * changes those flags through the injected AppServices callbacks, and every flag change re-runs
 * showUpdateRow, so the row keeps no progress of its own. A missing Config, SettingState or
 * service leaves the matching part inert instead of failing.
 */
#include "settings/General.h"

#include "platform/LaunchAtLogin.h"
#include "settings/SettingState.h"
#include "shared/Config.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

General::General(Config* config, SettingState* settingState, AppServices services, QWidget* parent)
    : QWidget(parent), m_config(config), m_state(settingState), m_services(std::move(services)) {
    auto* outer = new QVBoxLayout(this);

    auto* first = new QGroupBox(this);
    auto* firstLayout = new QVBoxLayout(first);
    m_launchAtLogin = new LaunchAtLoginToggle(QStringLiteral("Launch at Login"), first);
    firstLayout->addWidget(m_launchAtLogin);
    m_showMenuIcon = new QCheckBox(QStringLiteral("Show Menu Icon"), first);
    firstLayout->addWidget(m_showMenuIcon);
    m_tip = new QLabel(QStringLiteral("Tip: Open settings with launching Tessarin again."), first);
    m_tip->setContentsMargins(0, 4, 0, 0);
    m_tip->setForegroundRole(QPalette::PlaceholderText);
    firstLayout->addWidget(m_tip);
    outer->addWidget(first);

    auto* second = new QGroupBox(this);
    auto* row = new QHBoxLayout(second);
    m_updateLabel = new QLabel(second);
    row->addWidget(m_updateLabel);
    row->addStretch();
    m_updateContent = new QStackedWidget(second);
    m_updateLink = new QPushButton(QStringLiteral("Update"));
    m_updateLink->setDefault(true);
    m_latest = new QLabel(QStringLiteral("Lastest Version"));
    m_latest->setForegroundRole(QPalette::PlaceholderText);
    m_checking = new QLabel(QStringLiteral("Checking..."));
    m_checkButton = new QPushButton(QStringLiteral("Check for updates"));
    // The stack holds four pages; showUpdateRow picks among them by pointer, so their order here
    // does not matter.
    for (QWidget* content :
         {static_cast<QWidget*>(m_updateLink), static_cast<QWidget*>(m_latest),
          static_cast<QWidget*>(m_checking), static_cast<QWidget*>(m_checkButton)})
        m_updateContent->addWidget(content);
    row->addWidget(m_updateContent);
    outer->addWidget(second);
    outer->addStretch();

    // The tip is visible exactly when the menu icon is off; with no Config the box reads unchecked
    // and the tip shows.
    const auto showMenuIcon = [this] {
        const bool on = m_config && m_config->showMenuIcon();
        m_showMenuIcon->setChecked(on);
        m_tip->setVisible(!on);
    };
    showMenuIcon();
    if (m_config) connect(m_config, &Config::showMenuIconChanged, this, showMenuIcon);
    connect(m_showMenuIcon, &QCheckBox::toggled, this, [this](bool on) {
        if (m_config) m_config->setShowMenuIcon(on);
    });

    connect(m_checkButton, &QPushButton::clicked, this, &General::checkForUpdates);
    connect(m_updateLink, &QPushButton::clicked, this, [this] {
        if (m_services.openUrl) m_services.openUrl(AppLinks::downloadPage());
    });
    if (m_state) {
        for (auto signal : {&SettingState::hasCheckedChanged, &SettingState::isCheck4UpdatesChanged,
                            &SettingState::foundAvailableUpdatesChanged})
            connect(m_state, signal, this, &General::showUpdateRow);
    }
    showUpdateRow();
}

QCheckBox* General::launchAtLoginToggle() const {
    return m_launchAtLogin;
}

QWidget* General::updateContent() const {
    return m_updateContent->currentWidget();
}

void General::showEvent(QShowEvent* event) {
    // A "latest" answer is shown until the page is shown again; a found update stays.
    if (m_state && m_state->hasChecked() && !m_state->foundAvailableUpdates())
        m_state->resetUpdateCheck();
    QWidget::showEvent(event);
}

// Flags to visible content: checked and found gives the Update link, checked alone the
// latest-version text, checking alone the Checking text, and neither the check button; found also
// switches the label to the found-updates wording.
void General::showUpdateRow() {
    const bool found = m_state && m_state->foundAvailableUpdates();
    const bool checked = m_state && m_state->hasChecked();
    const bool checking = m_state && m_state->isCheck4Updates();
    m_updateLabel->setText(found ? QStringLiteral("Found updates available")
                                 : QStringLiteral("Version: ") + Bundle::shortVersion());
    m_updateLabel->setForegroundRole(found ? QPalette::WindowText : QPalette::PlaceholderText);
    if (checked)
        m_updateContent->setCurrentWidget(found ? static_cast<QWidget*>(m_updateLink) : m_latest);
    else
        m_updateContent->setCurrentWidget(checking ? static_cast<QWidget*>(m_checking)
                                                   : m_checkButton);
}

// Returns at once while a check is already running or when there is nothing to run it with, so
// only one request is in flight per SettingState.
void General::checkForUpdates() {
    if (!m_state || m_state->isCheck4Updates() || !m_services.checkForUpdates) return;
    m_state->setIsCheck4Updates(true);
    // The callbacks may arrive after this page is gone, since pages are rebuilt on each switch; a
    // guarded pointer to the state lets them do nothing then.
    QPointer<SettingState> state = m_state;
    // Found is set before hasChecked, so when hasChecked's signal redraws the row it already picks
    // the link or the latest text; clearing the running flag last keeps the row from briefly
    // showing the check button.
    const auto completion = [state](bool found) {
        if (!state) return;
        state->setFoundAvailableUpdates(found);
        state->setHasChecked(true);
        state->setIsCheck4Updates(false);
    };
    auto alert = m_services.alert;
    m_services.checkForUpdates([completion](const Updates&) { completion(true); },
                               [completion](const Updates&) { completion(false); },
                               [state, alert] {
                                   // Never leave the row on "Checking..." after a failure.
                                   if (state) state->setIsCheck4Updates(false);
                                   if (alert)
                                       alert(QStringLiteral("Fail to check for updates"), {});
                               });
}
