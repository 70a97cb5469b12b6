#include "app/AutoUpdateManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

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

void AutoUpdateManager::setTransferTimeout(int ms)
{
    m_transferTimeoutMs = ms;
}

void AutoUpdateManager::checkForUpdates(UpdatesHandler onNew, UpdatesHandler onLatest,
                                        std::function<void()> onError)
{
    QNetworkRequest request(m_endpoint);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // The reply is untrusted: it is read as it arrives and never past the bound, whatever
    // its headers promise, and Qt may not buffer more than that on its behalf either.
    reply->setReadBufferSize(maxReplyBytes + 1);
    struct Progress {
        QByteArray body;
        bool refused = false; // too long, or still running at the deadline
    };
    auto progress = std::make_shared<Progress>();
    const auto take = [reply, progress] {
        if (progress->refused)
            return;
        progress->body += reply->read(maxReplyBytes + 1 - progress->body.size());
        if (progress->body.size() > maxReplyBytes) {
            progress->refused = true;
            progress->body.clear();
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    // The transfer timeout above only notices silence; a reply that trickles forever ends
    // here.
    QTimer::singleShot(m_transferTimeoutMs, reply, [reply, progress] {
        progress->refused = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [reply, progress, take, onNew = std::move(onNew), onLatest = std::move(onLatest),
             onError = std::move(onError)] {
                reply->deleteLater();
                take();
                // The status code is not checked: any body that decodes counts. A transfer
                // that broke off (timeout, reset, protocol fault) is a failure, though, even
                // when the part that came looks like a reply.
                const QNetworkReply::NetworkError error = reply->error();
                const bool httpStatus =
                    (error >= QNetworkReply::ContentAccessDenied &&
                     error <= QNetworkReply::UnknownContentError) ||
                    (error >= QNetworkReply::InternalServerError &&
                     error <= QNetworkReply::UnknownServerError);
                const auto updates = progress->refused || (error != QNetworkReply::NoError && !httpStatus)
                                         ? std::nullopt
                                         : Updates::decode(progress->body);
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
