/*
 * Holds one palette's canvas geometry and view state, and derives the canvas size from the device
 * frame: the framed size is the device size plus twice its inset, and the canvas adds twice the
 * expansion on each axis. Padding sets the horizontal expansion on top of the minimum the aspect
 * ratio needs, and the vertical expansion follows from the ratio, so updateMinExpandWidth must run
 * before setPadding whenever the frame or the ratio changes. Each setter notifies only on a real
 * change. The device's size changes reach canvasSizeChanged through the one connection kept in
 * m_deviceSize.
 */
#include "document/CanvasManager.h"

#include "document/BackgroundManager.h"
#include "document/Device.h"
#include "document/ImageManager.h"
#include "shared/ChangeAnimation.h"
#include "shared/NamedColors.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// A hair above 1 (five units in the last place) on purpose: a first "reset to 100 %" is then
// a real change and notifies.
const double initialCanvasScale = std::bit_cast<double>(quint64(0x3FF0000000000005ULL));

// Plain == treats NaN as unequal to itself, which would make a setter notify again each time a NaN
// is stored again.
bool sameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

CanvasManager::CanvasManager(Source* source, QObject* parent)
    : QObject(parent), m_backgroundManager(new BackgroundManager(this)),
      m_canvasScale(initialCanvasScale), m_color(NamedColors::red()) {
    // The device is built in the body, so watchDevice runs here to forward its size changes. The
    // image manager is then given the same source.
    m_device = new NoDevice(source, this);
    watchDevice();
    m_imageManager = new ImageManager(this);
    m_imageManager->setOriginalSource(source);
}

CanvasManager::~CanvasManager() = default;

double CanvasManager::startScale() {
    return initialCanvasScale;
}

double CanvasManager::fittingScale(QSizeF size, QSizeF room) {
    // The negated tests also catch NaN and negative sizes. Example: size 2000x1000 in room
    // 1000x800 gives min(0.5, 0.8) = 0.5, floor(50 + 1e-9) = 50, result 0.5. An exact ratio of
    // 0.004 gives 0 % and is raised to 1 %, so 0.01.
    if (!(size.width() > 0) || !(size.height() > 0)) return startScale();
    const double exact = std::min(room.width() / size.width(), room.height() / size.height());
    // The tolerance keeps a ratio that is a whole percentage in decimal (0.5) from dropping a
    // step through binary rounding.
    const double percent = std::floor(exact * 100 + 1e-9);
    return std::max(percent, 1.0) / 100;
}

void CanvasManager::watchDevice() {
    // Dropping the old connection first stops a replaced frame from still driving
    // canvasSizeChanged.
    if (m_deviceSize) disconnect(m_deviceSize);
    if (m_device)
        m_deviceSize =
            connect(m_device, &Device::sizeChanged, this, &CanvasManager::canvasSizeChanged);
}

void CanvasManager::setDevice(Device* value) {
    // A null device is ignored, so m_device stays set after construction and the size getters can
    // dereference it.
    if (!value || m_device == value) return;
    // Only a parentless device is adopted. One that already has a parent keeps its owner.
    if (!value->parent()) value->setParent(this);
    m_device = value;
    watchDevice();
    Q_EMIT deviceChanged();
    // A new frame can change the framed size, so both signals fire even when the new device
    // measures the same as the old one.
    Q_EMIT canvasSizeChanged();
}

void CanvasManager::setCanvasScale(double value) {
    if (sameDouble(m_canvasScale, value)) return;
    m_canvasScale = value;
    Q_EMIT canvasScaleChanged();
}

void CanvasManager::setCanvasScaleAnchor(QPointF value) {
    if (m_canvasScaleAnchor == value) return;
    m_canvasScaleAnchor = value;
    Q_EMIT canvasScaleAnchorChanged();
}

void CanvasManager::setXform(const QTransform& value) {
    if (m_xform == value) return;
    m_xform = value;
    Q_EMIT xformChanged();
}

void CanvasManager::setDraggableTransform(const QTransform& value) {
    if (m_draggableTransform == value) return;
    m_draggableTransform = value;
    Q_EMIT draggableTransformChanged();
}

void CanvasManager::setCanMoveCanvas(bool value) {
    if (m_canMoveCanvas == value) return;
    m_canMoveCanvas = value;
    Q_EMIT canMoveCanvasChanged();
}

void CanvasManager::setColor(const QColor& value) {
    if (m_color == value) return;
    m_color = value;
    Q_EMIT colorChanged();
}

void CanvasManager::setAspectRatio(const AspectRatio& value) {
    if (m_aspectRatio == value) return;
    m_aspectRatio = value;
    Q_EMIT aspectRatioChanged();
}

void CanvasManager::setIsCropping(bool value) {
    if (m_isCropping == value) return;
    m_isCropping = value;
    Q_EMIT isCroppingChanged();
}

void CanvasManager::setMinExpandWidth(double value) {
    if (value < 0) value = 0;
    if (sameDouble(m_minExpandWidth, value)) return;
    m_minExpandWidth = value;
    Q_EMIT minExpandWidthChanged();
}

void CanvasManager::setExpandWidth(double value) {
    if (value < 0) value = 0;
    if (sameDouble(m_expandWidth, value)) return;
    m_expandWidth = value;
    Q_EMIT expandWidthChanged();
    // The expansion is part of the canvas size, so the size signal fires as well.
    Q_EMIT canvasSizeChanged();
}

void CanvasManager::setExpandHeight(double value) {
    if (value < 0) value = 0;
    if (sameDouble(m_expandHeight, value)) return;
    m_expandHeight = value;
    Q_EMIT expandHeightChanged();
    Q_EMIT canvasSizeChanged();
}

void CanvasManager::setStoredPadding(double value) {
    if (sameDouble(m_padding, value)) return;
    m_padding = value;
    Q_EMIT paddingChanged();
}

double CanvasManager::framedWidth() const {
    return m_device->width() + 2 * m_device->inset();
}

double CanvasManager::framedHeight() const {
    return m_device->height() + 2 * m_device->inset();
}

double CanvasManager::canvasWidth() const {
    return framedWidth() + 2 * m_expandWidth;
}

double CanvasManager::canvasHeight() const {
    return framedHeight() + 2 * m_expandHeight;
}

QSizeF CanvasManager::canvasSize() const {
    return QSizeF(canvasWidth(), canvasHeight());
}

// The content starts after both the expansion and the inset. For example, an expansion of 100x60
// with inset 20 puts the origin at (120, 80).
QPointF CanvasManager::contentOrigin() const {
    return QPointF(m_expandWidth + m_device->inset(), m_expandHeight + m_device->inset());
}

QRectF CanvasManager::shotRect() const {
    // The device gives the shot in content coordinates, and this moves it onto the canvas.
    return m_device->shotRect().translated(contentOrigin());
}

// The order matters: heightExpansion reads m_expandWidth, so the width has to be stored first. The
// stored padding is rounded to thousandths, so x = 12.3456 stores 12.346.
void CanvasManager::setPadding(double x) {
    setExpandWidth(m_minExpandWidth + x);
    setExpandHeight(heightExpansion(m_expandWidth));
    setStoredPadding(x < 0 ? 0 : std::round(x * 1000) / 1000);
}

// A custom ratio with a side that is not finite or not above zero would divide by zero or
// flip the canvas; such a ratio is laid out as auto.
double CanvasManager::heightExpansion(double x) const {
    // Without a usable ratio, the height expansion simply equals the width expansion already
    // stored.
    if (!m_aspectRatio.isUsable()) return m_expandWidth;
    const double r = m_aspectRatio.w() / m_aspectRatio.h();
    // Example: framed size 800x600, ratio 16:9 and x = 200 give ((400 + 800) / 1.7778 - 600) * 0.5
    // = 37.5, for a 1200x675 canvas. With x = 100 the value comes out negative and becomes 0.
    const double v = (((x + x) + framedWidth()) / r - framedHeight()) * 0.5;
    return v > 0 ? v : 0;
}

double CanvasManager::widthExpansion(double y) const {
    if (!m_aspectRatio.isUsable()) return m_expandHeight;
    const double r = m_aspectRatio.w() / m_aspectRatio.h();
    // Example: framed size 800x600, ratio 16:9 and y = 0 give (1.7778 * 600 - 800) * 0.5 = 133.33.
    const double v = (r * ((y + y) + framedHeight()) - framedWidth()) * 0.5;
    return v > 0 ? v : 0;
}

void CanvasManager::updateMinExpandWidth() {
    if (!m_aspectRatio.isUsable()) {
        setMinExpandWidth(0);
        return;
    }
    const double ratio = m_aspectRatio.w() / m_aspectRatio.h();
    // Only content narrower than the ratio needs extra width to reach it. Wider content reaches
    // the ratio through heightExpansion, so its minimum is 0. With 800x600 at 16:9 the minimum is
    // 133.33, and padding 0 then yields a 1066.67x600 canvas.
    if (framedWidth() / framedHeight() < ratio)
        setMinExpandWidth(widthExpansion(0));
    else
        setMinExpandWidth(0);
}

void CanvasManager::zoom(double scale, double factor) {
    // A big scroll can give a factor at or below zero, and with it a target that would turn
    // the canvas inside out; keep both positive.
    constexpr double minFactor = 0.01;
    constexpr double maxFactor = 100;
    const double clamped = std::isnan(factor) ? 1.0 : std::clamp(factor, minFactor, maxFactor);
    // When the factor had to be clamped, or the given target is not a finite positive number, the
    // target is recomputed from the current scale. For example, scale 0.5 with factor 500 gives
    // factor 100 and target 50.
    if (clamped != factor || !std::isfinite(scale) || scale <= 0) scale = m_canvasScale * clamped;
    factor = clamped;

    // At a limit, a further step in the same direction pins the limit without a spring. Any other
    // step springs to the target.
    if (m_canvasScale <= minScale && factor < 1) {
        UnanimatedChange plain;
        setCanvasScale(minScale);
    } else if (m_canvasScale >= maxScale && factor > 1) {
        UnanimatedChange plain;
        setCanvasScale(maxScale);
    } else {
        AnimatedChange spring(Springs::zoom);
        setCanvasScale(scale);
    }
}
