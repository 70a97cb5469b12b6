#pragma once

#include <QString>
#include <functional>

// A modal alert with a message, an informative text (no second line when empty) and one
// "OK" button, which Return and Esc press too. It stays above every window of ours, centred
// on the active window (the one it concerns) or else on the screen under the pointer, and is
// wide enough that no word of its texts is broken. Returns when the user dismisses it. Main
// thread only.
void showAlert(const QString& message, const QString& informativeText);

// Tests replace the modal dialog with a recorder; pass an empty function to restore it.
using AlertHandler = std::function<void(const QString& message, const QString& informativeText)>;
void setAlertHandler(AlertHandler handler);
