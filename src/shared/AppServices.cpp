/*
 * Decodes the update endpoint's JSON reply and returns the compiled-in version and fixed browser
 * addresses, all built fresh on each call.
 */
#include "shared/AppServices.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<Updates> Updates::decode(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A parse error or a top-level array gives nullopt; members other than version are never read.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue version = doc.object().value(QStringLiteral("version"));
    // A missing or numeric version, such as {"version": 2}, also gives nullopt rather than an
    // empty string.
    if (!version.isString())
        return std::nullopt;
    return Updates{version.toString()};
}

QString Bundle::shortVersion()
{
    return QStringLiteral(TESSARIN_VERSION);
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
