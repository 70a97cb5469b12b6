#pragma once

#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "platform/UndoManager.h"

#include <QDateTime>
#include <QImage>
#include <memory>

// A palette over a plain grey shot, for the tool tests.
inline std::unique_ptr<ImagePaletteContext> makePalette(int w = 400, int h = 300,
                                                        QColor fill = Qt::gray) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return std::make_unique<ImagePaletteContext>(
        QStringLiteral("canvas tools"), new ImageSource(image), QDateTime::currentDateTime());
}

inline DragValue drag(QPointF from, QPointF to) {
    return DragValue{from, to};
}

// Presses at `from`, passes through every point of `path` and releases at its last point.
template <typename Gesture> void runDrag(Gesture& gesture, QPointF from, QList<QPointF> path) {
    gesture.press(from);
    for (const QPointF& p : path)
        gesture.move(p);
    gesture.release(path.isEmpty() ? from : path.last());
}
