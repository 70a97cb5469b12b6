/*
 * Keeps the corner-radius row in step with the current frame's top-leading radius and writes edits
 * back to all four corners at once. Every change runs through setTempValue, which shows the value
 * on both widgets, stops when it is unchanged unless forced, and otherwise applies it under the
 * canvas spring. A drag is bracketed: dragBegan stores the model's radius in the RadiusCtrlState
 * object, each sliderMoved applies a floored value live, and dragEnded registers one undo step
 * back to the stored radius before setting the final value. Changes made elsewhere come back
 * through modelRadiusChanged.
 */
#include "canvas/RadiusCtrl.h"

#include "canvas/InsetCtrl.h"
#include "canvas/InspectorRow.h"
#include "document/ChangeAnimation.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/LayoutLimits.h"
#include "platform/UndoManager.h"

#include <QLabel>
#include <cmath>

// Holds a value to LayoutLimits::radius: below the lowest returns the lowest, above the highest
// returns the highest, anything in between passes unchanged.
double RadiusCtrl::clampRadius(double value) {
    if (value < LayoutLimits::radius.lowest) return LayoutLimits::radius.lowest;
    if (value > LayoutLimits::radius.highest) return LayoutLimits::radius.highest;
    return value;
}

RadiusCtrl::RadiusCtrl(ImagePaletteContext* ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(new RadiusCtrlState(this)) {
    auto* icon = new GlyphWidget(QSize(18, 18), InspectorGlyphs::radius, this);
    m_field = new NumberField(this);
    m_slider = new InspectorSlider(0, 200, this);
    layoutInspectorRow(this, icon, inspectorCaption(QStringLiteral("Radius"), this), {m_field},
                       m_slider);

    connect(m_slider, &InspectorSlider::dragBegan, this, &RadiusCtrl::dragBegan);
    connect(m_slider, &InspectorSlider::moved, this, &RadiusCtrl::sliderMoved);
    connect(m_slider, &InspectorSlider::dragEnded, this, &RadiusCtrl::dragEnded);
    connect(m_field, &NumberField::committed, this, &RadiusCtrl::commitValue);

    // Without a context nothing is read or written; the row keeps its widgets, and every handler
    // below returns early on the null pointer.
    if (!ctx) return;
    {
        // The first value appears without animation, but apply is on, so a nonzero radius is
        // written back clamped and all four corners take the top-leading value.
        UnanimatedChange plain;
        setTempValue(clampRadius(ctx->device()->topLeadingRadius()));
    }
    // The callback resyncs from the device it is handed and returns the connection to that
    // device's radius signal, so later radius changes reach modelRadiusChanged.
    new DeviceFollower(ctx, this, [this](Device* device) {
        modelRadiusChanged();
        return QList<QMetaObject::Connection>{connect(device, &Device::topLeadingRadiusChanged,
                                                      this, &RadiusCtrl::modelRadiusChanged)};
    });
}

RadiusCtrl::~RadiusCtrl() = default;

// The widgets are refreshed even when the value is unchanged; apply false only records it, and
// force reapplies an equal value.
void RadiusCtrl::setTempValue(double value, bool apply, bool force) {
    m_slider->showValue(value);
    m_field->showValue(value);
    if (m_tempValue == value && !force) return;
    m_tempValue = value;
    if (!m_ctx || !apply) return;
    withAnimation(Springs::canvas, [&] { m_ctx->device()->setAllCornerRadii(m_tempValue); });
}

void RadiusCtrl::modelRadiusChanged() {
    if (!m_ctx) return;
    const double value = m_ctx->device()->topLeadingRadius();
    // Hands over the raw and clamped model values, a setter that only shows, a re-read of the
    // clamped radius that falls back to m_tempValue once the context is gone, and a setter that
    // forces the write.
    followModelValue(
        this, value, clampRadius(value),
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempValue(v, false); }); },
        [this] { return m_ctx ? clampRadius(m_ctx->device()->topLeadingRadius()) : m_tempValue; },
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempValue(v, true, true); }); });
}

void RadiusCtrl::sliderMoved(double x) {
    // Whole numbers only: a slider position of 37.8 gives 37, which is then held to the range.
    setTempValue(clampRadius(std::floor(x)));
}

void RadiusCtrl::dragBegan() {
    // The raw model radius is kept, unclamped, as the value the undo step returns to.
    if (m_ctx) m_state->radius = m_ctx->device()->topLeadingRadius();
}

void RadiusCtrl::dragEnded() {
    if (!m_ctx) return;
    QPointer<Device> device = m_ctx->device();
    QPointer<UndoManager> undo = m_ctx->undoManager();
    const double oldValue = m_state->radius;
    const double newValue = m_tempValue;
    // The undo closure holds guarded pointers and captures both values, so it still works after
    // this row is gone.
    undo->registerUndo(device, [device, undo, oldValue, newValue] {
        Device::setAllCornerRadiiWithUndo(device, undo, oldValue, newValue);
    });
    withAnimation(Springs::canvas, [&] { device->setAllCornerRadii(newValue); });
}

// A typed value applies at once by the same path as a slider move, with no undo step registered.
void RadiusCtrl::commitValue(double x) {
    setTempValue(x);
}
