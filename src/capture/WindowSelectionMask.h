#pragma once

#include "capture/Capture.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AppContext;
class SelectionContext;

// The window mask: highlights the window under the pointer; a double click or Return
// captures the window then under the pointer, Esc cancels. Without a compositor the mask
// cannot be see-through, so it shows the picture of the display taken before it appeared.
// It takes ownership of the selection context.
class WindowSelectionMask : public QWidget {
    Q_OBJECT
public:
    WindowSelectionMask(AppContext* appCtx, SelectionContext* context, QWidget* parent = nullptr);

    // The frontmost selectable window under the pointer.
    std::optional<CaptureWindow> windowUnderMouse() const;
    void updateHover();
    void confirm();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<AppContext> m_appCtx;
    QPointer<SelectionContext> m_context;
    bool m_done = false;
};

// The windows of `windows` with the id of `window`, in list order.
QList<CaptureWindow> matchingWindows(const QList<CaptureWindow>& windows,
                                     const CaptureWindow& window);
