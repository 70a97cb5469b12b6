/*
 * Wraps the platform's screen and window reads into capture results. fetchShareableContent keeps
 * the on-screen windows alongside the given displays. captureDisplay reads a display's native area
 * after an optional hook has adjusted its configuration. captureWindowImage tries the window's own
 * pixels first, then a crop of a backdrop, then a fresh screen read. Window turns list entries
 * into rows of text. A failed read throws CaptureError.
 */
#include "capture/Capture.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

ShareableContent fetchShareableContent(const QList<CaptureDisplay>& displays) {
    ShareableContent content;
    const QList<CaptureWindow> all = listWindows(displays);
    for (const CaptureWindow& w : all)
        if (w.isOnScreen) content.windows.append(w);
    content.displays = displays;
    // With no displays, firstDisplay stays empty.
    if (!displays.isEmpty()) content.firstDisplay = displays.first();
    return content;
}

std::shared_ptr<CaptureResult>
captureDisplay(const CaptureDisplay& display,
               const std::function<void(StreamConfiguration&)>& configure) {
    // The sizes are the server's: the display's points times a fractional scale factor are
    // not a whole number of pixels, and cutting them would lose the last row or column.
    StreamConfiguration config;
    config.width = display.nativeGeometry.width();
    config.height = display.nativeGeometry.height();
    config.showsCursor = false;
    // The hook may turn the cursor on or make the size smaller.
    if (configure) configure(config);
    // Never read beyond the display.
    const QRect native(
        display.nativeGeometry.topLeft(),
        QSize(int(std::clamp<qint64>(config.width, 0, display.nativeGeometry.width())),
              int(std::clamp<qint64>(config.height, 0, display.nativeGeometry.height()))));
    QString error;
    // Negative sizes clamp to 0 and oversized ones to the display, and the origin stays at the
    // display's top-left corner, so a smaller size reads from that corner.
    QImage image = grabScreenArea(native, config.showsCursor, &error);
    if (image.isNull()) throw CaptureError(error.toStdString());
    return std::make_shared<CaptureResult>(std::move(image), float(display.scale));
}

std::shared_ptr<WindowCaptureResult>
captureWindowImage(const CaptureWindow& window, const CaptureDisplay& display,
                   const std::shared_ptr<CaptureResult>& backdrop) {
    // The whole frame as the server has it, in its own pixels.
    if (window.nativeFrame.isEmpty()) throw CaptureError("The window has no area");
    QString error;
    QImage image = grabWindowPixels(window.windowID, window.nativeFrame, &error);
    // The backdrop is used only when the window's own read gave nothing. Its pixels begin at the
    // display's top-left corner, so the frame is shifted by that corner: a display at (1920, 0)
    // and a frame at (2000, 100, 300, 200) give (80, 100, 300, 200), which is then cut to the
    // backdrop.
    if (image.isNull() && backdrop && backdrop->image) {
        const QRect inBackdrop = window.nativeFrame.translated(-display.nativeGeometry.topLeft()) &
                                 backdrop->image->rect();
        if (inBackdrop.isEmpty()) throw CaptureError("The window lies outside the display");
        image = backdrop->image->copy(inBackdrop);
    } else if (image.isNull()) {
        // With no backdrop, the screen is read now, without the cursor.
        image = grabScreenArea(window.nativeFrame, false, &error);
    }
    // The message is that of the last read that failed.
    if (image.isNull()) throw CaptureError(error.toStdString());
    return std::make_shared<WindowCaptureResult>(std::move(image), float(display.scale), window);
}

Window::Window(const CaptureWindow& info)
    : frame(info.frame), applicationName(info.owner), applicationPID(info.pid),
      windowNumber(info.windowID), title(info.title), windowLayer(info.layer) {}

QString Window::text() const {
    // The two strings fill the first two places, then the frame's numbers fill the rest in order.
    return QStringLiteral("%1 - %2 - %3 %4 %5 %6\n")
        .arg(applicationName, title)
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

QList<Window> Window::onScreenWindows() {
    QList<Window> windows;
    // Without a primary screen, the platform is not asked at all.
    if (!QGuiApplication::primaryScreen()) return windows;
    const QList<CaptureWindow> all = listWindows(currentDisplays());
    for (const CaptureWindow& w : all)
        if (w.isOnScreen && w.type != CaptureWindow::Type::desktop) windows.append(Window(w));
    return windows;
}
