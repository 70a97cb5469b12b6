#pragma once

#include "app/AutoUpdateManager.h"

#include <QString>
#include <QUrl>
#include <functional>

class AppContext;

// What the menu, the guide and the settings pages need from the outside world, gathered so
// a test can replace the network, the modal alert and the browser.
struct AppServices {
    using UpdateChecker = std::function<void(AutoUpdateManager::UpdatesHandler onNew,
                                             AutoUpdateManager::UpdatesHandler onLatest,
                                             std::function<void()> onError)>;
    using Alert = std::function<void(const QString& message, const QString& informativeText)>;
    using UrlOpener = std::function<void(const QUrl& url)>;

    UpdateChecker checkForUpdates;
    Alert alert;
    UrlOpener openUrl;

    // The real ones: the context's update check, the modal alert and the default browser.
    static AppServices forContext(AppContext* context);
};

// Constant addresses of the pages the app opens in the browser.
namespace AppLinks {
QUrl downloadPage();
QUrl socialPage();
QUrl whatsNewDetails();
} // namespace AppLinks
