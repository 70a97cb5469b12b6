/*
 * Ties a receiver's connections to the palette's current device: on each deviceChanged it drops
 * the connections made for the previous device and asks connectTo for fresh ones, living as long
 * as the receiver that parents it.
 */
#include "canvas/DeviceFollower.h"

#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"

DeviceFollower::DeviceFollower(ImagePaletteContext* ctx, QObject* receiver,
                               std::function<QList<QMetaObject::Connection>(Device*)> connectTo)
    : QObject(receiver), m_ctx(ctx), m_connectTo(std::move(connectTo)) {
    if (!ctx) return;
    connect(ctx->canvasManager(), &CanvasManager::deviceChanged, this, &DeviceFollower::follow);
    follow();
}

void DeviceFollower::follow() {
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_ctx && m_ctx->device()) m_connections = m_connectTo(m_ctx->device());
}
