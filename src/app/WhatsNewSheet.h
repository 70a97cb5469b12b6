#pragma once

#include "shared/AppServices.h"
#include "app/WhatsNew.h"

#include <QDialog>

class QPushButton;

// The what's-new sheet over a window: title, features, "Continue" and "See details".
// Every way of dismissing it (the primary button, Esc, closing) counts as a dismissal.
class WhatsNewSheet : public QDialog {
    Q_OBJECT
public:
    WhatsNewSheet(const WhatsNew& whatsNew, AppServices::UrlOpener openUrl, QWidget* parent);

    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* secondaryButton() const { return m_secondary; }

private:
    QPushButton* m_primary;
    QPushButton* m_secondary;
};
