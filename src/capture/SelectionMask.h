#pragma once

#include "capture/AreaSelection.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AppContext;
class SelectionContext;

// The area mask: the frozen display, dimmed outside the dragged area, with the size label,
// the confirm hint and the eight knobs once the area is finished. A double click or Return
// confirms, Esc cancels. It takes ownership of the selection context.
class SelectionMask : public QWidget {
    Q_OBJECT
public:
    SelectionMask(AppContext* appCtx, SelectionContext* context, QWidget* parent = nullptr);

    SelectionMaskModel& model() { return m_model; }

    void confirm();
    void cancel();

    // Where things are drawn, for hit tests and tests.
    QRectF sizeLabelRect() const;
    QRectF hintRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<AreaHandle> handleAt(QPointF point) const;

    QPointer<AppContext> m_appCtx;
    QPointer<SelectionContext> m_context;
    SelectionMaskModel m_model;
    bool m_maskDragging = false;
    QPointF m_dragStart;
    bool m_done = false;
};
