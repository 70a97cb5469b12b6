#pragma once

#include <QString>

// A start that cannot go on because a file of ours cannot be used. The reason goes to stderr
// as one line ("<line prefix>: <reason>") and, where there is a screen to show it on, into an
// alert that names the file (`message`, then the reason); once the user dismisses it the
// process ends with status 1. Started from the menu or at login, nobody reads stderr.
// Nothing is written to any file on the way out.
[[noreturn]] void refuseStart(const QString& linePrefix, const QString& message,
                              const QString& reason);

// A start that cannot go on because the display cannot show the app: nothing is put on the
// screen (a window there would be painted wrong, if at all), only the line on stderr
// ("<line prefix>: <reason>"); the process ends with status 1.
[[noreturn]] void refuseStartWithoutWindows(const QString& linePrefix, const QString& reason);
