#pragma once

#include <QAbstractButton>
#include <QWidget>

// The buttons the tool dock shows after its tools (save and copy). Their work belongs to the
// palette that provides them; the dock only takes the buttons into its row.
class DockActions : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual QAbstractButton* saveButton() const = 0;
    virtual QAbstractButton* copyButton() const = 0;
};
