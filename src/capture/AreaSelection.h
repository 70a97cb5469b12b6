#pragma once

#include "document/OnlySupportGesture.h"
#include "shared/KnobReshape.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>

class CaptureResult;
class SelectionContext;

// The eight knobs of a finished area, in drawing order (later ones over earlier ones).
inline constexpr std::array<Knob, 8> kAreaKnobs{Knob::topLeft,    Knob::left,        Knob::topRight,
                                                Knob::bottom,     Knob::bottomRight, Knob::right,
                                                Knob::bottomLeft, Knob::top};

// The pixels of an image of `imageSize` that an area (points, image's top-left origin) covers
// at `scale` pixels per point: widened to whole pixels and cut to the image. Empty when
// they do not meet.
QRect cropPixelRect(const QRectF& area, double scale, const QSize& imageSize);

// The size label: "<w>  x  <h>".
QString areaSizeLabel(qint64 width, qint64 height);

// The drag logic of the area mask, apart from its widget so it can be driven directly. It
// reads and writes the selection of `context` and keeps the memo of the drag in progress.
class SelectionMaskModel {
public:
    explicit SelectionMaskModel(SelectionContext* context);

    SelectionContext* context() const { return m_context; }
    QRectF lastArea() const { return m_lastArea; }
    GestureProgress progress() const { return m_progress; }

    // The mask layer's own drag; the first two updates of a drag only arm it.
    void dragChanged(const DragValue& value);
    void dragEnded();

    // A knob's drag, one at a time.
    void handlePressed(Knob knob, QPointF location);
    void handleMoved(QPointF location);
    void handleReleased(QPointF location);
    bool isDraggingHandle() const { return m_handleGesture.isActive(); }

    // The pixel size the size label shows: what a confirm would capture now.
    QSize capturedPixelSize() const;

    // The crop step of a confirm: in area mode with a frozen picture, replaces that picture
    // with its part under the area and makes it the result. True when a palette should open.
    bool cropToArea();

private:
    SelectionContext* m_context;
    QRectF m_lastArea;
    GestureProgress m_progress = GestureProgress::inactive;
    OnlySupportGesture m_handleGesture;
};
