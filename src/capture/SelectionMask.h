#pragma once

#include "capture/AreaSelection.h"
#include "capture/CaptureMask.h"

#include <optional>

// The area mask: the frozen display, dimmed outside the dragged area, with the size label,
// the confirm hint and the eight knobs once the area is finished. Confirming crops the
// frozen picture to the area.
class SelectionMask : public CaptureMask {
    Q_OBJECT
public:
    SelectionMask(CaptureHost* host, SelectionContext* context, QWidget* parent = nullptr);

    SelectionMaskModel& model() { return m_model; }

    // Where things are drawn, for hit tests and tests.
    QRectF sizeLabelRect() const;
    QRectF hintRect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<Knob> handleAt(QPointF point) const;
    void paintMask(QPainter& painter) override;
    // Crops the frozen picture to the area and hands it on.
    void confirmed() override;

    SelectionMaskModel m_model;
    bool m_maskDragging = false;
    QPointF m_dragStart;
};
