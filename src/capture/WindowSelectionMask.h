#pragma once

#include "capture/Capture.h"
#include "capture/CaptureMask.h"

#include <optional>

// The window mask: highlights the window under the pointer; a double click or Return
// captures the window then under the pointer, Esc cancels. Without a compositor the mask
// cannot be see-through, so it shows the picture of the display taken before it appeared.
class WindowSelectionMask : public CaptureMask {
    Q_OBJECT
public:
    WindowSelectionMask(CaptureHost* host, SelectionContext* context, QWidget* parent = nullptr);

    // The frontmost selectable window under the pointer.
    std::optional<CaptureWindow> windowUnderMouse() const;
    void updateHover();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintMask(QPainter& painter) override;
    // Captures the window under the pointer, off the GUI thread, and hands it on.
    void confirmed() override;

    // The highlighted window's frame in the mask window's X pixels; empty when none is, or
    // when the display's pixels are not known.
    QRect m_highlightPixels;
};

// The windows of `windows` with the id of `window`, in list order.
QList<CaptureWindow> matchingWindows(const QList<CaptureWindow>& windows,
                                     const CaptureWindow& window);
