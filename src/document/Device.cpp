/*
 * Device frames hold a source and take their size from it. They keep the ratio of the framed size
 * (content plus twice the inset) current whenever the source, its size or the inset changes. The
 * radius and inset setters share one store that clamps at zero and notifies only on a real change.
 * The WithUndo helpers register the reverse step before animating the change, so undo and redo
 * alternate by swapping the old and new values. Free functions map between the Devices enum and
 * the concrete frame classes.
 */
#include "document/Device.h"

#include "document/Source.h"
#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"

Device::Device(Source* source, QObject* parent) : QObject(parent) {
    setSource(source);
}

Device::~Device() = default;

// Connecting to the new source's size signal makes later resizes refresh the ratio and emit
// sizeChanged as well. A null source leaves width and height at 0.
void Device::setSource(Source* value) {
    if (m_source == value) return;
    if (m_sourceSize) disconnect(m_sourceSize);
    m_source = value;
    if (value) {
        m_sourceSize = connect(value, &Source::sizeChanged, this, [this] {
            updateWhRatio();
            Q_EMIT sizeChanged();
        });
    }
    Q_EMIT sourceChanged();
    updateWhRatio();
    Q_EMIT sizeChanged();
}

double Device::width() const {
    return m_source ? m_source->width() : 0;
}

double Device::height() const {
    return m_source ? m_source->height() : 0;
}

void Device::updateWhRatio() {
    // Example: 800x600 with inset 20 gives 840 / 640 = 1.3125. A null source with no inset gives 0
    // / 0, which is NaN.
    setWhRatio((width() + 2 * m_inset) / (height() + 2 * m_inset));
}

void Device::setWhRatio(double value) {
    // NaN never equals itself; one notification for a lasting NaN is enough.
    if (m_whRatio == value || (value != value && m_whRatio != m_whRatio)) return;
    m_whRatio = value;
    Q_EMIT whRatioChanged();
}

// Negative values are stored as 0. The signal is passed as a member pointer so every setter shares
// this one rule.
void Device::store(double& field, double value, void (Device::*signal)(), Device* self) {
    if (value < 0) value = 0;
    if (field == value) return;
    field = value;
    Q_EMIT(self->*signal)();
}

void Device::setInsetRadius(double value) {
    store(m_insetRadius, value, &Device::insetRadiusChanged, this);
}

void Device::setTopLeadingRadius(double value) {
    store(m_topLeadingRadius, value, &Device::topLeadingRadiusChanged, this);
}

void Device::setBtmLeadingRadius(double value) {
    store(m_btmLeadingRadius, value, &Device::btmLeadingRadiusChanged, this);
}

void Device::setBtmTrailingRadius(double value) {
    store(m_btmTrailingRadius, value, &Device::btmTrailingRadiusChanged, this);
}

void Device::setTopTrailingRadius(double value) {
    store(m_topTrailingRadius, value, &Device::topTrailingRadiusChanged, this);
}

void Device::setShadowRadius(double value) {
    store(m_shadowRadius, value, &Device::shadowRadiusChanged, this);
}

void Device::setInset(double value) {
    // The clamp can leave the field unchanged, so the ratio and size refresh only when the stored
    // inset really moved.
    const double before = m_inset;
    store(m_inset, value, &Device::insetChanged, this);
    if (m_inset != before) {
        updateWhRatio();
        Q_EMIT sizeChanged();
    }
}

void Device::setAllCornerRadii(double x) {
    // Each corner goes through store, so each emits its own signal, and only if that corner
    // changes.
    const double r = x <= 0 ? 0 : x;
    setTopLeadingRadius(r);
    setTopTrailingRadius(r);
    setBtmTrailingRadius(r);
    setBtmLeadingRadius(r);
}

void Device::setAllCornerRadiiWithUndo(Device* device, UndoManager* undoManager, double newValue,
                                       double oldValue) {
    if (!device) return;
    if (undoManager) {
        QPointer<UndoManager> manager(undoManager);
        // The undo step calls this same function with the values swapped, which registers the redo
        // in turn. If the manager is gone by then, the replay changes the radii without
        // registering a further step.
        undoManager->registerUndo(device, [device, manager, newValue, oldValue] {
            setAllCornerRadiiWithUndo(device, manager, oldValue, newValue);
        });
    }
    withAnimation(Springs::canvas, [&] { device->setAllCornerRadii(newValue); });
}

void Device::setShadowRadiusWithUndo(Device* device, UndoManager* undoManager, double newValue,
                                     double oldValue) {
    if (!device) return;
    if (undoManager) {
        QPointer<UndoManager> manager(undoManager);
        undoManager->registerUndo(device, [device, manager, newValue, oldValue] {
            setShadowRadiusWithUndo(device, manager, oldValue, newValue);
        });
    }
    withAnimation(Springs::canvas, [&] { device->setShadowRadius(newValue); });
}

NoDevice::NoDevice(Source* source, QObject* parent) : Device(source, parent) {}

MacBookPro2023::MacBookPro2023(Source* source, QObject* parent) : Device(source, parent) {
    // The base constructor ran before this class's size overrides were in place.
    updateWhRatio();
}

QString deviceLabel(Devices kind) {
    switch (kind) {
    case Devices::None:
        return QStringLiteral("None");
    case Devices::MacBookPro2023:
        return QStringLiteral("MacBook Pro 2023");
    }
    // Reached only for a value outside the enum, giving an empty label.
    return {};
}

QRectF Device::shotRect() const {
    // For the base frame, the shot fills the content exactly, measured from the content origin.
    return {0, 0, width(), height()};
}

Devices deviceKind(const Device* device) {
    // Any frame that is not the laptop class, including a null pointer, counts as None.
    return qobject_cast<const MacBookPro2023*>(device) ? Devices::MacBookPro2023 : Devices::None;
}

Device* makeDevice(Devices kind, Source* source, QObject* parent) {
    // Any kind other than the laptop builds the plain frame.
    if (kind == Devices::MacBookPro2023) return new MacBookPro2023(source, parent);
    return new NoDevice(source, parent);
}
