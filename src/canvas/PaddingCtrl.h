#pragma once

#include "document/ImagePaletteContext.h"
#include "document/LayoutLimits.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class InspectorSlider;
class NumberField;

// The canvas as it was when a padding drag began.
class PaddingCtrlState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double xPadding = 0;
    double yPadding = 0;
    double padding = 0;
    QSizeF canvasSize{0, 0};
    ShapePositions shapePositions;

    void reset();
};

// The padding row of the inspector: the aspect-ratio button, a number field and a slider over
// 0 to 300. A slider drag moves the padding live, the annotations following the canvas
// centre, and leaves one undo step; a typed value applies at once without one.
class PaddingCtrl : public QWidget {
    Q_OBJECT
public:
    explicit PaddingCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~PaddingCtrl() override;

    double tempValue() const { return m_tempValue; }
    PaddingCtrlState* state() const { return m_state; }
    NumberField* field() const { return m_field; }
    InspectorSlider* slider() const { return m_slider; }

    // The row's reactions, as the widgets drive them.
    void sliderMoved(double x);
    void dragBegan();
    void dragEnded();
    void commitValue(double v);

    static constexpr double maximum = LayoutLimits::padding.highest;

private:
    void setTempValue(double value, bool apply = true);
    void modelPaddingChanged();
    void showPadding();

    QPointer<ImagePaletteContext> m_ctx;
    PaddingCtrlState* m_state = nullptr;
    double m_tempValue = 0;
    NumberField* m_field = nullptr;
    InspectorSlider* m_slider = nullptr;
};
