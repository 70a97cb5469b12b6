/*
 * Runs the padding row: slider and field feed a temporary padding that is applied live through the
 * context, and the model's paddingChanged flows back into both. A drag records the canvas as it
 * began (size, padding, shape positions); each slider move applies from that record, and the
 * drag's end hands the context the new and starting padding before clearing it. A typed value
 * skips the record and reapplies padding over the current canvas size.
 */
#include "canvas/PaddingCtrl.h"

#include "canvas/InspectorRow.h"
#include "canvas/InspectorSlots.h"
#include "document/CanvasManager.h"
#include "document/ChangeAnimation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

void PaddingCtrlState::reset() {
    xPadding = 0;
    yPadding = 0;
    padding = 0;
    canvasSize = QSizeF(0, 0);
    shapePositions.clear();
}

PaddingCtrl::PaddingCtrl(ImagePaletteContext* ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(new PaddingCtrlState(this)) {
    auto* icon = new GlyphWidget(QSize(22, 20), InspectorGlyphs::padding, this);
    QList<QWidget*> values;
    // The aspect-ratio button appears, left of the field, only when that place has a registered
    // control.
    if (QWidget* ratio = InspectorSlots::make(QStringLiteral("AspectRatioPanel"), ctx, this))
        values << ratio;
    m_field = new NumberField(this);
    values << m_field;
    m_slider = new InspectorSlider(0, maximum, this);
    layoutInspectorRow(this, icon, inspectorCaption(QStringLiteral("Padding"), this), values,
                       m_slider);

    connect(m_slider, &InspectorSlider::dragBegan, this, &PaddingCtrl::dragBegan);
    connect(m_slider, &InspectorSlider::moved, this, &PaddingCtrl::sliderMoved);
    connect(m_slider, &InspectorSlider::dragEnded, this, &PaddingCtrl::dragEnded);
    connect(m_field, &NumberField::committed, this, &PaddingCtrl::commitValue);

    if (!ctx) return;
    connect(ctx->canvasManager(), &CanvasManager::paddingChanged, this,
            &PaddingCtrl::modelPaddingChanged);
    // Coming on screen: the slider starts at the model's padding.
    setTempValue(ctx->canvasManager()->padding());
    showPadding();
}

PaddingCtrl::~PaddingCtrl() = default;

void PaddingCtrl::setTempValue(double value, bool apply) {
    m_slider->showValue(value);
    // A repeat of the current value still moves the slider but applies nothing.
    if (m_tempValue == value) return;
    m_tempValue = value;
    if (!m_ctx || !apply) return;
    // Outside a drag the snapshot is empty: the same padding again, nothing moves.
    withAnimation(Springs::canvas, [&] {
        m_ctx->applyPadding(m_state->shapePositions, m_tempValue, m_state->canvasSize.width(),
                            m_state->canvasSize.height());
    });
}

void PaddingCtrl::modelPaddingChanged() {
    showPadding();
    // Applying the value the model already holds would change nothing once the operation that
    // stored it has finished, and must not run in the middle of it.
    withAnimation(Springs::canvas, [&] { setTempValue(m_ctx->canvasManager()->padding(), false); });
}

void PaddingCtrl::showPadding() {
    // The field shows whole points, truncated down: a padding of 24.6 shows as 24.
    m_field->showValue(std::floor(m_ctx->canvasManager()->padding()));
}

void PaddingCtrl::sliderMoved(double x) {
    setTempValue(x);
}

void PaddingCtrl::dragBegan() {
    if (!m_ctx) return;
    CanvasManager* canvas = m_ctx->canvasManager();
    m_state->xPadding = canvas->expandWidth();
    m_state->yPadding = canvas->expandHeight();
    m_state->canvasSize = canvas->canvasSize();
    m_state->padding = canvas->padding();
    m_state->shapePositions = m_ctx->shapePositions();
}

void PaddingCtrl::dragEnded() {
    if (!m_ctx) return;
    m_ctx->setPadding(m_state->shapePositions, m_tempValue, m_state->padding,
                      m_state->canvasSize.width(), m_state->canvasSize.height());
    m_state->reset();
}

void PaddingCtrl::commitValue(double v) {
    if (!m_ctx) return;
    // For example -8 becomes 0, and anything above maximum becomes maximum.
    v = std::clamp(v, 0.0, maximum);
    withAnimation(Springs::canvas, [&] {
        // The current canvas size, since outside a drag the recorded one is cleared.
        const QSizeF size = m_ctx->canvasManager()->canvasSize();
        m_ctx->reapplyPadding(v, size.width(), size.height());
    });
    showPadding();
}
