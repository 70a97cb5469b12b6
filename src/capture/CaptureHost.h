#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class SelectionContext;

// What a capture needs from the application that runs it. The preparation reads the settings
// and skips the mask windows through it; the masks end the selecting state, close their panel
// and hand a finished capture on through it. capture/ knows the application only by this.
class CaptureHost {
public:
    virtual ~CaptureHost() = default;

    // The object a capture's context belongs to between its mask and its palette, and the
    // receiver of work that finishes after the mask has gone. The host lives as long as it.
    virtual QObject* captureOwner() = 0;
    // Whether a display capture shows the pointer.
    virtual bool capturesCursor() const = 0;
    // The X ids of the open mask windows, which a window capture never offers.
    virtual QSet<quint32> maskWindowIDs() const = 0;
    virtual void setIsSelecting(bool value) = 0;
    // Closes the open mask panel, if there is one.
    virtual void closeMask() = 0;
    // Hands a finished capture to the palette opener on the GUI thread's next turn, then lets
    // the context go.
    virtual void deliverCapture(SelectionContext* context) = 0;
};

// A host that reads as null once its owner object is gone.
class CaptureHostPointer {
public:
    CaptureHostPointer(CaptureHost* host = nullptr)
        : m_host(host), m_owner(host ? host->captureOwner() : nullptr) {}

    CaptureHost* get() const { return m_owner ? m_host : nullptr; }
    CaptureHost* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    CaptureHost* m_host = nullptr;
    QPointer<QObject> m_owner;
};
