#pragma once

#include "document/OnlySupportGesture.h"
#include "document/PaletteHost.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class ImagePaletteContext;

// What a tap or a drag on the empty canvas does: the current tool turns it into a shape,
// shown faded in while the drag runs and added with undo and selected when it ends. With the
// select tool a tap only clears the selection. Nothing happens while the canvas crops, while
// the palette is pinned, or while a pinch zoom runs (canMoveShape false).
class CanvasInput : public QObject {
    Q_OBJECT
public:
    CanvasInput(ImagePaletteContext* ctx, PaletteHost* host, QObject* parent = nullptr);

    ImagePaletteContext* ctx() const { return m_ctx; }
    PaletteHost* host() const { return m_host; }

    // The opacity of the shape in progress: 0.5 at rest, eased to 1 once a drag draws.
    double shapeOpacity() const { return m_shapeOpacity; }

    void handleTap(QPointF location);
    void handleDragChanged(const DragValue& drag);
    void handleDragEnded(const DragValue& drag);
    // A drag that lost its grab: the shape in progress goes, nothing is added.
    void cancelDrag();

Q_SIGNALS:
    void shapeOpacityChanged();

private:
    bool blocked() const;
    void setShapeOpacity(double value);

    QPointer<ImagePaletteContext> m_ctx;
    QPointer<PaletteHost> m_host;
    double m_shapeOpacity = 0.5;
};
