#pragma once

#include "shared/AppServices.h"
#include "app/WhatsNew.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AppContext;
class Config;
class GlobalShortcuts;
class QPushButton;
class QStackedWidget;
class WhatsNewSheet;

// The first-launch guide: a welcome page with three shortcut recorders and the storage
// folder, a second page with "OK", and the what's-new sheet that records the version as
// presented when it is dismissed. The sheet opens centred over the guide, within it; the
// keyboard focus rests on the page's button ("Next", "OK"), and Tab reaches every control
// with a ring round it (a recorder listens only once clicked, or on Space or Return).
class Guide : public QWidget {
    Q_OBJECT
public:
    Guide(AppContext* appCtx, Config* config, WhatsNewEnvironment whatsNew,
          AppServices::UrlOpener openUrl, QWidget* parent = nullptr,
          GlobalShortcuts* shortcuts = nullptr);

    int i() const { return m_i; }
    void setI(int page);

    // "OK": isFirstOpen becomes false and the window closes.
    void finish();
    // The sheet's dismissal: the running version is recorded as presented.
    void markVersionPresented();

    // Closes the window that shows the guide; by default the guide's own window.
    std::function<void()> dismissWindow;

    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* okButton() const { return m_ok; }
    WhatsNewSheet* sheet() const;

    // The identifier of the panel that shows the guide.
    static constexpr const char* windowIdentifier = "Guide";

    static constexpr int pageWidth = 500;
    static constexpr int pageHeight = 480;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void presentSheetIfNeeded();
    void focusPageButton();

    QPointer<Config> m_config;
    WhatsNewEnvironment m_whatsNew;
    AppServices::UrlOpener m_openUrl;
    int m_i = 0;
    QStackedWidget* m_pages;
    QPushButton* m_next;
    QPushButton* m_previous;
    QPushButton* m_ok;
    QPointer<WhatsNewSheet> m_sheet;
    bool m_sheetPresented = false;
};
