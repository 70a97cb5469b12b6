#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include "document/Source.h"
class UndoManager;

// The frame around a palette's content (the shot or the code card): corner radii, the inset
// card and the shadow. Radii, shadow and inset are never negative: a negative store keeps 0.
// Only the subclasses NoDevice and MacBookPro2023 are made.
class Device : public QObject {
    Q_OBJECT
public:
    ~Device() override;

    Source* source() const { return m_source; }
    // Does not take ownership; the palette context keeps its sources alive.
    void setSource(Source* value);
    double whRatio() const { return m_whRatio; }
    double insetRadius() const { return m_insetRadius; }
    void setInsetRadius(double value);
    double topLeadingRadius() const { return m_topLeadingRadius; }
    void setTopLeadingRadius(double value);
    double btmLeadingRadius() const { return m_btmLeadingRadius; }
    void setBtmLeadingRadius(double value);
    double btmTrailingRadius() const { return m_btmTrailingRadius; }
    void setBtmTrailingRadius(double value);
    double topTrailingRadius() const { return m_topTrailingRadius; }
    void setTopTrailingRadius(double value);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double value);
    double inset() const { return m_inset; }
    void setInset(double value);

    // Content size in points: the source's for the base.
    virtual double width() const;
    virtual double height() const;
    // Where the shot lies in the content, in content points: all of it for the base, the
    // laptop's screen (the shot stretched onto it) for the laptop frame. Annotations follow
    // this rectangle through every change of the canvas.
    virtual QRectF shotRect() const;

    // Sets the four corners, top leading first, to x (0 for x <= 0).
    void setAllCornerRadii(double x);

    // Undoable forms: register the swapped call on the undo manager, target this device,
    // then apply the new value inside the canvas spring.
    static void setAllCornerRadiiWithUndo(Device* device, UndoManager* undoManager, double newValue,
                                          double oldValue);
    static void setShadowRadiusWithUndo(Device* device, UndoManager* undoManager, double newValue,
                                        double oldValue);

Q_SIGNALS:
    void sourceChanged();
    void whRatioChanged();
    void insetRadiusChanged();
    void topLeadingRadiusChanged();
    void btmLeadingRadiusChanged();
    void btmTrailingRadiusChanged();
    void topTrailingRadiusChanged();
    void shadowRadiusChanged();
    void insetChanged();
    // width() or height() may have changed (new source, or the source's own size).
    void sizeChanged();

protected:
    explicit Device(Source* source, QObject* parent = nullptr);
    // Subclasses whose width()/height() are overrides call this at the end of their
    // constructor, once their virtuals answer.
    void updateWhRatio();

private:
    void setWhRatio(double value);
    static void store(double& field, double value, void (Device::*signal)(), Device* self);

    QPointer<Source> m_source;
    QMetaObject::Connection m_sourceSize;
    double m_whRatio = 1;
    double m_insetRadius = 10;
    double m_topLeadingRadius = 10;
    double m_btmLeadingRadius = 10;
    double m_btmTrailingRadius = 10;
    double m_topTrailingRadius = 10;
    double m_shadowRadius = 5;
    double m_inset = 0;
};

// The plain frame: the content with rounded corners, an optional inset card and a shadow.
class NoDevice : public Device {
    Q_OBJECT
public:
    explicit NoDevice(Source* source, QObject* parent = nullptr);
};

// The laptop mock-up: a fixed 2173 x 1286 point drawing with the shot on its screen.
class MacBookPro2023 : public Device {
    Q_OBJECT
public:
    explicit MacBookPro2023(Source* source, QObject* parent = nullptr);

    static constexpr double radiusOutside = 40;
    static constexpr double radiusInner = 20;
    static constexpr double btm = 24;
    static constexpr double borderWidth = 5;
    static constexpr double screenWidth = 1728;
    static constexpr double screenHeight = 1117;

    double width() const override { return 2173; }
    double height() const override { return 1286; }
    QRectF shotRect() const override { return screen(); }
    // The screen in content points: centred across the drawing, below the rim and the bezel.
    static QRectF screen() {
        return {(2173 - screenWidth) / 2, borderWidth / 2 + radiusInner, screenWidth, screenHeight};
    }
};

// The frame kinds the device picker offers.
enum class Devices { None, MacBookPro2023 };

QString deviceLabel(Devices kind);
// The kind of a frame (None for no frame at all).
Devices deviceKind(const Device* device);
// A new frame of the kind over the source, with the Device defaults.
Device* makeDevice(Devices kind, Source* source, QObject* parent = nullptr);
