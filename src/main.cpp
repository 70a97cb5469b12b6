#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/Config.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessarin"));
    QApplication::setApplicationVersion(Bundle::shortVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    AppContext context;
    context.setConfig(fetchOrCreateConfig(context.sharedModelContainer()));
    context.setImageConfig(fetchOrCreateImageConfig(context.sharedModelContainer()));
    context.autoUpdateManager()->start();
    return app.exec();
}
