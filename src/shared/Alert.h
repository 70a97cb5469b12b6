#pragma once

#include <QString>
#include <functional>

class QObject;

// A modal alert with a message, an informative text (no second line when empty) and one
// "OK" button, which Return and Esc press too. It stays above every window of ours, centred
// on the active window (the one it concerns) or else on the screen under the pointer, and is
// wide enough that no word of its texts is broken. Returns when the user dismisses it, or
// unanswered when the process begins to end meanwhile (a termination signal rejects it). Main
// thread only.
//
// Once the process has begun to end (Shutdown) nothing opens: the two texts go to stderr on one
// line, "Tessarin: <message>: <informative text>", and the call returns at once.
void showAlert(const QString& message, const QString& informativeText);

// The alert once the event being handled is done (on context's thread, unless context is gone
// by then): for a failure found where a modal loop must not run yet. Once the process has begun
// to end, at once (to stderr), since nothing posted would run.
void showAlertSoon(QObject* context, const QString& message, const QString& informativeText);

// Tests replace the modal dialog with a recorder; pass an empty function to restore it.
using AlertHandler = std::function<void(const QString& message, const QString& informativeText)>;
void setAlertHandler(AlertHandler handler);
