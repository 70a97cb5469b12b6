#pragma once

#include <QFrame>
#include <QPainterPath>
#include <QPointer>

// A popover: a frameless popup window drawn as a rounded plate with an arrow that points at
// the thing it belongs to. Its layout goes inside contentsRect(), which leaves room for the
// arrow and the rounded corners.
//
// popup() places it next to its anchor and keeps it on the anchor's screen: on the preferred
// side when it fits there, on the other side (arrow flipped) when only that one fits, and
// shifted sideways so no part leaves the screen; the arrow keeps pointing at the anchor.
// Whenever its size changes once it has popped up (its content grew or shrank, or it was made
// a point larger so that its last pixels are painted), it is placed again the same way, so it
// never reaches past the screen's edge, in points or in pixels.
//
// Opened from a control the user reached with the keyboard (its focus ring shows), it gives
// the focus to its first Tab stop at once, ring included. Tab and Backtab go round its stops
// in reading order (focusNextInLayoutOrder), whatever order they were made in.
//
// With a compositing manager the window is translucent, so only the plate shows. Without one
// a translucent window would show black where it is clear, so the window is shaped (an X shape
// mask) to the plate and its arrow instead, and the plate is drawn opaque.
class PopoverFrame : public QFrame {
    Q_OBJECT
public:
    enum class Side { below, above };

    explicit PopoverFrame(QWidget* parent, Side preferred = Side::below);

    // Sizes the popover to its layout, places it at `anchor` (global coordinates) and shows it.
    void popup(const QRect& anchor);
    void popup(const QWidget* anchor);

    // Where it went at the last popup(), and whether it is shaped rather than translucent.
    Side side() const { return m_side; }
    bool isShaped() const { return m_shaped; }

    // The plate with its arrow, in the widget's coordinates.
    QPainterPath platePath() const;

    // The top-left corner and side of a popover of `size` at `anchor`, kept inside `screen`;
    // `arrowX` receives the arrow's x relative to the popover.
    static QPoint placement(const QRect& anchor, QSize size, const QRect& screen, Side preferred,
                            Side* side, int* arrowX);

    static constexpr int arrowHeight = 8;
    static constexpr int radius = 10;

protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void updateMargins();
    void updateMask();

    // What the popover points at: the widget when it opened from one, else the rectangle.
    QPointer<const QWidget> m_anchorWidget;
    QRect m_anchorRect;
    Side m_preferred;
    Side m_side;
    int m_arrowX = -1; // -1: the middle
    bool m_shaped = false;
};
