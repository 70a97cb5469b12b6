/*
 * Assembles the services a context offers: an update check, the modal alert, the default browser
 * and a factory for the About page. The update check reaches the context through a QPointer.
 */
#include "app/ContextServices.h"

#include "app/About.h"
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "shared/Alert.h"

#include <QDesktopServices>
#include <QPointer>

AppServices contextServices(AppContext* context) {
    QPointer<AppContext> guard(context);
    AppServices services;
    services.checkForUpdates = [guard](UpdatesHandler onNew, UpdatesHandler onLatest,
                                       std::function<void()> onError) {
        // Once the context is destroyed, onError runs at once and no request is sent.
        if (!guard) {
            onError();
            return;
        }
        guard->autoUpdateManager()->checkForUpdates(std::move(onNew), std::move(onLatest),
                                                    std::move(onError));
    };
    services.alert = showAlert;
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Each call makes a new About widget, owned by the given parent.
    services.aboutPage = [](QWidget* parent) -> QWidget* { return new About(parent); };
    return services;
}
