#include "app/Guide.h"

#include "app/WhatsNewSheet.h"
#include "platform/WindowBehavior.h"
#include "settings/Keymap.h"
#include "settings/ShortcutRecorder.h"
#include "settings/StorageLocationSetting.h"
#include "shared/Config.h"
#include "shared/FocusRing.h"
#include "shared/Logo.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Guide::Guide(AppContext*, Config* config, WhatsNewEnvironment whatsNew,
             AppServices::UrlOpener openUrl, QWidget* parent, GlobalShortcuts* shortcuts)
    : QWidget(parent), m_config(config), m_whatsNew(std::move(whatsNew)),
      m_openUrl(std::move(openUrl)), m_pages(new QStackedWidget(this)) {
    dismissWindow = [this] { window()->close(); };
    showKeyboardFocus(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // First page.
    auto* first = new QWidget(m_pages);
    first->setFixedSize(pageWidth, pageHeight);
    first->setFocusPolicy(Qt::NoFocus);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->addStretch();
    auto* welcome = new QHBoxLayout;
    welcome->addStretch();
    auto* welcomeText = new QLabel(QStringLiteral("Welcome to"), first);
    auto* name = new QLabel(QStringLiteral("Tessarin"), first);
    QFont largeTitle = welcomeText->font();
    largeTitle.setBold(true);
    largeTitle.setPointSizeF(largeTitle.pointSizeF() * 2.2);
    welcomeText->setFont(largeTitle);
    name->setFont(largeTitle);
    welcome->addWidget(welcomeText);
    welcome->addSpacing(8);
    welcome->addWidget(logoMark(12, first));
    welcome->addSpacing(6);
    welcome->addWidget(name);
    welcome->addStretch();
    firstLayout->addLayout(welcome);
    auto* subtitle = new QLabel(QStringLiteral("Setting app now for the best experience"), first);
    QFont footnote = subtitle->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    subtitle->setFont(footnote);
    firstLayout->addWidget(subtitle, 0, Qt::AlignHCenter);

    auto* form = new QWidget(first);
    form->setFixedSize(pageWidth - 20, 320);
    auto* formLayout = new QVBoxLayout(form);
    auto* keys = new QGroupBox(QStringLiteral("Keyboard Shortcuts"), form);
    auto* keysForm = new QFormLayout(keys);
    keysForm->addRow(QStringLiteral("Capture Screen"),
                     new ShortcutRecorder(ShortcutNames::captrueScreen, keys, shortcuts));
    keysForm->addRow(QStringLiteral("Capture Window"),
                     new ShortcutRecorder(ShortcutNames::captureWindow, keys, shortcuts));
    keysForm->addRow(QStringLiteral("Capture Fullscreen"),
                     new ShortcutRecorder(ShortcutNames::captureFullScreen, keys, shortcuts));
    formLayout->addWidget(keys);
    auto* storage = new QGroupBox(QStringLiteral("Storage"), form);
    auto* storageLayout = new QVBoxLayout(storage);
    storageLayout->addWidget(new StorageLocationSetting(config, storage));
    formLayout->addWidget(storage);
    formLayout->addStretch();
    firstLayout->addWidget(form, 0, Qt::AlignHCenter);
    firstLayout->addStretch();
    m_next = new QPushButton(QStringLiteral("Next"), first);
    m_next->setDefault(true);
    m_next->setMinimumHeight(25);
    firstLayout->addWidget(m_next);
    m_pages->addWidget(first);

    // Second page.
    auto* second = new QWidget(m_pages);
    second->setFixedSize(pageWidth, pageHeight);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addStretch();
    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("Previous"), second);
    m_ok = new QPushButton(QStringLiteral("OK"), second);
    m_ok->setDefault(true);
    for (QPushButton* button : {m_previous, m_ok}) {
        button->setMinimumHeight(25);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    secondLayout->addLayout(buttons);
    m_pages->addWidget(second);

    connect(m_next, &QPushButton::clicked, this, [this] { setI(1); });
    connect(m_previous, &QPushButton::clicked, this, [this] { setI(0); });
    connect(m_ok, &QPushButton::clicked, this, &Guide::finish);
    // The page's button holds the focus, never a recorder: Return goes on to the next page.
    m_next->setFocus();
}

void Guide::setI(int page) {
    m_i = page;
    m_pages->setCurrentIndex(page == 0 ? 0 : 1);
    focusPageButton();
}

void Guide::focusPageButton() {
    (m_i == 0 ? m_next : m_ok)->setFocus();
}

void Guide::finish() {
    if (m_config) m_config->setIsFirstOpen(false);
    if (dismissWindow) dismissWindow();
}

WhatsNewSheet* Guide::sheet() const {
    return m_sheet;
}

void Guide::markVersionPresented() {
    m_whatsNew.markCurrentVersionPresented();
}

void Guide::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The sheet comes over the guide once it is on screen.
    if (!m_sheetPresented) QTimer::singleShot(0, this, &Guide::presentSheetIfNeeded);
}

void Guide::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // When the sheet closes, the window manager may give the guide the keyboard only after Qt
    // has dropped the focus the guide asked for (it went with the sheet): without a focus
    // widget, a Return would go nowhere.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        !QApplication::focusWidget())
        focusPageButton();
}

void Guide::presentSheetIfNeeded() {
    if (m_sheetPresented) return;
    const std::optional<WhatsNew> whatsNew = m_whatsNew.whatsNewToPresent();
    if (!whatsNew) return;
    m_sheetPresented = true;
    m_sheet = new WhatsNewSheet(*whatsNew, m_openUrl, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The guide floats above other windows; its sheet must too, centred over it.
    m_sheet->setWindowFlag(Qt::WindowStaysOnTopHint);
    keepCentredWhilePlaced(m_sheet, window());
    // Wherever the guide shows (on every workspace), its sheet shows too: a guide without its
    // sheet would wait for a Return that goes nowhere.
    m_sheet->winId();
    WindowBehavior::followWorkspacesOf(m_sheet, window());
    connect(m_sheet, &QDialog::finished, this, [this] {
        markVersionPresented();
        // The guide answers keys again at once, without a click to bring it back.
        presentWindow(window());
        focusPageButton();
    });
    m_sheet->open();
}
