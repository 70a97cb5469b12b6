/*
 * Provides the crop overlay: a widget laid over the canvas host that dims the shot outside a
 * chosen area and lets the user draw, move or reshape that area, then confirm it or cancel.
 * CroppingToolState holds the area, a snapshot taken when a drag starts (lastArea) and the
 * selecting and moving flags, and emits changed on every real change, which repaints the overlay.
 * CroppingMask turns widget mouse positions into shot coordinates through the shotToWidget
 * transform. A press on a knob goes to that knob's gesture, which reshapes from the snapshot; a
 * press elsewhere on the shot either moves the area or starts a new selection. Double-click and
 * Return confirm through the palette context, and Esc cancels. CroppingMaskHost creates the
 * overlay only while cropping a NoDevice with an ImageSource, removes it otherwise, and forwards
 * resizes and keys from the host.
 */
#include "canvas/CroppingMask.h"

#include "annotation/core/FrameOperator.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "platform/Spring.h"
#include "shared/ChangeAnimation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <cmath>

// --- State

void CroppingToolState::setArea(const QRectF& value) {
    // Equal values return early, so changed, and the repaint tied to it, fires only on real
    // changes.
    if (m_area == value) return;
    m_area = value;
    Q_EMIT changed();
}

void CroppingToolState::setLastArea(const QRectF& value) {
    if (m_lastArea == value) return;
    m_lastArea = value;
    Q_EMIT changed();
}

void CroppingToolState::setIsSelecting(bool value) {
    if (m_isSelecting == value) return;
    m_isSelecting = value;
    Q_EMIT changed();
}

void CroppingToolState::setIsMoving(bool value) {
    if (m_isMoving == value) return;
    m_isMoving = value;
    Q_EMIT changed();
}

// --- Texts

QString CroppingMask::hintText() {
    return QStringLiteral("Select an area and double click to confirm");
}

QString CroppingMask::sizeLabelText(const QRectF& area) {
    // Sizes are truncated toward zero, so a 120.7 x 80.2 area reads "120x80 px".
    return QStringLiteral("%1x%2 px")
        .arg(qint64(std::trunc(area.width())))
        .arg(qint64(std::trunc(area.height())));
}

// --- Overlay

CroppingMask::CroppingMask(ImagePaletteContext* ctx, std::function<QTransform()> shotToWidget,
                           QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_shotToWidget(std::move(shotToWidget)),
      m_state(new CroppingToolState(this)) {
    // Without mouse tracking, move events arrive only while a button is held, so mouseMoveEvent
    // only ever sees drags.
    setMouseTracking(false);
    // A click gives the overlay keyboard focus, so Return and Esc reach keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
    connect(m_state, &CroppingToolState::changed, this, qOverload<>(&QWidget::update));

    // Each knob gets its own gesture with its knob captured by value. A drag start snapshots the
    // area, and every change reshapes that snapshot by the total translation, so steps never
    // compound.
    for (int i = 0; i < int(knobs.size()); ++i) {
        const Knob knob = knobs[i];
        m_knobGestures[i] = OnlySupportGesture(
            GestureMask::all,
            [this](const DragValue&, GestureProgress, GestureTransaction&) { knobDragStarted(); },
            [this, knob](const DragValue& v, GestureProgress, GestureTransaction&) {
                knobDragChanged(knob, v.translation());
            },
            [this](const DragValue&) { knobDragEnded(); });
    }

    startBreathing();
}

CroppingMask::~CroppingMask() = default;

void CroppingMask::startBreathing() {
    // When springs are disabled, no animation is created and nothing changes m_scale, so the label
    // stays at a fixed size.
    if (!springAnimationsEnabled()) return;
    // The hint breathes between its size and 5 % larger, forever.
    m_breathing = new QVariantAnimation(this);
    m_breathing->setStartValue(1.0);
    m_breathing->setKeyValueAt(0.5, 1.05);
    m_breathing->setEndValue(1.0);
    m_breathing->setDuration(3000);
    m_breathing->setEasingCurve(QEasingCurve::InOutSine);
    // A count of -1 loops without end, and the key value at the midpoint makes each 3-second loop
    // go 1 → 1.05 → 1.
    m_breathing->setLoopCount(-1);
    connect(m_breathing, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toDouble();
        update();
    });
    m_breathing->start();
}

QSizeF CroppingMask::shotSize() const {
    // With no context or device the size is empty, so the shot rectangle contains no point and
    // presses beside it are passed on.
    if (!m_ctx || !m_ctx->device()) return {};
    return {m_ctx->device()->width(), m_ctx->device()->height()};
}

void CroppingMask::handleDragUpdate(const DragValue& value) {
    // The first update of a drag fixes its mode: a start inside the previous area moves that area,
    // and any other start begins a new selection.
    if (m_gestureState == GestureProgress::inactive) {
        m_state->setLastArea(m_state->area());
        if (m_state->lastArea().contains(value.startLocation))
            m_state->setIsMoving(true);
        else
            m_state->setIsSelecting(true);
    }
    if (!advanceDrag(m_gestureState)) return;
    // While the shape manager forbids moving, the area stays put even though the mode flags were
    // already set.
    if (m_ctx && !m_ctx->shapeManager()->canMoveShape()) return;
    const QSizeF t = value.translation();
    if (m_state->isSelecting()) {
        // The area spans from the smaller coordinates, so dragging up-left works: a start at (50,
        // 40) and current point (20, 10) give (20, 10, 30, 30). A drag under 1 in either direction
        // clears the area.
        const double x = std::min(value.startLocation.x(), value.location.x());
        const double y = std::min(value.startLocation.y(), value.location.y());
        const double w = std::abs(t.width());
        const double h = std::abs(t.height());
        m_state->setArea(w < 1 || h < 1 ? QRectF() : QRectF(x, y, w, h));
    } else if (m_state->isMoving()) {
        const QRectF last = m_state->lastArea();
        const QSizeF shot = shotSize();
        // The moved snapshot is clamped into the shot: on an 800-wide shot, a 200-wide area at x
        // 550 dragged by +100 stops at x 600.
        const double x = std::min(shot.width() - last.width(), std::max(0.0, last.x() + t.width()));
        const double y =
            std::min(shot.height() - last.height(), std::max(0.0, last.y() + t.height()));
        m_state->setArea(QRectF(x, y, last.width(), last.height()));
    }
}

void CroppingMask::handleDragEnded() {
    m_state->setIsSelecting(false);
    m_state->setIsMoving(false);
    m_state->setLastArea(QRectF());
    // Resetting the gesture state lets the next press decide its mode anew.
    m_gestureState = GestureProgress::inactive;
}

void CroppingMask::confirm() {
    if (!m_ctx) return;
    const QRectF area = m_state->area();
    // The current area, which may be empty, is handed to the context inside the canvas spring
    // animation.
    withAnimation(Springs::canvas, [&] { m_ctx->confirmCrop(area); });
}

void CroppingMask::cancel() {
    if (!m_ctx) return;
    // Turning cropping off makes the host hide and delete this overlay, and its hideEvent clears
    // the state.
    withAnimation(Springs::crop, [&] { m_ctx->canvasManager()->setIsCropping(false); });
}

void CroppingMask::resetState() {
    m_state->setArea(QRectF());
    m_state->setLastArea(QRectF());
    m_state->setIsMoving(false);
    m_state->setIsSelecting(false);
}

void CroppingMask::knobDragStarted() {
    m_state->setLastArea(m_state->area());
}

void CroppingMask::knobDragChanged(Knob knob, QSizeF translation) {
    m_state->setArea(reshapeWithKnob(knob, translation, m_state->lastArea()));
}

void CroppingMask::knobDragEnded() {
    m_state->setLastArea(QRectF());
}

// --- Drawing

void CroppingMask::paintOverlay(QPainter& p) const {
    // The painter already maps shot coordinates to the widget, so all geometry here is in shot
    // units.
    const QSizeF shot = shotSize();
    const QRectF whole(QPointF(0, 0), shot);
    const QRectF area = m_state->area();
    const bool hasArea = m_state->hasArea();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath dim;
    dim.addRect(whole);
    if (hasArea) {
        QPainterPath cut;
        // The area is normalised for the cut, so a rect with negative size still subtracts.
        cut.addRect(area.normalized());
        dim = dim.subtracted(cut);
    }
    p.fillPath(dim, QColor(0, 0, 0, 128));

    if (hasArea) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area);

        const FrameOperator knob{knobSize, knobSize};
        // All glows are painted before any knob, so no knob's glow darkens a neighbouring knob.
        for (Knob k : knobs) {
            const QPointF c = knobCentre(k, area);
            QRadialGradient glow(c, knobSize / 2 + 10);
            glow.setColorAt(0, QColor(0, 0, 0, 153));
            glow.setColorAt(0.35, QColor(0, 0, 0, 90));
            glow.setColorAt(1, QColor(0, 0, 0, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(c, knobSize / 2 + 10, knobSize / 2 + 10);
        }
        for (Knob k : knobs)
            knob.paint(p, knobCentre(k, area));
    }

    // The hint while there is no area, the size label under the area otherwise: placed on the
    // shot, but set in the palette's own type whatever the zoom, so it reads like the
    // palette's other labels. White on a near-opaque dark plate keeps it legible over any
    // shot and over the palette's light margin alike.
    const QPointF centre =
        hasArea ? QPointF(area.left() + area.width() / 2, area.bottom() + 20) : whole.center();
    // The anchor, 20 shot units below the area or at the shot's centre, is mapped to widget pixels
    // before the transform is dropped. The text therefore keeps its size at any zoom.
    const QPointF at = p.transform().map(centre);
    p.resetTransform();
    const QFont font = this->font();
    p.setFont(font);
    const QString text = hasArea ? sizeLabelText(area) : hintText();
    const QFontMetricsF metrics(font);
    const QSizeF padding = hasArea ? QSizeF(6, 4) : QSizeF(10, 8);
    const QSizeF box(metrics.horizontalAdvance(text) + 2 * padding.width(),
                     metrics.height() + 2 * padding.height());
    p.translate(at);
    // The plate is centred on the origin, so the breathing scale grows it about its own centre.
    p.scale(m_scale, m_scale);
    const QRectF plate(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    QPainterPath rounded;
    rounded.addRoundedRect(plate, 8, 8);
    p.fillPath(rounded, labelPlate());
    p.setPen(Qt::white);
    p.drawText(plate, Qt::AlignCenter, text);
    p.restore();
}

void CroppingMask::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The transform is fetched on each paint so that zoom and pan changes show up.
    p.setTransform(m_shotToWidget ? m_shotToWidget() : QTransform());
    paintOverlay(p);
}

QPointF CroppingMask::toShot(QPointF widgetPoint) const {
    const QTransform t = m_shotToWidget ? m_shotToWidget() : QTransform();
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    // A transform that cannot be inverted, such as one with zero scale, leaves the point as given.
    return invertible ? inverse.map(widgetPoint) : widgetPoint;
}

// Returns an index into knobs, or -1; without an area there are no knobs to hit.
int CroppingMask::knobAt(QPointF shotPoint) const {
    if (!m_state->hasArea()) return -1;
    const FrameOperator knob{knobSize, knobSize};
    // The last drawn knob lies on top.
    for (int i = int(knobs.size()) - 1; i >= 0; --i) {
        if (knob.contains(knobCentre(knobs[i], m_state->area()), shotPoint)) return i;
    }
    return -1;
}

void CroppingMask::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF p = toShot(event->position());
    const int knob = knobAt(p);
    // A knob takes precedence over the area under it, so pressing a knob reshapes instead of
    // moving.
    if (knob >= 0) {
        m_activeKnob = knob;
        m_knobGestures[knob].press(p);
        event->accept();
        return;
    }
    if (!QRectF(QPointF(0, 0), shotSize()).contains(p)) {
        // Beside the shot the canvas view keeps its own handling (panning).
        event->ignore();
        return;
    }
    m_dragging = true;
    m_dragStart = p;
    // The first update has zero translation. In selection mode it clears the area, so a click
    // outside the area drops it, while a click inside leaves the area where it is.
    handleDragUpdate({p, p});
    event->accept();
}

void CroppingMask::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = toShot(event->position());
    // An active knob takes the move events ahead of a plain drag.
    if (m_activeKnob >= 0)
        m_knobGestures[m_activeKnob].move(p);
    else if (m_dragging)
        handleDragUpdate({m_dragStart, p});
}

void CroppingMask::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = toShot(event->position());
    if (m_activeKnob >= 0) {
        const int knob = m_activeKnob;
        m_activeKnob = -1;
        m_knobGestures[knob].release(p);
    } else if (m_dragging) {
        m_dragging = false;
        handleDragEnded();
    }
}

void CroppingMask::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = toShot(event->position());
    // Knobs sit on the area's edges and can reach past the shot, so a double-click on one still
    // confirms.
    if (!QRectF(QPointF(0, 0), shotSize()).contains(p) && knobAt(p) < 0) {
        event->ignore();
        return;
    }
    // The second press of the pair is also a drag of its own; let it finish first.
    m_dragging = false;
    handleDragEnded();
    confirm();
}

bool CroppingMask::handleKey(const QKeyEvent* event) {
    // Any modifier other than the keypad one declines the key; allowing the keypad modifier lets
    // keypad Enter confirm.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    default:
        return false;
    }
}

void CroppingMask::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QWidget::keyPressEvent(event);
}

void CroppingMask::wheelEvent(QWheelEvent* event) {
    event->ignore(); // zoom and pan stay with the canvas view
}

void CroppingMask::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding clears the area and modes, so the overlay starts empty the next time it is shown.
    resetState();
}

// --- Host

CroppingMaskHost* CroppingMaskHost::install(QWidget* host, ImagePaletteContext* ctx,
                                            std::function<QTransform()> canvasToHost) {
    // The host becomes the parent, so the returned object lives as long as the host widget.
    if (!host || !ctx) return nullptr;
    return new CroppingMaskHost(host, ctx, std::move(canvasToHost));
}

CroppingMaskHost::CroppingMaskHost(QWidget* host, ImagePaletteContext* ctx,
                                   std::function<QTransform()> canvasToHost)
    : QObject(host), m_host(host), m_ctx(ctx), m_canvasToHost(std::move(canvasToHost)) {
    host->installEventFilter(this);
    CanvasManager* canvas = ctx->canvasManager();
    connect(canvas, &CanvasManager::isCroppingChanged, this, &CroppingMaskHost::update);
    connect(canvas, &CanvasManager::deviceChanged, this, &CroppingMaskHost::update);
    update();
}

void CroppingMaskHost::update() {
    if (!m_ctx || !m_host) return;
    Device* device = m_ctx->device();
    // The previous source watch is dropped first, so each update leaves at most one connection,
    // and only to the current device.
    if (m_sourceWatch) disconnect(m_sourceWatch);
    if (device)
        m_sourceWatch = connect(device, &Device::sourceChanged, this, &CroppingMaskHost::update);
    // The overlay exists only while cropping a NoDevice whose source is an ImageSource.
    const bool wanted = m_ctx->canvasManager()->isCropping() && qobject_cast<NoDevice*>(device) &&
                        qobject_cast<ImageSource*>(device->source());
    if (!wanted) {
        if (m_mask) {
            // The overlay may be the caller (confirm, cancel): let it return first.
            m_mask->hide();
            m_mask->deleteLater();
            m_mask = nullptr;
        }
        return;
    }
    // An overlay that is already shown is kept, together with its state.
    if (m_mask) return;
    // QPointer lets the transform skip the content origin once the context is gone. The origin
    // translation is applied before canvasToHost, taking shot points to canvas and then to host
    // coordinates.
    QPointer<ImagePaletteContext> ctx = m_ctx;
    auto canvasToHost = m_canvasToHost;
    m_mask = new CroppingMask(
        m_ctx,
        [ctx, canvasToHost] {
            QTransform t;
            if (ctx) {
                const QPointF origin = ctx->canvasManager()->contentOrigin();
                t.translate(origin.x(), origin.y());
            }
            return canvasToHost ? t * canvasToHost() : t;
        },
        m_host);
    // The overlay covers the whole host, and eventFilter keeps it that size on resize.
    m_mask->setGeometry(m_host->rect());
    m_mask->show();
    // Under the host's own controls (the dock with its crop switch), over its drawing.
    m_mask->lower();
    // Return and Esc go to the crop from here on, unless the user moves to a field.
    m_mask->setFocus(Qt::OtherFocusReason);
}

bool CroppingMaskHost::eventFilter(QObject* watched, QEvent* event) {
    // The filter acts only on host events while an overlay exists. A key the overlay handles
    // returns true, so the host does not process it as well.
    if (watched == m_host && m_mask) {
        // Repaints of the host (zoom, pan) repaint the overlay with it, as its child.
        if (event->type() == QEvent::Resize) m_mask->setGeometry(m_host->rect());
        // Keys of the canvas area (the host or one of its controls, such as the dock) confirm
        // or cancel too; keys typed into a field elsewhere in the window never reach here.
        if (event->type() == QEvent::KeyPress && m_mask->handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
