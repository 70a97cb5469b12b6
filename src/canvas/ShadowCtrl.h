#pragma once

#include <QPointer>
#include <QWidget>

class ImagePaletteContext;
class InspectorSlider;
class NumberField;

// The shadow row: a number field and a slider over 0 to 20 (whole numbers) for the frame's
// shadow radius. A slider drag leaves one undo step aimed at the frame; a typed value applies
// without one.
class ShadowCtrl : public QWidget {
    Q_OBJECT
public:
    explicit ShadowCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~ShadowCtrl() override;

    double tempValue() const { return m_tempValue; }
    double oldShadow() const { return m_oldShadow; }
    NumberField* field() const { return m_field; }
    InspectorSlider* slider() const { return m_slider; }

    void sliderMoved(double x);
    void dragBegan();
    void dragEnded();
    void commitValue(double x);

    static double clampShadow(double value);

private:
    void setTempValue(double value, bool apply = true, bool force = false);
    void modelShadowChanged();

    QPointer<ImagePaletteContext> m_ctx;
    double m_tempValue = 0;
    double m_oldShadow = 0;
    NumberField* m_field = nullptr;
    InspectorSlider* m_slider = nullptr;
};
