#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <mutex>

struct xcb_connection_t;
struct xcb_screen_t;

// The capture layer's own X connection, separate from Qt's so captures and window-list reads
// can run on worker threads without touching the GUI thread's connection. Opened on first
// use and kept for the life of the process. All calls hold one lock: a capture is short and
// callers never nest them.
class X11Connection {
public:
    // The shared connection, or nullptr when no X server can be reached.
    static X11Connection* instance();

    xcb_connection_t* connection() const { return m_connection; }
    xcb_screen_t* screen() const { return m_screen; }
    uint32_t root() const;
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

    uint32_t atom(const char* name);

    // Property readers; empty results when the property is missing or of another format.
    QList<uint32_t> cardinals(uint32_t window, const char* property, uint32_t type);
    QByteArray bytes(uint32_t window, const char* property, uint32_t type);

    bool hasShm() const { return m_hasShm; }
    bool hasXFixes() const { return m_hasXFixes; }
    bool hasComposite() const { return m_hasComposite; }
    // RandR 1.5 lists monitors; RandR 1.2 lists outputs and the CRTCs that show them, and
    // from 1.3 on without making the server probe its outputs (GetScreenResourcesCurrent).
    bool hasRandrMonitors() const { return m_randrMinor >= 5; }
    bool hasRandrOutputs() const { return m_randrMinor >= 2; }
    bool hasRandrCurrentResources() const { return m_randrMinor >= 3; }
    bool hasXinerama() const { return m_hasXinerama; }
    // A compositing manager owns _NET_WM_CM_S<n>: windows are then redirected off-screen
    // and keep their own pixels even where others cover them.
    bool compositorRunning();

private:
    X11Connection() = default;
    bool open();

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    bool m_hasShm = false;
    bool m_hasXFixes = false;
    bool m_hasComposite = false;
    int m_randrMinor = -1; // RandR 1.x; -1 without RandR
    bool m_hasXinerama = false;
    std::mutex m_mutex;
    std::mutex m_atomMutex;
    QList<QPair<QByteArray, uint32_t>> m_atoms;
};

// Whether the interface can come up at all, as far as that can be told before Qt tries (Qt
// ends the process when no platform starts): false only when Qt would use X11 alone, by
// QT_QPA_PLATFORM, a -platform argument or its default outside a Wayland session, and no X
// server answers on the display it would use (-display or DISPLAY).
bool windowSystemReachable(int argc, char** argv);
