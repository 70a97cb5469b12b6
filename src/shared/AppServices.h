#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// The decoded reply of the update endpoint: {"version": "<string>"}; other members ignored.
struct Updates {
    QString version;
    static std::optional<Updates> decode(const QByteArray& body);
};

using UpdatesHandler = std::function<void(const Updates&)>;

namespace Bundle {
// The application's short version string, compiled in from the build.
QString shortVersion();
} // namespace Bundle

// What the menu, the guide and the settings pages need from the outside world, gathered so
// a test can replace the network, the modal alert and the browser. The application fills it
// (the update check, the About page); the pages below it only call what they are given.
struct AppServices {
    using UpdateChecker = std::function<void(UpdatesHandler onNew, UpdatesHandler onLatest,
                                             std::function<void()> onError)>;
    using Alert = std::function<void(const QString& message, const QString& informativeText)>;
    using UrlOpener = std::function<void(const QUrl& url)>;
    using PageMaker = std::function<QWidget*(QWidget* parent)>;

    UpdateChecker checkForUpdates;
    Alert alert;
    UrlOpener openUrl;
    // The settings window's About page.
    PageMaker aboutPage;
};

// Constant addresses of the pages the app opens in the browser.
namespace AppLinks {
QUrl downloadPage();
QUrl socialPage();
QUrl whatsNewDetails();
} // namespace AppLinks
