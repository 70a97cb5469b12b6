/*
 * Shows a modal message box with one accept button, or passes both texts to a handler installed
 * with setAlertHandler instead.
 */
#include "app/Alert.h"

#include <QMessageBox>

namespace {
AlertHandler& alertHandler()
{
    // A function-local static, built on first use and empty until set.
    static AlertHandler handler;
    return handler;
}
} // namespace

void setAlertHandler(AlertHandler handler)
{
    alertHandler() = std::move(handler);
}

void showAlert(const QString& message, const QString& informativeText)
{
    if (alertHandler()) {
        alertHandler()(message, informativeText);
        return;
    }
    QMessageBox box;
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral("Tessarin"));
    box.setText(message);
    box.setInformativeText(informativeText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}
