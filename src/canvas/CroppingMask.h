#pragma once

#include "document/GestureProgress.h"
#include "document/OnlySupportGesture.h"
#include "shared/KnobReshape.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>
#include <array>
#include <functional>

class ImagePaletteContext;
class QKeyEvent;
class QVariantAnimation;

// The crop overlay's selection, in points of the shot (origin at its top-left corner). A zero
// area means none.
class CroppingToolState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QRectF area() const { return m_area; }
    void setArea(const QRectF& value);
    // The area when the current drag (of the overlay or of a knob) began; zero otherwise.
    QRectF lastArea() const { return m_lastArea; }
    void setLastArea(const QRectF& value);
    bool isSelecting() const { return m_isSelecting; }
    void setIsSelecting(bool value);
    bool isMoving() const { return m_isMoving; }
    void setIsMoving(bool value);

    bool hasArea() const { return m_area.width() != 0 && m_area.height() != 0; }

Q_SIGNALS:
    void changed();

private:
    QRectF m_area;
    QRectF m_lastArea;
    bool m_isSelecting = false;
    bool m_isMoving = false;
};

// The overlay laid over the shot while the palette crops: it dims the shot, lets the user drag
// out an area, move it, reshape it with eight knobs, and confirm (double click, Return) or
// cancel (Esc). Confirming replaces the shot with the cut as one undo step; either way crop
// mode ends. Everything it is told is in points of the shot.
class CroppingMask : public QWidget {
    Q_OBJECT
public:
    using Knob = ::Knob;
    static constexpr std::array<Knob, 8> knobs{Knob::topLeft,  Knob::left,        Knob::bottomLeft,
                                               Knob::bottom,   Knob::bottomRight, Knob::right,
                                               Knob::topRight, Knob::top};
    static constexpr double knobSize = 12;

    // shotToWidget maps points of the shot to this widget's coordinates; it is asked anew for
    // every paint and every pointer event, so zoom and pan are followed.
    CroppingMask(ImagePaletteContext* ctx, std::function<QTransform()> shotToWidget,
                 QWidget* parent = nullptr);
    ~CroppingMask() override;

    CroppingToolState* state() const { return m_state; }
    GestureProgress gestureState() const { return m_gestureState; }
    double scale() const { return m_scale; }
    // The shot's size in points (the frame's content size).
    QSizeF shotSize() const;

    // The overlay's own drag (minimum distance 0, shot points).
    void handleDragUpdate(const DragValue& value);
    void handleDragEnded();
    void confirm();
    void cancel();
    void resetState();
    // Return and Enter confirm, Esc cancels: only keys that reach the overlay or the canvas
    // area around it, so typing Return into a field of the inspector never crops.
    bool handleKey(const QKeyEvent* event);

    // The knobs' drags.
    void knobDragStarted();
    void knobDragChanged(Knob knob, QSizeF translation);
    void knobDragEnded();

    static QString hintText();
    // "300x200 px": width and height truncated to whole points.
    static QString sizeLabelText(const QRectF& area);
    // The plate under the white text of the hint and the size label.
    static QColor labelPlate() { return QColor(30, 30, 30, 225); }

    // Draws the overlay; the painter maps shot points to the widget. The hint and the size
    // label lie on the shot but keep the widget's type size at every zoom.
    void paintOverlay(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointF toShot(QPointF widgetPoint) const;
    int knobAt(QPointF shotPoint) const;
    void startBreathing();

    QPointer<ImagePaletteContext> m_ctx;
    std::function<QTransform()> m_shotToWidget;
    CroppingToolState* m_state = nullptr;
    GestureProgress m_gestureState = GestureProgress::inactive;
    double m_scale = 1;
    QVariantAnimation* m_breathing = nullptr;
    std::array<OnlySupportGesture, 8> m_knobGestures;
    int m_activeKnob = -1;
    bool m_dragging = false;
    QPointF m_dragStart;
};

// Keeps a crop overlay over the shot of a palette's canvas view while crop mode is on: a fresh
// overlay each time crop mode turns on, none under the laptop frame or for a code card.
// canvasToHost maps canvas points to the host widget's coordinates.
class CroppingMaskHost : public QObject {
    Q_OBJECT
public:
    static CroppingMaskHost* install(QWidget* host, ImagePaletteContext* ctx,
                                     std::function<QTransform()> canvasToHost);

    CroppingMask* mask() const { return m_mask; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CroppingMaskHost(QWidget* host, ImagePaletteContext* ctx,
                     std::function<QTransform()> canvasToHost);
    void update();

    QPointer<QWidget> m_host;
    QPointer<ImagePaletteContext> m_ctx;
    std::function<QTransform()> m_canvasToHost;
    QPointer<CroppingMask> m_mask;
    QMetaObject::Connection m_sourceWatch;
};
