#include "capture/Capture.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

qint64 pixelLength(double scale, double points) {
    const float product = float(scale) * float(points);
    if (!std::isfinite(product) || product <= 0) return 0;
    if (product >= float(std::numeric_limits<qint64>::max())) return 0;
    return qint64(product);
}

ShareableContent fetchShareableContent(const QList<CaptureDisplay>& displays) {
    ShareableContent content;
    const QList<CaptureWindow> all = listWindows(displays);
    for (const CaptureWindow& w : all)
        if (w.isOnScreen) content.windows.append(w);
    content.displays = displays;
    if (!displays.isEmpty()) content.firstDisplay = displays.first();
    return content;
}

std::shared_ptr<CaptureResult>
captureDisplay(const CaptureDisplay& display,
               const std::function<void(StreamConfiguration&)>& configure) {
    const float s = float(display.scale);
    StreamConfiguration config;
    config.width = pixelLength(s, display.width());
    config.height = pixelLength(s, display.height());
    config.showsCursor = false;
    if (configure) configure(config);
    // Points times scale can round a pixel past the display on fractional scales; never read
    // beyond the display.
    const QRect native(
        display.nativeGeometry.topLeft(),
        QSize(int(std::min<qint64>(config.width, display.nativeGeometry.width())),
              int(std::min<qint64>(config.height, display.nativeGeometry.height()))));
    QString error;
    QImage image = grabScreenArea(native, config.showsCursor, &error);
    if (image.isNull()) throw CaptureError(error.toStdString());
    return std::make_shared<CaptureResult>(std::move(image), s);
}

std::shared_ptr<WindowCaptureResult>
captureWindowImage(const CaptureWindow& window, const CaptureDisplay& display,
                   const std::shared_ptr<CaptureResult>& backdrop) {
    const float s = float(display.scale);
    const QSize size(int(pixelLength(s, window.frame.width())),
                     int(pixelLength(s, window.frame.height())));
    if (size.isEmpty()) throw CaptureError("The window has no area");
    QString error;
    QImage image = grabWindowPixels(window.windowID, window.nativeFrame, &error);
    if (image.isNull() && backdrop && backdrop->image) {
        const QRect inBackdrop = QRect(display.toNative(window.frame).topLeft().toPoint() -
                                           display.nativeGeometry.topLeft(),
                                       size) &
                                 backdrop->image->rect();
        if (inBackdrop.isEmpty()) throw CaptureError("The window lies outside the display");
        image = backdrop->image->copy(inBackdrop);
    } else if (image.isNull()) {
        image = grabScreenArea(window.nativeFrame, false, &error);
    }
    if (image.isNull()) throw CaptureError(error.toStdString());
    return std::make_shared<WindowCaptureResult>(std::move(image), s, window);
}

Window::Window(const CaptureWindow& info)
    : frame(info.frame), applicationName(info.owner), applicationPID(info.pid),
      windowNumber(info.windowID), title(info.title), windowLayer(info.layer) {}

QString Window::text() const {
    return QStringLiteral("%1 - %2 - %3 %4 %5 %6\n")
        .arg(applicationName, title)
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

QList<Window> Window::onScreenWindows() {
    QList<Window> windows;
    if (!QGuiApplication::primaryScreen()) return windows;
    const QList<CaptureWindow> all = listWindows(currentDisplays());
    for (const CaptureWindow& w : all)
        if (w.isOnScreen && w.type != CaptureWindow::Type::desktop) windows.append(Window(w));
    return windows;
}
