#pragma once

#include <QString>
#include <functional>

// A modal alert with a message, an informative text (no second line when empty) and one
// "OK" button. Returns when the user dismisses it. Main thread only.
void showAlert(const QString& message, const QString& informativeText);

// Tests replace the modal dialog with a recorder; pass an empty function to restore it.
using AlertHandler = std::function<void(const QString& message, const QString& informativeText)>;
void setAlertHandler(AlertHandler handler);
