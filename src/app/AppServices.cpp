#include "app/AppServices.h"

#include "app/AppContext.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>

namespace {
void modalAlert(const QString& message, const QString& informativeText) {
    QMessageBox box;
    box.setText(message);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
} // namespace

AppServices AppServices::forContext(AppContext* context) {
    QPointer<AppContext> guard(context);
    AppServices services;
    services.checkForUpdates = [guard](AutoUpdateManager::UpdatesHandler onNew,
                                       AutoUpdateManager::UpdatesHandler onLatest,
                                       std::function<void()> onError) {
        if (!guard) {
            onError();
            return;
        }
        guard->autoUpdateManager()->checkForUpdates(std::move(onNew), std::move(onLatest),
                                                    std::move(onError));
    };
    services.alert = modalAlert;
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return services;
}

QUrl AppLinks::downloadPage() {
    return QUrl(QStringLiteral(TESSARIN_DOWNLOAD_URL));
}

QUrl AppLinks::socialPage() {
    return QUrl(QStringLiteral("https://x.com/tessarinapp"));
}

QUrl AppLinks::whatsNewDetails() {
    return QUrl(QStringLiteral("https://tessarin.app/releases"));
}
