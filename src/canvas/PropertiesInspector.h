#pragma once

#include "canvas/SliderRow.h"
#include "document/Device.h"

#include <QPointer>
#include <QWidget>

class DeviceCtrl;
class ImagePaletteContext;
class QScrollArea;
class QVBoxLayout;

// The "Effect" section of a shot's plain frame: inset, inset radius (only while the inset is
// above 0), corner radius and shadow.
class DefaultImageInspector : public QWidget {
    Q_OBJECT
public:
    DefaultImageInspector(ImagePaletteContext* ctx, Device* device, QWidget* parent = nullptr);
    ~DefaultImageInspector() override;

    Device* device() const { return m_device; }
    SliderRow* insetCtrl() const { return m_effect.inset; }
    // Null while the inset is 0.
    SliderRow* insetRadiusCtrl() const;
    SliderRow* radiusCtrl() const { return m_effect.radius; }
    SliderRow* shadowCtrl() const { return m_effect.shadow; }

private:
    void updateInsetRadiusRow(bool building = false);

    QPointer<ImagePaletteContext> m_ctx;
    QPointer<Device> m_device;
    EffectSection m_effect;
    QPointer<SliderRow> m_insetRadius;
};

// The column beside the canvas where the shot is composed: the background picker at the top,
// then the "Image" section (preset, device, padding) and below it the current frame's own
// inspector, which follows the frame as the device picker replaces it.
class PropertiesInspector : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesInspector(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~PropertiesInspector() override;

    static constexpr int columnWidth = 230;

    // As tall as the header and the whole form; a shorter column scrolls the form.
    QSize sizeHint() const override;

    DeviceCtrl* deviceCtrl() const { return m_deviceCtrl; }
    SliderRow* paddingCtrl() const { return m_paddingCtrl; }
    // The current frame's inspector: a DefaultImageInspector, a code card's inspector, or null
    // for a frame without one (the laptop).
    QWidget* deviceInspector() const { return m_deviceInspector; }

    // The inspector a frame shows below the "Image" section, or null when it has none.
    static QWidget* makeDeviceInspector(ImagePaletteContext* ctx, Device* device, QWidget* parent);

private:
    void rebuildDeviceInspector();

    QPointer<ImagePaletteContext> m_ctx;
    DeviceCtrl* m_deviceCtrl = nullptr;
    SliderRow* m_paddingCtrl = nullptr;
    QVBoxLayout* m_scrollLayout = nullptr;
    QPointer<QWidget> m_deviceInspector;
};
