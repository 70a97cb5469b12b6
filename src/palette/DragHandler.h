#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class ImagePaletteContext;
class MyPanel;

// The grip in the middle of the palette toolbar, the one place a palette window is dragged
// from. While the pointer is over it the window becomes movable by its background (unless
// pinned, when it always is); a press on the grip then moves the window.
class DragHandler : public QWidget {
    Q_OBJECT
public:
    explicit DragHandler(ImagePaletteContext* ctx, QWidget* parent = nullptr);

    bool isNotHovering() const { return m_isNotHovering; }
    bool isNotDragging() const { return m_isNotDragging; }

    // The grip's geometry for the current flags: spacing, padding and scale.
    struct Look {
        double spacing = 5;
        double padding = 5;
        double scale = 1.0;
        double opacity = 0.2;
    };
    static Look lookFor(bool isNotHovering, bool isNotDragging);
    Look currentLook() const { return m_look; }

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void hover(bool entered);
    void setFlags(bool isNotHovering, bool isNotDragging);
    MyPanel* paletteWindow() const;

    QPointer<ImagePaletteContext> m_ctx;
    bool m_isNotHovering = true;
    bool m_isNotDragging = true;
    Look m_look;
    bool m_moving = false;
    QPoint m_grabOffset;
};
