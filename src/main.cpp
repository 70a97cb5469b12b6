#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/StartRefusal.h"
#include "app/Tessarin.h"
#include "platform/DisplayVisual.h"
#include "platform/LaunchAtLogin.h"
#include "platform/ProcessMemory.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "platform/X11Connection.h"
#include "shared/Logo.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {
// A settings file that is not a file would hang the first read of it, with no tray icon and a
// relaunch answered by nobody: refuse it, as a store that cannot be used is.
void refuseUnreadableSettings() {
    if (const QString problem = UserDefaults::standardFilesProblem(); !problem.isEmpty())
        refuseStart(QStringLiteral("Could not read the settings"),
                    QStringLiteral("Tessarin could not read its settings"), problem);
}

// Without a display nothing can run, but a file that would refuse the start is still told on
// stderr: that is what the user looks into first.
int startWithoutDisplay(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessarin"));
    refuseUnreadableSettings();
    makeSharedModelContainer();
    std::fputs("Tessarin: could not connect to a display\n", stderr);
    return EXIT_FAILURE;
}
} // namespace

int main(int argc, char* argv[]) {
    ProcessMemory::adoptLongRunningPolicy();
    if (!windowSystemReachable(argc, argv)) return startWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    // Before anything is painted: the app's windows on such a display would show noise or
    // black, and some of the painting there crashes.
    if (const QString problem = applicationDisplayProblem(); !problem.isEmpty())
        refuseStartWithoutWindows(QStringLiteral("Tessarin cannot run on this display"), problem);
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    QApplication::setApplicationVersion(Bundle::shortVersion());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Logo::icon());

    refuseUnreadableSettings();
    // A logout (SIGTERM) or Ctrl-C ends the app as Quit does, after the files being written.
    TerminationSignals::install(&app);

    // Launched again while running: the running one opens its settings, this one ends.
    SingleInstance instance;
    switch (instance.start()) {
    case SingleInstance::Role::Secondary:
        return 0;
    case SingleInstance::Role::Failed:
        std::puts("Tessarin: could not set up the single-instance channel");
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    LaunchAtLogin::refresh();
    Tessarin tessarin;
    QObject::connect(&instance, &SingleInstance::openSettingsRequested, &tessarin,
                     &Tessarin::reopen);
    return app.exec();
}
