#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class ImagePaletteContext;
class InspectorSlider;
class NumberField;

// The corner radius when a radius drag began; kept after the drag.
class RadiusCtrlState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    double radius = 0;
};

// The corner-radius row: a number field and a slider over 0 to 200 (whole numbers) that set
// all four corners of the shot together. It shows the top-leading radius. A slider drag
// leaves one undo step aimed at the frame; a typed value applies without one.
class RadiusCtrl : public QWidget {
    Q_OBJECT
public:
    explicit RadiusCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~RadiusCtrl() override;

    double tempValue() const { return m_tempValue; }
    RadiusCtrlState* state() const { return m_state; }
    NumberField* field() const { return m_field; }
    InspectorSlider* slider() const { return m_slider; }

    void sliderMoved(double x);
    void dragBegan();
    void dragEnded();
    void commitValue(double x);

    static double clampRadius(double value);

private:
    void setTempValue(double value, bool apply = true, bool force = false);
    void modelRadiusChanged();

    QPointer<ImagePaletteContext> m_ctx;
    RadiusCtrlState* m_state = nullptr;
    double m_tempValue = 0;
    NumberField* m_field = nullptr;
    InspectorSlider* m_slider = nullptr;
};
