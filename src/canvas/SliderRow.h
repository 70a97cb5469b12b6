#pragma once

#include "document/ImagePaletteContext.h"
#include "document/LayoutLimits.h"

#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QWidget>

class CanvasManager;
class Device;
class InspectorSlider;
class NumberField;
class QPainter;
class QVBoxLayout;
class Stepper;

// The model as it was when a slider drag began; empty outside a drag.
struct SliderDragStart {
    double value = 0;
    QSizeF canvasSize{0, 0};
    ShapePositions shapePositions;
};

// One slider row of the inspector, as data: its look and the model value it edits. Every row
// built from a description behaves the same way:
//   - a slider drag (and a keyboard step, a wheel turn or a click on the groove, each a drag of
//     its own) applies the value live and, when it ends, leaves one undo step back to where it
//     began;
//   - a typed number, or a click on the stepper's arrows, applies at once and leaves none;
//   - the row follows the model, and the frame the palette shows now: a value inside the
//     range is shown; one outside it is held to the range and applied, once the operation
//     that stored it has finished.
struct SliderRowDescription {
    // The caption, under a glyph of the given size.
    struct Label {
        const char* text;
        void (*glyph)(QPainter&, const QWidget&);
        QSize glyphSize;
    } label;
    LayoutLimits::Range range;
    // The slider gives whole numbers (rounded down); otherwise its hundredths as they come.
    bool wholeNumbers = true;
    // Two arrows beside the field that step it by one.
    bool stepper = false;
    // The place before the field that another area fills (see InspectorSlots), if any.
    const char* slot = nullptr;

    // The model value the row shows.
    double (*value)(const ImagePaletteContext&) = nullptr;
    // What says that value changed: a signal of the current frame or one of the canvas.
    void (Device::*deviceChanged)() = nullptr;
    void (CanvasManager::*canvasChanged)() = nullptr;
    // Applies a value, live during a drag; `start` is the drag's start, empty outside one.
    void (*set)(ImagePaletteContext&, double value, const SliderDragStart& start) = nullptr;
    // Applies the value a drag ended at, registering the one undo step back to `start`.
    void (*setWithUndo)(ImagePaletteContext&, double value, const SliderDragStart& start) = nullptr;
    // For a value that changes the canvas size: how a typed one applies, held to the range,
    // and the field then shows the model's value through `shown` (as it is when null).
    // Without it a typed value goes through `set` as typed, and the field shows the row's own
    // value.
    void (*typed)(ImagePaletteContext&, double value) = nullptr;
    double (*shown)(double value) = nullptr;
};

// The rows of the inspector's "Image" and "Effect" sections.
namespace SliderRows {
// The margin the canvas adds around the frame's content, 0 to 100; the annotations follow
// the canvas centre.
extern const SliderRowDescription inset;
// The corner radius of the inset card, 0 to 300, and through it the shot's corners (the
// radius minus the inset), with a stepper beside the field.
extern const SliderRowDescription insetRadius;
// All four corners of the shot together, 0 to 200; it shows the top-leading one.
extern const SliderRowDescription radius;
// The frame's shadow radius, 0 to 20.
extern const SliderRowDescription shadow;
// The padding around the frame, 0 to 300 in hundredths, shown whole, with the aspect-ratio
// button before the field; the annotations follow the canvas centre.
extern const SliderRowDescription padding;
} // namespace SliderRows

// An inspector row built from its description: the glyph over its caption, the field (with
// what the description puts before it) and the slider (see layoutInspectorRow).
class SliderRow : public QWidget {
    Q_OBJECT
public:
    // applyOnAppear: coming on screen applies the model's value once, held to the range (the
    // inset radius row appearing because the inset rose above 0 sets the shot's corners to the
    // radius minus the inset). A row made anew by an inspector that is merely shown again only
    // reads it, so showing the inspector never changes what the user set.
    SliderRow(const SliderRowDescription& description, ImagePaletteContext* ctx,
              QWidget* parent = nullptr, bool applyOnAppear = true);
    ~SliderRow() override;

    double tempValue() const { return m_tempValue; }
    NumberField* field() const { return m_field; }
    InspectorSlider* slider() const { return m_slider; }
    // Null unless the description asks for one.
    Stepper* stepper() const { return m_stepper; }

    // The row's reactions, as its widgets drive them.
    void dragBegan();
    void sliderMoved(double x);
    void dragEnded();
    void commitValue(double x);

private:
    void setTempValue(double value, bool apply = true, bool force = false);
    void modelChanged();
    void showModelInField();

    const SliderRowDescription m_description;
    QPointer<ImagePaletteContext> m_ctx;
    SliderDragStart m_start;
    double m_tempValue = 0;
    NumberField* m_field = nullptr;
    Stepper* m_stepper = nullptr;
    InspectorSlider* m_slider = nullptr;
};

// The "Effect" section that a shot's plain frame and a code card both show, added to `into`:
// the inset, corner-radius and shadow rows, in that order.
struct EffectSection {
    // The section's rows, for one that comes and goes (the inset radius).
    QVBoxLayout* rows = nullptr;
    SliderRow* inset = nullptr;
    SliderRow* radius = nullptr;
    SliderRow* shadow = nullptr;
};
EffectSection addEffectSection(ImagePaletteContext* ctx, QVBoxLayout* into, QWidget* parent);
