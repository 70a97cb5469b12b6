#pragma once

#include "document/ImagePaletteContext.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class Device;
class InspectorSlider;
class NumberField;
class Stepper;

// What an inset drag started from.
class InsetCtrlState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double inset = 0;
    ShapePositions shapePositions;
    // Kept across drags: only the inset and the snapshot are cleared.
    QSizeF canvasSize{0, 0};

    void reset();
};

// Keeps a row connected to whatever frame the palette shows now: the device picker replaces
// the frame object, and the row must follow the new one.
class DeviceFollower : public QObject {
    Q_OBJECT
public:
    // connectTo is called with each current device; the connections it returns are dropped
    // when the device changes.
    DeviceFollower(ImagePaletteContext* ctx, QObject* receiver,
                   std::function<QList<QMetaObject::Connection>(Device*)> connectTo);

private:
    void follow();

    QPointer<ImagePaletteContext> m_ctx;
    std::function<QList<QMetaObject::Connection>(Device*)> m_connectTo;
    QList<QMetaObject::Connection> m_connections;
};

// The inset row: a number field and a slider over 0 to 100 (whole numbers). A slider drag
// changes the inset live, the annotations following the canvas centre, and leaves one undo
// step; a typed inset applies at once without one.
class InsetCtrl : public QWidget {
    Q_OBJECT
public:
    explicit InsetCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~InsetCtrl() override;

    double tempInset() const { return m_tempInset; }
    InsetCtrlState* state() const { return m_state; }
    NumberField* field() const { return m_field; }
    InspectorSlider* slider() const { return m_slider; }

    void sliderMoved(double x);
    void dragBegan();
    void dragEnded();
    void commitValue(double x);

    static double clampInset(double value);

private:
    void setTempInset(double value, bool apply = true, bool force = false);
    void modelInsetChanged();

    QPointer<ImagePaletteContext> m_ctx;
    InsetCtrlState* m_state = nullptr;
    double m_tempInset = 0;
    NumberField* m_field = nullptr;
    InspectorSlider* m_slider = nullptr;
};

// The inset-radius row: a stepper with a number field and a slider over 0 to 300 (whole
// numbers). It sets the card's corner radius and, through it, the shot's corners (the radius
// minus the inset). Only a slider drag leaves an undo step.
class InsetRadiusCtrl : public QWidget {
    Q_OBJECT
public:
    // appliedOnAppear: coming on screen applies the model's inset radius once (the shot's
    // corners become the radius minus the inset), as when the row appears because the inset
    // rose above 0. A row built with an inspector that is merely shown again only reads it, so
    // showing the inspector never changes the corners the user set.
    explicit InsetRadiusCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr,
                             bool appliedOnAppear = true);
    ~InsetRadiusCtrl() override;

    double tempInsetRadius() const { return m_tempInsetRadius; }
    double oldInsetRadius() const { return m_oldInsetRadius; }
    Stepper* stepper() const { return m_stepper; }
    NumberField* field() const { return m_field; }
    InspectorSlider* slider() const { return m_slider; }

    void sliderMoved(double x);
    void dragBegan();
    void dragEnded();
    // A step of the stepper or a typed number: taken as it is.
    void commitValue(double x);

    static double clampInsetRadius(double value);

private:
    void setTempInsetRadius(double value, bool apply = true, bool force = false);
    void modelInsetRadiusChanged();

    QPointer<ImagePaletteContext> m_ctx;
    double m_tempInsetRadius = 0;
    double m_oldInsetRadius = 0;
    Stepper* m_stepper = nullptr;
    NumberField* m_field = nullptr;
    InspectorSlider* m_slider = nullptr;
};
