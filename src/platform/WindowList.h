#pragma once

#include "platform/ScreenCapture.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

// One top-level window of the window manager's client list.
struct CaptureWindow {
    enum class Type { normal, desktop, dock, notification };

    quint32 windowID = 0; // the client window's X id
    QRectF frame;         // points, global, top-left origin, with the manager's frame
    QRect nativeFrame;    // the same in X pixels
    QString title;        // _NET_WM_NAME, else WM_NAME; empty when absent
    QString owner;        // the class part of WM_CLASS
    qint64 pid = 0;       // _NET_WM_PID, 0 when absent
    int layer = 0;        // -1 kept below, 0 normal, 1 kept above, 2 dock or notification
    Type type = Type::normal;
    // Mapped, not hidden (minimised or shaded) and on the current desktop.
    bool isOnScreen = false;

    friend bool operator==(const CaptureWindow& a, const CaptureWindow& b) {
        return a.windowID == b.windowID;
    }
};

// The managed windows front to back (_NET_CLIENT_LIST_STACKING reversed), frames mapped to
// points through `displays`. Windows of this process are listed like any other (a palette in
// front is what the user sees there). Empty when no window manager publishes a client list.
// Any thread.
QList<CaptureWindow> listWindows(const QList<CaptureDisplay>& displays);

// Only the client ids of the window manager's stacking list, front to back: one property
// read, cheap enough for every pointer move. Any thread.
QList<quint32> stackingOrder();
