#pragma once

#include <QTransform>
#include <QWidget>

class ImagePaletteContext;

// The widget that shows a palette's canvas, as the annotation views see it: where the canvas's
// points lie in it (for placing an editor over a shape on screen). It makes itself known to
// its palette's context, where those views find it.
class CanvasViewport : public QWidget {
    Q_OBJECT
public:
    explicit CanvasViewport(ImagePaletteContext* ctx, QWidget* parent = nullptr);

    // The one showing that palette's canvas, if any.
    static CanvasViewport* of(const ImagePaletteContext* ctx);

    // The model's canvas points -> this widget's coordinates.
    virtual QTransform canvasToView() const = 0;
};
