/*
 * Builds the working set of services for a context and supplies the app's fixed web addresses. The
 * update check holds the context through a QPointer, so a check made after the context is gone
 * reports an error instead of touching it. Alerts go to showAlert and links to the default
 * browser.
 */
#include "app/AppServices.h"

#include "app/AppContext.h"
#include "shared/Alert.h"

#include <QDesktopServices>
#include <QPointer>

AppServices AppServices::forContext(AppContext* context) {
    QPointer<AppContext> guard(context);
    AppServices services;
    services.checkForUpdates = [guard](AutoUpdateManager::UpdatesHandler onNew,
                                       AutoUpdateManager::UpdatesHandler onLatest,
                                       std::function<void()> onError) {
        // The context is gone: onError runs at once, during the call, rather than later.
        if (!guard) {
            onError();
            return;
        }
        guard->autoUpdateManager()->checkForUpdates(std::move(onNew), std::move(onLatest),
                                                    std::move(onError));
    };
    services.alert = showAlert;
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return services;
}

QUrl AppLinks::downloadPage() {
    // The address comes from the TESSARIN_DOWNLOAD_URL macro, so it is fixed when the program is
    // built.
    return QUrl(QStringLiteral(TESSARIN_DOWNLOAD_URL));
}

QUrl AppLinks::socialPage() {
    return QUrl(QStringLiteral("https://x.com/tessarinapp"));
}

QUrl AppLinks::whatsNewDetails() {
    return QUrl(QStringLiteral("https://tessarin.app/releases"));
}
