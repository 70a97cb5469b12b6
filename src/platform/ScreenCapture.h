#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

class QScreen;

// One display as the capture layer sees it. `frame` is in points (Qt's device-independent
// pixels) in global coordinates with the origin at the top left of the virtual screen;
// `nativeGeometry` is the same area in X pixels.
struct CaptureDisplay {
    quint32 displayID = 0;
    QRectF frame;
    QRect nativeGeometry;
    double scale = 1;

    double width() const { return frame.width(); }
    double height() const { return frame.height(); }
    QRectF toPoints(const QRectF& native) const;
    QRectF toNative(const QRectF& points) const;

    friend bool operator==(const CaptureDisplay&, const CaptureDisplay&) = default;
};

// The displays in Qt's screen order, the primary one first. GUI thread only.
QList<CaptureDisplay> currentDisplays();

// The first screen whose geometry holds the pointer, or nullptr. GUI thread only.
QScreen* screenUnderMouse();

// A stable number for a screen, shared with CaptureDisplay::displayID; none for nullptr or a
// screen Qt no longer lists. GUI thread only.
std::optional<quint32> displayID(QScreen* screen);

// Reads `native` (X pixels, root coordinates) from the screen as it is now, in sRGB.
// Parts outside the root window are left transparent. With `withCursor` the pointer's
// current image (XFixes) is drawn over it. Any thread. A null image and `error` set on
// failure.
QImage grabScreenArea(const QRect& native, bool withCursor, QString* error);

// The part `nativeFrame` (X pixels, root coordinates) of a top-level window and its
// window-manager frame, from the window's own pixels as a compositing
// manager keeps them (Composite). Null with `error` set when no compositor runs or the
// window is gone. Any thread.
QImage grabWindowPixels(quint32 windowID, const QRect& nativeFrame, QString* error);

// Whether a compositing manager runs, so windows keep their own pixels and translucent
// windows show what lies below them. Any thread.
bool compositorRunning();
