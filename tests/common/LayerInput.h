#pragma once

// Pointer input on an annotation layer as the canvas widget feeds it, each gesture closing
// its undo step as the end of a user event does.
#include "annotation/core/AnnotationLayer.h"
#include "platform/UndoManager.h"

#include <QPointF>

// A press at from, steps moves along the straight line to to, and the release there.
inline void dragOn(AnnotationLayer& layer, UndoManager* undo, QPointF from, QPointF to,
                   int steps = 4) {
    layer.press(from);
    for (int i = 1; i <= steps; ++i)
        layer.move(from + (to - from) * (double(i) / steps));
    layer.release(to);
    undo->closeGroup();
}

inline void clickOn(AnnotationLayer& layer, UndoManager* undo, QPointF at) {
    layer.press(at);
    layer.release(at);
    undo->closeGroup();
}
