#include "app/AutoUpdateManager.h"
#include "app/Tessarin.h"
#include "platform/LaunchAtLogin.h"
#include "platform/ProcessMemory.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "shared/Logo.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    ProcessMemory::adoptLongRunningPolicy();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    QApplication::setApplicationVersion(Bundle::shortVersion());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Logo::icon());

    // A settings file that is not a file would hang the first read of it, with no tray icon
    // and a relaunch answered by nobody: refuse it, as a store that cannot be used is.
    if (const QString problem = UserDefaults::standardFilesProblem(); !problem.isEmpty()) {
        const QByteArray message = "Could not read the settings: " + problem.toLocal8Bit() + '\n';
        std::fputs(message.constData(), stderr);
        return EXIT_FAILURE;
    }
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
