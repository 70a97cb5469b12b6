/*
 * Builds every slider row of the inspector from a SliderRowDescription and gives them one shared
 * behaviour. Five descriptions are defined: radius and shadow come from frameValueRow, inset and
 * padding take their set and setWithUndo from CanvasSizeValue, and inset radius is written out. A
 * SliderRow keeps its own copy of the description and routes each live change through setTempValue
 * to the description's set. A drag is bracketed by dragBegan, which captures m_start, and
 * dragEnded, which calls setWithUndo with it and then empties it. modelChanged follows the model
 * through either the current frame's signal or a canvas signal.
 */
#include "canvas/SliderRow.h"

#include "canvas/DeviceFollower.h"
#include "canvas/InspectorSlots.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "shared/ChangeAnimation.h"
#include "shared/InspectorRow.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {
// A row for a value of the frame alone: its getter, its change signal, its setter and its
// undoable setter, all of the frame the palette shows now.
template <double (Device::*get)() const, void (Device::*changed)(), void (Device::*set)(double),
          void (*setWithUndo)(Device*, UndoManager*, double, double)>
constexpr SliderRowDescription frameValueRow(SliderRowDescription::Label label,
                                             LayoutLimits::Range range) {
    // The lambdas capture nothing and so convert to the description's plain function pointers; the
    // frame's member pointers reach them as template arguments instead of captures.
    return {
        .label = label,
        .range = range,
        .value = [](const ImagePaletteContext& ctx) { return (ctx.device()->*get)(); },
        .deviceChanged = changed,
        .set = [](ImagePaletteContext& ctx, double value,
                  const SliderDragStart&) { (ctx.device()->*set)(value); },
        .setWithUndo =
            [](ImagePaletteContext& ctx, double value, const SliderDragStart& start) {
                // The undoable setter takes the new value first and the drag's start value second.
                setWithUndo(ctx.device(), ctx.undoManager(), value, start.value);
            },
    };
}

// How a drag applies a value that changes the canvas size: the annotations keep where they
// lay, relative to the canvas centre, when the drag began.
template <void (ImagePaletteContext::*set)(const ShapePositions&, double, double, double),
          void (ImagePaletteContext::*setWithUndo)(const ShapePositions&, double, double, double,
                                                   double)>
struct CanvasSizeValue {
    // Each live step is measured from the annotation positions and canvas size captured when the
    // drag began, not from the current ones.
    static void apply(ImagePaletteContext& ctx, double value, const SliderDragStart& start) {
        (ctx.*set)(start.shapePositions, value, start.canvasSize.width(),
                   start.canvasSize.height());
    }
    // The drag's start value becomes the value an undo returns to.
    static void applyWithUndo(ImagePaletteContext& ctx, double value,
                              const SliderDragStart& start) {
        (ctx.*setWithUndo)(start.shapePositions, value, start.value, start.canvasSize.width(),
                           start.canvasSize.height());
    }
};
using InsetValue =
    CanvasSizeValue<&ImagePaletteContext::applyInset, &ImagePaletteContext::setInset>;
using PaddingValue =
    CanvasSizeValue<&ImagePaletteContext::applyPadding, &ImagePaletteContext::setPadding>;
} // namespace

namespace SliderRows {
// A typed inset goes through updateInset rather than set, and the field then shows the model's
// value.
const SliderRowDescription inset{
    .label = {"Inset", InspectorGlyphs::insetDashed, QSize(26, 26)},
    .range = LayoutLimits::inset,
    .value = [](const ImagePaletteContext& ctx) { return ctx.device()->inset(); },
    .deviceChanged = &Device::insetChanged,
    .set = InsetValue::apply,
    .setWithUndo = InsetValue::applyWithUndo,
    .typed = [](ImagePaletteContext& ctx, double value) { ctx.updateInset(value, true); },
};

// With a stepper and no typed handler, stepper clicks and typed values both apply through set,
// leaving no undo step.
const SliderRowDescription insetRadius{
    .label = {"Inset Radius", InspectorGlyphs::insetRadius, QSize(30, 30)},
    .range = LayoutLimits::insetRadius,
    .stepper = true,
    .value = [](const ImagePaletteContext& ctx) { return ctx.device()->insetRadius(); },
    .deviceChanged = &Device::insetRadiusChanged,
    .set = [](ImagePaletteContext& ctx, double value,
              const SliderDragStart&) { ctx.setInsetRadius(value); },
    .setWithUndo =
        [](ImagePaletteContext& ctx, double value, const SliderDragStart& start) {
            ctx.setInsetRadiusWithUndo(value, start.value);
        },
};

// The same template yields the radius row; setting it writes all four corners.
const SliderRowDescription radius =
    frameValueRow<&Device::topLeadingRadius, &Device::topLeadingRadiusChanged,
                  &Device::setAllCornerRadii, &Device::setAllCornerRadiiWithUndo>(
        {"Radius", InspectorGlyphs::radius, QSize(18, 18)}, LayoutLimits::radius);

const SliderRowDescription shadow =
    frameValueRow<&Device::shadowRadius, &Device::shadowRadiusChanged, &Device::setShadowRadius,
                  &Device::setShadowRadiusWithUndo>(
        {"Shadow", InspectorGlyphs::shadow, QSize(20, 23)}, LayoutLimits::shadowRadius);

// Hundredths from the slider, the aspect-ratio slot before the field, a canvas signal instead of a
// frame signal, and a field that shows the floored value: 12.75 reads as 12.
const SliderRowDescription padding{
    .label = {"Padding", InspectorGlyphs::padding, QSize(22, 20)},
    .range = LayoutLimits::padding,
    .wholeNumbers = false,
    .slot = "AspectRatioPanel",
    .value = [](const ImagePaletteContext& ctx) { return ctx.canvasManager()->padding(); },
    .canvasChanged = &CanvasManager::paddingChanged,
    .set = PaddingValue::apply,
    .setWithUndo = PaddingValue::applyWithUndo,
    .typed =
        [](ImagePaletteContext& ctx, double value) {
            // A typed padding is reapplied against the current canvas size, since no drag start
            // exists.
            const QSizeF size = ctx.canvasManager()->canvasSize();
            ctx.reapplyPadding(value, size.width(), size.height());
        },
    .shown = [](double value) { return std::floor(value); },
};
} // namespace SliderRows

SliderRow::SliderRow(const SliderRowDescription& description, ImagePaletteContext* ctx,
                     QWidget* parent, bool applyOnAppear)
    : QWidget(parent), m_description(description), m_ctx(ctx) {
    // Works from the row's own copy, which the signal connections below also read.
    const SliderRowDescription& d = m_description;
    auto* icon = new GlyphWidget(d.label.glyphSize, d.label.glyph, this);
    QList<QWidget*> values;
    // The slot area comes first; when InspectorSlots::make returns null the row simply has no such
    // area.
    if (d.slot) {
        if (QWidget* placed = InspectorSlots::make(QString::fromLatin1(d.slot), ctx, this))
            values << placed;
    }
    m_field = new NumberField(this);
    // Left-to-right order of the values: slot, stepper, field.
    if (d.stepper) {
        m_stepper = new Stepper(m_field, this);
        values << m_stepper;
    }
    values << m_field;
    m_slider = new InspectorSlider(d.range.lowest, d.range.highest, this);
    layoutInspectorRow(this, icon, inspectorCaption(QString::fromLatin1(d.label.text), this),
                       values, m_slider);

    connect(m_slider, &InspectorSlider::dragBegan, this, &SliderRow::dragBegan);
    connect(m_slider, &InspectorSlider::moved, this, &SliderRow::sliderMoved);
    connect(m_slider, &InspectorSlider::dragEnded, this, &SliderRow::dragEnded);
    connect(m_field, &NumberField::committed, this, &SliderRow::commitValue);

    if (!ctx) return;
    {
        // Coming on screen: no animation.
        UnanimatedChange plain;
        // The model value is held to the range first; applyOnAppear decides whether that held
        // value is also written.
        setTempValue(d.range.clamp(d.value(*ctx)), applyOnAppear);
    }
    // Frame rows follow whichever device the follower hands over; canvas rows connect once and
    // then sync by hand, matching the first call the follower's callback makes.
    if (d.deviceChanged) {
        new DeviceFollower(ctx, this, [this](Device* device) {
            modelChanged();
            return QList<QMetaObject::Connection>{
                connect(device, m_description.deviceChanged, this, &SliderRow::modelChanged)};
        });
    } else {
        connect(ctx->canvasManager(), d.canvasChanged, this, &SliderRow::modelChanged);
        modelChanged();
    }
}

SliderRow::~SliderRow() = default;

// Typed rows leave the field alone here, because showModelInField shows the model's value instead.
void SliderRow::setTempValue(double value, bool apply, bool force) {
    m_slider->showValue(value);
    if (!m_description.typed) m_field->showValue(value);
    if (m_tempValue == value && !force) return;
    m_tempValue = value;
    if (!m_ctx || !apply) return;
    withAnimation(Springs::canvas, [&] { m_description.set(*m_ctx, m_tempValue, m_start); });
}

void SliderRow::showModelInField() {
    const double value = m_description.value(*m_ctx);
    // E.g. a padding of 12.75 shows as 12 through `shown`; rows without it show the raw value.
    m_field->showValue(m_description.shown ? m_description.shown(value) : value);
}

void SliderRow::modelChanged() {
    if (!m_ctx) return;
    // Typed rows refresh the field on every model change, inside the range or not.
    if (m_description.typed) showModelInField();
    const double value = m_description.value(*m_ctx);
    if (m_description.range.clamp(value) == value) {
        // Applying what the model already holds would change nothing once the operation that
        // stored it has finished, and must not run in the middle of it.
        withAnimation(Springs::canvas, [&] { setTempValue(value, false); });
        return;
    }
    // Outside the range: held to it and applied once that operation has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Re-read when the queued call runs, since the model may have changed again in the
            // meantime; e.g. an inset of 120 stored against a 0 to 100 range is applied as 100.
            const double held =
                m_ctx ? m_description.range.clamp(m_description.value(*m_ctx)) : m_tempValue;
            withAnimation(Springs::canvas, [&] { setTempValue(held, true, true); });
        },
        Qt::QueuedConnection);
}

void SliderRow::sliderMoved(double x) {
    // A whole-number row turns 37.8 into 37; padding keeps 37.85 as it is.
    setTempValue(m_description.range.clamp(m_description.wholeNumbers ? std::floor(x) : x));
}

void SliderRow::dragBegan() {
    if (!m_ctx) return;
    // Captured before any live step, because CanvasSizeValue::apply reads these during the drag.
    m_start.value = m_description.value(*m_ctx);
    m_start.canvasSize = m_ctx->canvasManager()->canvasSize();
    m_start.shapePositions = m_ctx->shapePositions();
}

void SliderRow::dragEnded() {
    if (!m_ctx) return;
    m_description.setWithUndo(*m_ctx, m_tempValue, m_start);
    // Emptied so that sets made outside a drag see an empty start.
    m_start = {};
}

void SliderRow::commitValue(double x) {
    // Untyped rows take the value by the slider's path, with no undo step.
    if (!m_description.typed) {
        setTempValue(x);
        return;
    }
    if (!m_ctx) return;
    // Held to the range before applying: a typed padding of 350 becomes 300, and the field then
    // shows the model's value.
    const double value = m_description.range.clamp(x);
    withAnimation(Springs::canvas, [&] { m_description.typed(*m_ctx, value); });
    showModelInField();
}

EffectSection addEffectSection(ImagePaletteContext* ctx, QVBoxLayout* into, QWidget* parent) {
    // inspectorSection fills section.rows through the pointer it is given; the three rows are
    // created with the default applyOnAppear and then added in order.
    EffectSection section;
    into->addWidget(inspectorSection(QStringLiteral("Effect"), &section.rows, parent));
    section.inset = new SliderRow(SliderRows::inset, ctx, parent);
    section.radius = new SliderRow(SliderRows::radius, ctx, parent);
    section.shadow = new SliderRow(SliderRows::shadow, ctx, parent);
    for (SliderRow* row : {section.inset, section.radius, section.shadow})
        section.rows->addWidget(row);
    return section;
}
