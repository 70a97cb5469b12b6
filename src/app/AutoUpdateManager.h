#pragma once

#include "shared/AppServices.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTimer;

// Asks the update endpoint for the offered version: 1 s after start, then every six hours,
// until a different version has been seen once.
class AutoUpdateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAvailableUpdate READ hasAvailableUpdate NOTIFY hasAvailableUpdateChanged)
public:
    static constexpr int firstDelayMs = 1000;
    static constexpr int intervalMs = 21600 * 1000;
    // A version reply is a few dozen bytes; anything past this is not one.
    static constexpr qint64 maxReplyBytes = 64 * 1024;
    static constexpr int defaultTransferTimeoutMs = 30000;

    explicit AutoUpdateManager(QObject* parent = nullptr);
    AutoUpdateManager(const QUrl& endpoint, QObject* parent = nullptr);

    static QUrl defaultEndpoint();
    QUrl endpoint() const { return m_endpoint; }

    bool hasAvailableUpdate() const { return m_hasAvailableUpdate; }
    QTimer* timer() const { return m_timer; }

    // How long one check may take in all before it counts as failed.
    void setTransferTimeout(int ms);

    // Schedules the periodic check.
    void start();

    using UpdatesHandler = ::UpdatesHandler;
    // One GET to the endpoint, never served from a cache. Exactly one reaction runs later on
    // this object's thread: onNew when the versions differ, onLatest when equal, onError on
    // any transport or decoding failure, a body longer than maxReplyBytes, or a check that has
    // not finished within the transfer timeout.
    void checkForUpdates(UpdatesHandler onNew, UpdatesHandler onLatest, std::function<void()> onError);

Q_SIGNALS:
    void hasAvailableUpdateChanged();

private:
    void runCheck();
    void foundUpdate();
    void setHasAvailableUpdate(bool value);

    QUrl m_endpoint;
    QTimer* m_timer;
    QNetworkAccessManager* m_network;
    bool m_hasAvailableUpdate = false;
    bool m_cancelled = false;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
};
