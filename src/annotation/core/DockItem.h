#pragma once

#include "shared/PopoverFrame.h"

#include <QWidget>
#include <functional>

// One tap target of the tool dock: a fixed-size picture that runs its action on a click.
class DockItem : public QWidget {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    DockItem(const QString& name, QSize size, Paint paint, std::function<void()> action,
             QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Paint m_paint;
    std::function<void()> m_action;
    bool m_pressed = false;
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
    void present();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_anchor;
    std::function<void()> m_onDismissed;
};
