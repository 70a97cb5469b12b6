#include "app/AutoUpdateManager.h"
#include "app/Logo.h"
#include "app/Tessarin.h"
#include "platform/LaunchAtLogin.h"
#include "platform/ProcessMemory.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    ProcessMemory::adoptLongRunningPolicy();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    QApplication::setApplicationVersion(Bundle::shortVersion());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Logo::icon());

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
