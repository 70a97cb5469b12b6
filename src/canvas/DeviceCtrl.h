#pragma once

#include "document/Device.h"

#include <QPointer>
#include <QWidget>

class ImagePaletteContext;
class QComboBox;

// The device row of the inspector: a picker between no frame and the laptop frame. Choosing
// builds a fresh frame of that kind over the current source (the Device defaults, nothing
// carried over), with no undo step. Shown only while the source is a shot.
class DeviceCtrl : public QWidget {
    Q_OBJECT
public:
    explicit DeviceCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~DeviceCtrl() override;

    // The palette's current frame: the picker always shows it, also when the row is made anew
    // (after pin and unpin) over a palette that shows the laptop.
    Devices selectedDeviceType() const;
    // What choosing an entry does (ImagePaletteContext::chooseDevice).
    void setSelectedDeviceType(Devices kind);
    QComboBox* picker() const { return m_picker; }
    // Whether the row has anything to offer now (the source is a shot).
    bool isOffered() const;

private:
    void updateOffered();
    void showSelected();

    QPointer<ImagePaletteContext> m_ctx;
    QComboBox* m_picker = nullptr;
};
