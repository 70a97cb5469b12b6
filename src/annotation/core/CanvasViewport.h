#pragma once

#include <QTransform>
#include <QWidget>

// The widget that shows a palette's canvas, as the annotation views see it: where the canvas's
// points lie in it (for placing an editor over a shape on screen).
class CanvasViewport : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The model's canvas points -> this widget's coordinates.
    virtual QTransform canvasToView() const = 0;
};
