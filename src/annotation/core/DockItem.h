#pragma once

#include "shared/KeptPaint.h"
#include "shared/PopoverFrame.h"

#include <QAbstractButton>
#include <functional>

// One tap target of the tool dock: a fixed-size picture that runs its action when clicked,
// or when Tab has reached it and Space or Return is pressed. A click leaves the keyboard
// focus where it was (on the canvas, for its keys).
class DockItem : public QAbstractButton {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    DockItem(const QString& name, QSize size, Paint paint, std::function<void()> action,
             QWidget* parent = nullptr);
    // Everything the picture is drawn from besides the item's size: given, the picture is
    // kept and copied while it stays the same.
    void setLook(std::function<QByteArray()> look) { m_look = std::move(look); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint m_paint;
    std::function<QByteArray()> m_look;
    KeptPaint m_kept;
};

// A popover of the dock: a popover under its anchor (above it near the screen's bottom) with
// a row of items. Clicking inside keeps it open; clicking elsewhere dismisses it, which
// reports through onDismissed.
class DockPopover : public PopoverFrame {
    Q_OBJECT
public:
    DockPopover(QWidget* anchor, std::function<void()> onDismissed);
    void addItem(QWidget* item);
    void setSpacing(int spacing);
    // Opens at the anchor; from the keyboard with its first item focused (PopoverFrame), so
    // Tab goes round the items and Esc brings the focus back to the anchor.
    void present();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_anchor;
    std::function<void()> m_onDismissed;
};
