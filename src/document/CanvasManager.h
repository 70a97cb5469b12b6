#pragma once

#include "document/AspectRatio.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

class BackgroundManager;
class Device;
class ImageManager;
class Source;

// The canvas of one palette: the frame around the content, the background catalogue, zoom
// and pan, the aspect ratio and the expansions around the framed content that realise it and
// the padding. Canvas size = content + 2 x inset + 2 x expansion, in each direction.
class CanvasManager : public QObject {
    Q_OBJECT
public:
    // A NoDevice frame over the source, a background catalogue and an ImageManager that keeps
    // the source. Does not take ownership of the source.
    explicit CanvasManager(Source* source, QObject* parent = nullptr);
    ~CanvasManager() override;

    ImageManager* imageManager() const { return m_imageManager; }
    Device* device() const { return m_device; }
    // Replaces the frame (the device picker); the canvas manager adopts a parentless device.
    // The previous frame stays alive while the palette lives, for undo steps aimed at it.
    void setDevice(Device* value);
    BackgroundManager* backgroundManager() const { return m_backgroundManager; }

    double canvasScale() const { return m_canvasScale; }
    void setCanvasScale(double value);
    QPointF canvasScaleAnchor() const { return m_canvasScaleAnchor; }
    void setCanvasScaleAnchor(QPointF value);
    QTransform xform() const { return m_xform; }
    void setXform(const QTransform& value);
    QTransform draggableTransform() const { return m_draggableTransform; }
    void setDraggableTransform(const QTransform& value);
    bool canMoveCanvas() const { return m_canMoveCanvas; }
    void setCanMoveCanvas(bool value);
    QColor color() const { return m_color; }
    void setColor(const QColor& value);
    AspectRatio aspectRatio() const { return m_aspectRatio; }
    // Plain store; ImagePaletteContext::applyAspectRatio is what re-lays the canvas.
    void setAspectRatio(const AspectRatio& value);
    bool isCropping() const { return m_isCropping; }
    void setIsCropping(bool value);

    double minExpandWidth() const { return m_minExpandWidth; }
    double padding() const { return m_padding; }
    double expandWidth() const { return m_expandWidth; }
    double expandHeight() const { return m_expandHeight; }

    double canvasWidth() const;
    double canvasHeight() const;
    QSizeF canvasSize() const;
    // Where the content's top-left corner lies on the canvas.
    QPointF contentOrigin() const;
    // Where the shot lies on the canvas (for the laptop frame, its screen).
    QRectF shotRect() const;

    // expandWidth = minExpandWidth + x, expandHeight follows from the ratio, padding = x
    // rounded to thousandths (halves away from zero), 0 when x is negative.
    void setPadding(double x);
    double heightExpansion(double x) const;
    double widthExpansion(double y) const;
    void updateMinExpandWidth();

    // One zoom step to the target scale; factor < 1 zooms out. At the limits (0.1, 100) a
    // step further out or in pins the limit without animation.
    void zoom(double scale, double factor);

    static constexpr double minScale = 0.1;
    static constexpr double maxScale = 100;
    // The zoom a canvas starts at, which the zoom picker shows as "100%".
    static double startScale();
    // The largest zoom that shows content of `size` whole inside `room`, rounded down to a
    // whole percentage (never below 1 %), so the zoom picker shows a whole number.
    static double fittingScale(QSizeF size, QSizeF room);

Q_SIGNALS:
    void deviceChanged();
    void canvasScaleChanged();
    void canvasScaleAnchorChanged();
    void xformChanged();
    void draggableTransformChanged();
    void canMoveCanvasChanged();
    void colorChanged();
    void aspectRatioChanged();
    void isCroppingChanged();
    void minExpandWidthChanged();
    void paddingChanged();
    void expandWidthChanged();
    void expandHeightChanged();
    // canvasWidth()/canvasHeight() may have changed: frame, content, inset or expansions.
    void canvasSizeChanged();

private:
    void setMinExpandWidth(double value);
    void setExpandWidth(double value);
    void setExpandHeight(double value);
    void setStoredPadding(double value);
    void watchDevice();
    // W0 / H0: the framed content (content + 2 x inset).
    double framedWidth() const;
    double framedHeight() const;

    BackgroundManager* m_backgroundManager = nullptr;
    double m_canvasScale;
    QPointF m_canvasScaleAnchor{0.5, 0.5};
    QTransform m_xform;
    QTransform m_draggableTransform;
    bool m_canMoveCanvas = true;
    QColor m_color;
    AspectRatio m_aspectRatio;
    bool m_isCropping = false;
    double m_minExpandWidth = 0;
    double m_padding = 100;
    double m_expandWidth = 100;
    double m_expandHeight = 100;
    Device* m_device = nullptr;
    ImageManager* m_imageManager = nullptr;
    QMetaObject::Connection m_deviceSize;
};
