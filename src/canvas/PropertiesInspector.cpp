#include "canvas/PropertiesInspector.h"

#include "canvas/DeviceCtrl.h"
#include "canvas/DeviceFollower.h"
#include "canvas/InspectorSlots.h"
#include "canvas/SliderRow.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "shared/InspectorRow.h"
#include "shared/WindowPixels.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// 200 points of background picker below 20 points of padding.
constexpr int kHeaderHeight = 200 + 20;
} // namespace

DefaultImageInspector::DefaultImageInspector(ImagePaletteContext* ctx, Device* device,
                                             QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_device(device) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_effect = addEffectSection(ctx, layout, this);
    if (!ctx) return;
    // The condition reads the palette's current frame, not the one this form was made for.
    updateInsetRadiusRow(true);
    new DeviceFollower(ctx, this, [this](Device* current) {
        updateInsetRadiusRow();
        return QList<QMetaObject::Connection>{
            connect(current, &Device::insetChanged, this, [this] { updateInsetRadiusRow(); })};
    });
}

DefaultImageInspector::~DefaultImageInspector() = default;

SliderRow* DefaultImageInspector::insetRadiusCtrl() const {
    return m_insetRadius;
}

void DefaultImageInspector::updateInsetRadiusRow(bool building) {
    const bool wanted = m_ctx && m_ctx->device() && m_ctx->device()->inset() > 0;
    if (wanted && !m_insetRadius) {
        // A fresh row each time it comes on screen: it reads the model as it appears.
        m_insetRadius = new SliderRow(SliderRows::insetRadius, m_ctx, this, !building);
        m_effect.rows->insertWidget(1, m_insetRadius);
    } else if (!wanted && m_insetRadius) {
        delete m_insetRadius;
    }
}

PropertiesInspector::PropertiesInspector(ImagePaletteContext* ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    setFixedWidth(columnWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* hv = new QVBoxLayout(header);
    // The picker's title starts where the sections' titles below it do.
    hv->setContentsMargins(10, 16, 10, 0);
    hv->setSpacing(4);
    hv->addWidget(inspectorSectionTitle(QStringLiteral("Background"), header));
    // The picker keeps its own height (its frame fits the swatch area); the header's room left
    // over lies below the frame, not inside it.
    if (QWidget* picker = InspectorSlots::make(QStringLiteral("Backgrounds"), ctx, header))
        hv->addWidget(picker);
    hv->addStretch(1);
    layout->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab stops at the rows' controls (and scrolls them into view), not at the column.
    scroll->setFocusPolicy(Qt::NoFocus);
    useThinScrollBars(scroll);
    auto* content = new QWidget(scroll);
    m_scrollLayout = new QVBoxLayout(content);
    m_scrollLayout->setContentsMargins(0, 0, 0, 10);
    m_scrollLayout->setSpacing(10);
    // The column has a fixed width: rows share it rather than pushing the content wider than
    // the viewport, where their right edge (values, pickers) would be cut off.
    m_scrollLayout->setSizeConstraint(QLayout::SetNoConstraint);
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    QVBoxLayout* imageRows = nullptr;
    m_scrollLayout->addWidget(inspectorSection(QStringLiteral("Image"), &imageRows, content));
    if (QWidget* preset = InspectorSlots::make(QStringLiteral("PresetCtrl"), ctx, content))
        imageRows->addWidget(preset);
    m_deviceCtrl = new DeviceCtrl(ctx, content);
    imageRows->addWidget(m_deviceCtrl);
    m_paddingCtrl = new SliderRow(SliderRows::padding, ctx, content);
    imageRows->addWidget(m_paddingCtrl);
    m_scrollLayout->addStretch(1);
    // One surface from top to bottom: the column's tint and its edge line show through the
    // scrolling part as they do behind the background picker.
    setContentPaintedBeneath(scroll, content);
    layout->addWidget(scroll, 1);

    if (!ctx) return;
    connect(ctx->canvasManager(), &CanvasManager::deviceChanged, this,
            &PropertiesInspector::rebuildDeviceInspector);
    rebuildDeviceInspector();
}

PropertiesInspector::~PropertiesInspector() = default;

QSize PropertiesInspector::sizeHint() const {
    const QWidget* content = m_scrollLayout->parentWidget();
    return {columnWidth, kHeaderHeight + content->sizeHint().height() + 2};
}

QWidget* PropertiesInspector::makeDeviceInspector(ImagePaletteContext* ctx, Device* device,
                                                  QWidget* parent) {
    if (!qobject_cast<NoDevice*>(device)) return nullptr; // the laptop brings no inspector
    Source* source = device->source();
    if (source && source->inherits("CodeSource"))
        return InspectorSlots::make(QStringLiteral("CodeViewInspector"), ctx, parent);
    return new DefaultImageInspector(ctx, device, parent);
}

void PropertiesInspector::rebuildDeviceInspector() {
    delete m_deviceInspector;
    if (!m_ctx) return;
    QWidget* content = m_scrollLayout->parentWidget();
    m_deviceInspector = makeDeviceInspector(m_ctx, m_ctx->device(), content);
    if (m_deviceInspector) m_scrollLayout->insertWidget(1, m_deviceInspector);
    updateGeometry();
}
