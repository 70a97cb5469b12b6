#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

class Device;
class ImagePaletteContext;

// Keeps a row connected to whatever frame the palette shows now: the device picker replaces
// the frame object, and the row must follow the new one.
class DeviceFollower : public QObject {
    Q_OBJECT
public:
    // connectTo is called with each current device; the connections it returns are dropped
    // when the device changes.
    DeviceFollower(ImagePaletteContext* ctx, QObject* receiver,
                   std::function<QList<QMetaObject::Connection>(Device*)> connectTo);

private:
    void follow();

    QPointer<ImagePaletteContext> m_ctx;
    std::function<QList<QMetaObject::Connection>(Device*)> m_connectTo;
    QList<QMetaObject::Connection> m_connections;
};
