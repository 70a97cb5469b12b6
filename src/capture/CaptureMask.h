#pragma once

#include "capture/CaptureHost.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPainter;
class SelectionContext;

// What the area and the window mask share. A mask takes ownership of the capture's context;
// a double click or Return confirms, Esc cancels. Either ends the capture once only: the mask
// panel closes and the host leaves its selecting state before anything else happens.
class CaptureMask : public QWidget {
    Q_OBJECT
public:
    void confirm();
    void cancel();

protected:
    // Every pixel of the mask is its own: `ground` is what it lays down first (opaque over a
    // frozen picture, clear where the display shows through).
    CaptureMask(CaptureHost* host, SelectionContext* context, QColor ground, QWidget* parent);

    // Draws the mask over its ground; only while the context is there.
    virtual void paintMask(QPainter& painter) = 0;
    // The mask's own part of a confirm, once the capture has ended; the context is there.
    virtual void confirmed() = 0;

    CaptureHost* host() const { return m_host.get(); }
    SelectionContext* context() const { return m_context; }

    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // False when the capture had ended already.
    bool endCapture();

    CaptureHostPointer m_host;
    QPointer<SelectionContext> m_context;
    QColor m_ground;
    bool m_done = false;
};
