/*
 * Drives the shadow row, keeping it in step with the current frame's shadow radius and writing
 * edits back to it. setTempValue is the one path for a change: it shows the value on slider and
 * field, stops when unchanged unless forced, and applies through setShadowRadius under the canvas
 * spring. A drag starts by saving the model's radius in m_oldShadow, applies floored slider values
 * live, and on release registers a single undo step back to that saved value. Edits made elsewhere
 * arrive through modelShadowChanged.
 */
#include "canvas/ShadowCtrl.h"

#include "canvas/InsetCtrl.h"
#include "canvas/InspectorRow.h"
#include "document/ChangeAnimation.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/LayoutLimits.h"
#include "platform/UndoManager.h"

#include <QLabel>
#include <cmath>

// Below the lowest of LayoutLimits::shadowRadius returns the lowest, above its highest returns the
// highest; in-range values pass as they are.
double ShadowCtrl::clampShadow(double value) {
    if (value < LayoutLimits::shadowRadius.lowest) return LayoutLimits::shadowRadius.lowest;
    if (value > LayoutLimits::shadowRadius.highest) return LayoutLimits::shadowRadius.highest;
    return value;
}

ShadowCtrl::ShadowCtrl(ImagePaletteContext* ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    auto* icon = new GlyphWidget(QSize(20, 23), InspectorGlyphs::shadow, this);
    m_field = new NumberField(this);
    // The slider spans 0 to 20.
    m_slider = new InspectorSlider(0, 20, this);
    layoutInspectorRow(this, icon, inspectorCaption(QStringLiteral("Shadow"), this), {m_field},
                       m_slider);

    connect(m_slider, &InspectorSlider::dragBegan, this, &ShadowCtrl::dragBegan);
    connect(m_slider, &InspectorSlider::moved, this, &ShadowCtrl::sliderMoved);
    connect(m_slider, &InspectorSlider::dragEnded, this, &ShadowCtrl::dragEnded);
    connect(m_field, &NumberField::committed, this, &ShadowCtrl::commitValue);

    // With a null context the row stays unbound and each handler returns before touching a device.
    if (!ctx) return;
    {
        // Shown without animation; since apply stays on, a nonzero radius is written back held to
        // the range.
        UnanimatedChange plain;
        setTempValue(clampShadow(ctx->device()->shadowRadius()));
    }
    // The callback resyncs from the device handed to it and returns its shadow-signal connection,
    // so later changes arrive in modelShadowChanged.
    new DeviceFollower(ctx, this, [this](Device* device) {
        modelShadowChanged();
        return QList<QMetaObject::Connection>{
            connect(device, &Device::shadowRadiusChanged, this, &ShadowCtrl::modelShadowChanged)};
    });
}

ShadowCtrl::~ShadowCtrl() = default;

// Both widgets are updated even for an unchanged value; apply false records without writing, force
// writes an equal value again.
void ShadowCtrl::setTempValue(double value, bool apply, bool force) {
    m_slider->showValue(value);
    m_field->showValue(value);
    if (m_tempValue == value && !force) return;
    m_tempValue = value;
    if (!m_ctx || !apply) return;
    withAnimation(Springs::canvas, [&] { m_ctx->device()->setShadowRadius(m_tempValue); });
}

void ShadowCtrl::modelShadowChanged() {
    if (!m_ctx) return;
    const double value = m_ctx->device()->shadowRadius();
    // Supplies the raw and clamped radius, a show-only setter, a clamped re-read that falls back
    // to m_tempValue without a context, and a forcing setter.
    followModelValue(
        this, value, clampShadow(value),
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempValue(v, false); }); },
        [this] { return m_ctx ? clampShadow(m_ctx->device()->shadowRadius()) : m_tempValue; },
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempValue(v, true, true); }); });
}

void ShadowCtrl::sliderMoved(double x) {
    // 12.9 from the slider becomes 12, then held to the range.
    setTempValue(clampShadow(std::floor(x)));
}

void ShadowCtrl::dragBegan() {
    // Saved unclamped; this is the value an undo restores.
    if (m_ctx) m_oldShadow = m_ctx->device()->shadowRadius();
}

void ShadowCtrl::dragEnded() {
    if (!m_ctx) return;
    QPointer<Device> device = m_ctx->device();
    QPointer<UndoManager> undo = m_ctx->undoManager();
    const double oldValue = m_oldShadow;
    const double newValue = m_tempValue;
    // Both values are captured and the device and undo manager are held through guarded pointers,
    // so the step outlives this row.
    undo->registerUndo(device, [device, undo, oldValue, newValue] {
        Device::setShadowRadiusWithUndo(device, undo, oldValue, newValue);
    });
    withAnimation(Springs::canvas, [&] { device->setShadowRadius(newValue); });
}

void ShadowCtrl::commitValue(double x) {
    // Applies immediately by the slider's path, leaving no undo step.
    setTempValue(x);
}
