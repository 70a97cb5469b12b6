#include "canvas/DeviceCtrl.h"

#include "canvas/DeviceFollower.h"
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "shared/InspectorRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DeviceCtrl::DeviceCtrl(ImagePaletteContext* ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    m_picker = new QComboBox(this);
    for (Devices kind : {Devices::None, Devices::MacBookPro2023})
        m_picker->addItem(deviceLabel(kind), QVariant::fromValue(int(kind)));
    m_picker->setCurrentIndex(0);
    // As wide as its longest entry, in the small size of the inspector's other values, so
    // the closed picker shows the whole name beside its caption.
    QFont small = m_picker->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_picker->setFont(small);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    wheelOnlyWithFocus(m_picker);
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) setSelectedDeviceType(Devices(m_picker->itemData(index).toInt()));
    });

    layoutInspectorRow(this, new GlyphWidget(QSize(24, 24), InspectorGlyphs::device, this),
                       inspectorCaption(QStringLiteral("Device"), this), {m_picker});

    if (!ctx) return;
    new DeviceFollower(ctx, this, [this](Device* device) {
        updateOffered();
        showSelected();
        return QList<QMetaObject::Connection>{
            connect(device, &Device::sourceChanged, this, &DeviceCtrl::updateOffered)};
    });
}

DeviceCtrl::~DeviceCtrl() = default;

bool DeviceCtrl::isOffered() const {
    return m_ctx && m_ctx->device() && qobject_cast<ImageSource*>(m_ctx->device()->source());
}

void DeviceCtrl::updateOffered() {
    if (!isOffered())
        hide();
    else if (parentWidget()) // a row without a parent is not a window of its own
        show();
}

Devices DeviceCtrl::selectedDeviceType() const {
    return m_ctx ? m_ctx->deviceKind() : Devices(m_picker->currentData().toInt());
}

void DeviceCtrl::showSelected() {
    const int index = m_picker->findData(int(selectedDeviceType()));
    if (m_picker->currentIndex() == index) return;
    const QSignalBlocker block(m_picker);
    m_picker->setCurrentIndex(index);
}

void DeviceCtrl::setSelectedDeviceType(Devices kind) {
    if (m_ctx && isOffered()) m_ctx->chooseDevice(kind);
    // The picker shows the palette's frame, whatever was asked for.
    showSelected();
}
