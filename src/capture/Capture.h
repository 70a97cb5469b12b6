#pragma once

#include "platform/ScreenCapture.h"
#include "platform/WindowList.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A captured picture. Shared by reference: the area mask crops into the very object the
// preparation stored, and the palette opener reads it.
class CaptureResult {
public:
    CaptureResult(std::optional<QImage> image, float scaleFactor)
        : image(std::move(image)), scaleFactor(scaleFactor) {}
    virtual ~CaptureResult() = default;

    std::optional<QImage> image;
    float scaleFactor = 1; // pixels per point
};

class WindowCaptureResult : public CaptureResult {
public:
    WindowCaptureResult(std::optional<QImage> image, float scaleFactor, CaptureWindow window)
        : CaptureResult(std::move(image), scaleFactor), window(std::move(window)) {}

    CaptureWindow window;
};

class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a display capture may be told before it runs. The size begins as the display's own in
// X pixels; a smaller one reads from its top-left corner.
struct StreamConfiguration {
    qint64 width = 0;  // pixels
    qint64 height = 0; // pixels
    bool showsCursor = false;
};

struct ShareableContent {
    QList<CaptureWindow> windows; // on screen only, front to back
    QList<CaptureDisplay> displays;
    std::optional<CaptureDisplay> firstDisplay;
};

// The on-screen windows and the given displays (read on the GUI thread with
// currentDisplays()). Never fails: without a window manager the window list is empty.
ShareableContent fetchShareableContent(const QList<CaptureDisplay>& displays);

// One still image of the whole display at its native resolution, sRGB, the cursor left out
// unless `configure` turns it on. Throws CaptureError. Any thread.
std::shared_ptr<CaptureResult>
captureDisplay(const CaptureDisplay& display,
               const std::function<void(StreamConfiguration&)>& configure = {});

// One window's picture, never with the cursor: its own pixels when a compositing manager
// keeps them; otherwise the part of the screen it covers, cut from `backdrop` (a capture of
// `display` taken before a mask covered the screen) when given, else read now. Throws
// CaptureError. Any thread.
std::shared_ptr<WindowCaptureResult>
captureWindowImage(const CaptureWindow& window, const CaptureDisplay& display,
                   const std::shared_ptr<CaptureResult>& backdrop = {});

// One entry of the window list, front to back.
class Window {
public:
    explicit Window(const CaptureWindow& info);

    QRectF frame; // points, global, top-left origin
    QString applicationName;
    qint64 applicationPID = 0;
    qint64 windowNumber = 0;
    QString title;
    qint64 windowLayer = 0;

    // "owner - title - x y w h" and a newline.
    QString text() const;

    // The on-screen windows without desktop elements, front to back; empty when Qt has no
    // primary screen. GUI thread only.
    static QList<Window> onScreenWindows();
};
