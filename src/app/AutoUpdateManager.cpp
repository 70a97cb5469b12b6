#include "app/AutoUpdateManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

std::optional<Updates> Updates::decode(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue version = doc.object().value(QStringLiteral("version"));
    if (!version.isString())
        return std::nullopt;
    return Updates{version.toString()};
}

QString Bundle::shortVersion()
{
    return QStringLiteral(TESSARIN_VERSION);
}

QUrl AutoUpdateManager::defaultEndpoint()
{
    return QUrl(QStringLiteral(TESSARIN_UPDATE_URL));
}

AutoUpdateManager::AutoUpdateManager(QObject* parent) : AutoUpdateManager(defaultEndpoint(), parent) {}

AutoUpdateManager::AutoUpdateManager(const QUrl& endpoint, QObject* parent)
    : QObject(parent), m_endpoint(endpoint), m_timer(new QTimer(this)),
      m_network(new QNetworkAccessManager(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(false);
    // No persistent cache is installed on m_network, and each request asks the network
    // directly, so a reply is never served from an earlier one.
}

void AutoUpdateManager::start()
{
    if (m_cancelled)
        return;
    connect(m_timer, &QTimer::timeout, this, &AutoUpdateManager::runCheck, Qt::UniqueConnection);
    // First tick after one second, then every six hours.
    m_timer->setInterval(firstDelayMs);
    m_timer->start();
}

void AutoUpdateManager::runCheck()
{
    if (m_timer->interval() != intervalMs)
        m_timer->setInterval(intervalMs);
    checkForUpdates([this](const Updates&) { foundUpdate(); },
                    [this](const Updates&) { setHasAvailableUpdate(false); },
                    [this] { setHasAvailableUpdate(false); });
}

void AutoUpdateManager::foundUpdate()
{
    setHasAvailableUpdate(true);
    m_cancelled = true;
    m_timer->stop();
}

void AutoUpdateManager::setHasAvailableUpdate(bool value)
{
    if (m_hasAvailableUpdate == value)
        return;
    m_hasAvailableUpdate = value;
    Q_EMIT hasAvailableUpdateChanged();
}

void AutoUpdateManager::checkForUpdates(UpdatesHandler onNew, UpdatesHandler onLatest,
                                        std::function<void()> onError)
{
    QNetworkRequest request(m_endpoint);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this,
            [reply, onNew = std::move(onNew), onLatest = std::move(onLatest),
             onError = std::move(onError)] {
                reply->deleteLater();
                // The status code is not checked: any body that decodes counts.
                const QByteArray body = reply->readAll();
                const auto updates = Updates::decode(body);
                if (!updates) {
                    onError();
                    return;
                }
                if (updates->version == Bundle::shortVersion())
                    onLatest(*updates);
                else
                    onNew(*updates);
            });
}
