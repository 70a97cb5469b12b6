/*
 * Drives two inspector rows over the palette's current device: the inset and the inset radius.
 * Each row keeps a temporary value that its slider and field show, and moving the slider applies
 * that value live through the context. A drag's begin and end bracket the change, so the end can
 * hand the context both the final and the starting value. A DeviceFollower reconnects each row
 * whenever the frame object is replaced, and the model's value flows back through
 * modelInsetChanged or modelInsetRadiusChanged.
 */
#include "canvas/InsetCtrl.h"

#include "canvas/InspectorRow.h"
#include "document/CanvasManager.h"
#include "document/ChangeAnimation.h"
#include "document/Device.h"
#include "document/LayoutLimits.h"
#include "document/ShapeManager.h"

#include <QLabel>
#include <cmath>

void InsetCtrlState::reset() {
    inset = 0;
    shapePositions.clear();
}

DeviceFollower::DeviceFollower(ImagePaletteContext* ctx, QObject* receiver,
                               std::function<QList<QMetaObject::Connection>(Device*)> connectTo)
    : QObject(receiver), m_ctx(ctx), m_connectTo(std::move(connectTo)) {
    if (!ctx) return;
    connect(ctx->canvasManager(), &CanvasManager::deviceChanged, this, &DeviceFollower::follow);
    follow();
}

void DeviceFollower::follow() {
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_ctx && m_ctx->device()) m_connections = m_connectTo(m_ctx->device());
}

// --- Inset

double InsetCtrl::clampInset(double value) {
    // Pins the value into LayoutLimits::inset, checking the lower bound first; a value inside the
    // range comes back unchanged.
    if (value < LayoutLimits::inset.lowest) return LayoutLimits::inset.lowest;
    if (value > LayoutLimits::inset.highest) return LayoutLimits::inset.highest;
    return value;
}

InsetCtrl::InsetCtrl(ImagePaletteContext* ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_state(new InsetCtrlState(this)) {
    auto* icon = new GlyphWidget(QSize(26, 26), InspectorGlyphs::insetDashed, this);
    m_field = new NumberField(this);
    m_slider = new InspectorSlider(0, 100, this);
    layoutInspectorRow(this, icon, inspectorCaption(QStringLiteral("Inset"), this), {m_field},
                       m_slider);

    connect(m_slider, &InspectorSlider::dragBegan, this, &InsetCtrl::dragBegan);
    connect(m_slider, &InspectorSlider::moved, this, &InsetCtrl::sliderMoved);
    connect(m_slider, &InspectorSlider::dragEnded, this, &InsetCtrl::dragEnded);
    connect(m_field, &NumberField::committed, this, &InsetCtrl::commitValue);

    // Without a context the row keeps its defaults and follows nothing.
    if (!ctx) return;
    {
        // Coming on screen: no animation.
        UnanimatedChange plain;
        // m_tempInset starts at 0, so a model inset of 0 returns early in setTempInset and nothing
        // is applied; any other value is applied once, with the state's still empty shape
        // snapshot.
        setTempInset(clampInset(ctx->device()->inset()));
    }
    // Runs modelInsetChanged for the current device at once, again whenever the device object is
    // replaced, and on each insetChanged of that device.
    new DeviceFollower(ctx, this, [this](Device* device) {
        modelInsetChanged();
        return QList<QMetaObject::Connection>{
            connect(device, &Device::insetChanged, this, &InsetCtrl::modelInsetChanged)};
    });
}

InsetCtrl::~InsetCtrl() = default;

void InsetCtrl::setTempInset(double value, bool apply, bool force) {
    // Clamped before the slider shows it and before the comparison, so a value that clamps to the
    // current one changes nothing.
    value = clampInset(value);
    m_slider->showValue(value);
    if (m_tempInset == value && !force) return;
    m_tempInset = value;
    if (!m_ctx || !apply) return;
    // Uses the shapes and canvas size recorded by dragBegan, so each live step starts from the
    // drag's original layout rather than from the previous step.
    withAnimation(Springs::canvas, [&] {
        m_ctx->applyInset(m_state->shapePositions, m_tempInset, m_state->canvasSize.width(),
                          m_state->canvasSize.height());
    });
}

void InsetCtrl::modelInsetChanged() {
    if (!m_ctx) return;
    const double inset = m_ctx->device()->inset();
    m_field->showValue(inset);
    // The first callback only moves the slider, the second reads the model's clamped inset (or the
    // temporary one without a context), the third reapplies a value with force even when it equals
    // the temporary one.
    followModelValue(
        this, inset, clampInset(inset),
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempInset(v, false); }); },
        [this] { return m_ctx ? clampInset(m_ctx->device()->inset()) : m_tempInset; },
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempInset(v, true, true); }); });
}

void InsetCtrl::sliderMoved(double x) {
    // Drops the fraction: a slider at 12.7 gives an inset of 12.
    setTempInset(std::floor(x));
}

void InsetCtrl::dragBegan() {
    if (!m_ctx) return;
    // The starting inset, canvas size and each shape's rectangle keyed by its id stay fixed for
    // every sliderMoved until dragEnded.
    m_state->inset = m_ctx->device()->inset();
    m_state->canvasSize = m_ctx->canvasManager()->canvasSize();
    m_state->shapePositions.clear();
    for (const ShapePtr& shape : m_ctx->shapeManager()->shapeSet())
        m_state->shapePositions.insert(shape->id(), shape->rect());
}

void InsetCtrl::dragEnded() {
    if (!m_ctx) return;
    // Hands the context the final and the starting inset with the starting layout, then empties
    // the snapshot.
    m_ctx->setInset(m_state->shapePositions, m_tempInset, m_state->inset,
                    m_state->canvasSize.width(), m_state->canvasSize.height());
    m_state->reset();
}

void InsetCtrl::commitValue(double x) {
    if (!m_ctx) return;
    // For example 130 becomes 100 and -5 becomes 0.
    const double v = x < 0 ? 0 : std::min(x, 100.0);
    withAnimation(Springs::canvas, [&] { m_ctx->updateInset(v, true); });
    // Shows what the model holds after the update, so the field reflects any adjustment the
    // context made.
    m_field->showValue(m_ctx->device()->inset());
}

// --- Inset radius

double InsetRadiusCtrl::clampInsetRadius(double value) {
    // Checks the upper bound of LayoutLimits::insetRadius first; values in range pass through.
    if (value > LayoutLimits::insetRadius.highest) return LayoutLimits::insetRadius.highest;
    if (value < LayoutLimits::insetRadius.lowest) return LayoutLimits::insetRadius.lowest;
    return value;
}

InsetRadiusCtrl::InsetRadiusCtrl(ImagePaletteContext* ctx, QWidget* parent, bool appliedOnAppear)
    : QWidget(parent), m_ctx(ctx) {
    auto* icon = new GlyphWidget(QSize(30, 30), InspectorGlyphs::insetRadius, this);
    m_field = new NumberField(this);
    m_stepper = new Stepper(m_field, this);
    m_slider = new InspectorSlider(0, 300, this);
    layoutInspectorRow(this, icon, inspectorCaption(QStringLiteral("Inset Radius"), this),
                       {m_stepper, m_field}, m_slider);

    connect(m_slider, &InspectorSlider::dragBegan, this, &InsetRadiusCtrl::dragBegan);
    connect(m_slider, &InspectorSlider::moved, this, &InsetRadiusCtrl::sliderMoved);
    connect(m_slider, &InspectorSlider::dragEnded, this, &InsetRadiusCtrl::dragEnded);
    connect(m_field, &NumberField::committed, this, &InsetRadiusCtrl::commitValue);

    if (!ctx) return;
    {
        UnanimatedChange plain;
        // appliedOnAppear decides whether this first value reaches the context; since
        // m_tempInsetRadius starts at 0, a model radius of 0 is never applied either way.
        setTempInsetRadius(clampInsetRadius(ctx->device()->insetRadius()), appliedOnAppear);
    }
    new DeviceFollower(ctx, this, [this](Device* device) {
        modelInsetRadiusChanged();
        return QList<QMetaObject::Connection>{connect(device, &Device::insetRadiusChanged, this,
                                                      &InsetRadiusCtrl::modelInsetRadiusChanged)};
    });
}

InsetRadiusCtrl::~InsetRadiusCtrl() = default;

void InsetRadiusCtrl::setTempInsetRadius(double value, bool apply, bool force) {
    m_slider->showValue(value);
    m_field->showValue(value);
    // Slider and field are both updated before the early return, so a repeated value still
    // refreshes the display.
    if (m_tempInsetRadius == value && !force) return;
    m_tempInsetRadius = value;
    if (!m_ctx || !apply) return;
    withAnimation(Springs::canvas, [&] { m_ctx->setInsetRadius(m_tempInsetRadius); });
}

void InsetRadiusCtrl::modelInsetRadiusChanged() {
    if (!m_ctx) return;
    const double value = m_ctx->device()->insetRadius();
    followModelValue(
        this, value, clampInsetRadius(value),
        [this](double v) { withAnimation(Springs::canvas, [&] { setTempInsetRadius(v, false); }); },
        [this] {
            return m_ctx ? clampInsetRadius(m_ctx->device()->insetRadius()) : m_tempInsetRadius;
        },
        [this](double v) {
            withAnimation(Springs::canvas, [&] { setTempInsetRadius(v, true, true); });
        });
}

void InsetRadiusCtrl::sliderMoved(double x) {
    // Floored, then clamped: 45.9 becomes 45.
    setTempInsetRadius(clampInsetRadius(std::floor(x)));
}

void InsetRadiusCtrl::dragBegan() {
    // The radius before the drag, passed to setInsetRadiusWithUndo at the end alongside the final
    // value.
    if (m_ctx) m_oldInsetRadius = m_ctx->device()->insetRadius();
}

void InsetRadiusCtrl::dragEnded() {
    if (m_ctx) m_ctx->setInsetRadiusWithUndo(m_tempInsetRadius, m_oldInsetRadius);
}

void InsetRadiusCtrl::commitValue(double x) {
    // Neither clamped nor floored here: the value goes to the context as typed or stepped.
    setTempInsetRadius(x);
}
