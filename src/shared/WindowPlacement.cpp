#include "shared/WindowPlacement.h"

#include "platform/ScreenPixels.h"
#include "shared/WindowPixels.h"

#include <QEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// One axis of a screen: the pixels [low, high) a window may take.
struct Axis {
    int low;
    int high;
    int origin;
    double factor;

    int native(int points) const { return nativeCoordinate(points, origin, factor); }
    // The first position in points whose pixel is at `pixel` or after it.
    int firstAtOrAfter(int pixel) const {
        int p = origin + int(std::floor((pixel - origin) / factor));
        while (native(p) >= pixel)
            --p;
        while (native(p) < pixel)
            ++p;
        return p;
    }
    // The position in points whose pixel is nearest `wanted` among those at which `length`
    // pixels lie within the axis; none where no position does.
    std::optional<int> nearest(int wanted, int length) const {
        const int first = firstAtOrAfter(low);
        const int last = firstAtOrAfter(high - length + 1) - 1;
        if (last < first) return std::nullopt;
        int p = std::clamp(firstAtOrAfter(wanted), first, last);
        if (p > first && std::abs(native(p - 1) - wanted) <= std::abs(native(p) - wanted)) --p;
        return p;
    }
    // As nearest(), but where nothing lies within, the position nearest the axis's start.
    int place(int wanted, int length) const {
        return nearest(wanted, length).value_or(firstAtOrAfter(low));
    }
};

Axis horizontal(const PixelArea& area, int before, int after) {
    return {area.available.left() + before, area.available.right() + 1 - after, area.origin.x(),
            area.factor};
}

Axis vertical(const PixelArea& area, int before, int after) {
    return {area.available.top() + before, area.available.bottom() + 1 - after, area.origin.y(),
            area.factor};
}

int nativeLength(int points, double factor) {
    return qRound(points * factor);
}

// The longest side whose pixels are all painted and that lies somewhere within the axis, and
// where it lies centred.
std::pair<int, int> longestPainted(const Axis& axis) {
    int length = paintedLengthWithin(axis.high - axis.low, axis.factor);
    while (length > 0) {
        const int pixels = nativeLength(length, axis.factor);
        if (const std::optional<int> p =
                axis.nearest(axis.low + (axis.high - axis.low - pixels) / 2, pixels))
            return {length, *p};
        length = paintedLengthWithin(pixels - 1, axis.factor);
    }
    return {0, axis.firstAtOrAfter(axis.low)};
}

} // namespace

int nativeCoordinate(int points, int origin, double factor) {
    return origin + qRound((points - origin) * factor);
}

QRect nativeRect(const QRect& points, const PixelArea& area) {
    return {nativeCoordinate(points.x(), area.origin.x(), area.factor),
            nativeCoordinate(points.y(), area.origin.y(), area.factor),
            nativeLength(points.width(), area.factor), nativeLength(points.height(), area.factor)};
}

QPoint placeWithin(QPoint wanted, QSize size, const QMargins& frame, const PixelArea& area) {
    if (!(area.factor > 0) || area.available.isEmpty()) return wanted;
    const Axis x = horizontal(area, frame.left(), frame.right());
    const Axis y = vertical(area, frame.top(), frame.bottom());
    return {x.place(wanted.x() + frame.left(), nativeLength(size.width(), area.factor)),
            y.place(wanted.y() + frame.top(), nativeLength(size.height(), area.factor))};
}

QPoint placeBeside(QPoint wanted, QSize size, const QMargins& frame, const QRect& beside,
                   const PixelArea& area) {
    const QPoint within = placeWithin(wanted, size, frame, area);
    if (!(area.factor > 0) || area.available.isEmpty() || beside.isEmpty()) return within;
    const Axis x = horizontal(area, frame.left(), frame.right());
    const int length = nativeLength(size.width(), area.factor);
    const int first = x.firstAtOrAfter(x.low);
    const int last = x.firstAtOrAfter(x.high - length + 1) - 1;
    const bool toTheLeft = 2 * (wanted.x() + frame.left()) + length < 2 * beside.center().x();
    // To the left, the last position whose frame ends before `beside`; to the right, the first
    // whose frame begins after it.
    const int p = toTheLeft
                      ? x.firstAtOrAfter(beside.left() - length - frame.right() + 1) - 1
                      : x.firstAtOrAfter(beside.right() + 1 + frame.left());
    if (p < first || p > last) return within;
    return {p, within.y()};
}

QPoint centreWithin(QPoint centre, QSize size, const QMargins& frame, const PixelArea& area) {
    const int width = nativeLength(size.width(), area.factor) + frame.left() + frame.right();
    const int height = nativeLength(size.height(), area.factor) + frame.top() + frame.bottom();
    // Of an odd pixel over, the one to the left and above: as QRect::moveCenter leaves it.
    return placeWithin(centre - QPoint((width - 1) / 2, (height - 1) / 2), size, frame, area);
}

QRect largestPaintedWithin(const PixelArea& area) {
    if (!(area.factor > 0) || area.available.isEmpty()) return {};
    const auto [width, left] = longestPainted(horizontal(area, 0, 0));
    const auto [height, top] = longestPainted(vertical(area, 0, 0));
    return {left, top, width, height};
}

PixelArea pixelArea(const QScreen* screen) {
    if (!screen) return {};
    return {screenPixels(screen).available, screen->geometry().topLeft(),
            screen->devicePixelRatio()};
}

QMargins nativeFrame(const QWidget* window) {
    if (!window || window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
        window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return {};
    if (window->testAttribute(Qt::WA_WState_Created))
        if (const std::optional<QMargins> extents = frameExtents(window->winId())) return *extents;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // While the window manager is still taking a window in, Qt can read the frame off a frame
    // window not yet given its size; a frame is never smaller than what it frames.
    if (!frame.contains(client)) return {};
    const double factor = window->windowHandle() ? window->windowHandle()->devicePixelRatio()
                                                 : window->devicePixelRatioF();
    const auto px = [factor](int points) { return qRound(points * factor); };
    return {px(client.left() - frame.left()), px(client.top() - frame.top()),
            px(frame.right() - client.right()), px(frame.bottom() - client.bottom())};
}

QScreen* screenOfRect(const QRect& points) {
    if (QScreen* screen = QGuiApplication::screenAt(points.center())) return screen;
    if (QScreen* screen = QGuiApplication::screenAt(points.topLeft())) return screen;
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QPoint d = screen->geometry().center() - points.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

void moveClientTo(QWidget* window, QPoint topLeft) {
    if (!window) return;
    // QWidget::move places the frame; the frame's offset in points is Qt's own, so the client
    // comes out exactly at `topLeft` in points.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QPoint offset = frame.contains(client) ? client.topLeft() - frame.topLeft() : QPoint();
    window->move(topLeft - offset);
}

namespace {

// The X pixels of the visible menu `window` opens from as a submenu; none for any other window.
QRect parentMenuPixels(const QWidget* window) {
    const auto* menu = qobject_cast<const QMenu*>(window);
    const auto* parent = menu ? qobject_cast<const QMenu*>(menu->parentWidget()) : nullptr;
    if (!parent || !parent->isVisible()) return {};
    return nativeRect(parent->geometry(), pixelArea(screenOfRect(parent->geometry())));
}

class ScreenKeeper final : public QObject {
public:
    ScreenKeeper(QWidget* window, bool followMoves)
        : QObject(window), m_window(window), m_followMoves(followMoves) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && !m_keeping &&
            (event->type() == QEvent::Show || (m_followMoves && event->type() == QEvent::Move)))
            keep();
        return false;
    }

private:
    void keep() {
        QRect geometry = m_window->geometry();
        const PixelArea area = pixelArea(screenOfRect(geometry));
        if (area.available.isEmpty()) return;
        const QMargins frame = nativeFrame(m_window);
        const QScopedValueRollback keeping(m_keeping, true);
        // Qt sizes a long list to its screen's height in points, which can hold a pixel more
        // than the screen.
        const QSize fits(
            paintedLengthWithin(area.available.width() - frame.left() - frame.right(), area.factor),
            paintedLengthWithin(area.available.height() - frame.top() - frame.bottom(),
                                area.factor));
        const QSize size = geometry.size().boundedTo(fits).expandedTo(m_window->minimumSize());
        if (size != geometry.size()) {
            m_window->resize(size);
            geometry.setSize(size);
        }
        const QRect native = nativeRect(geometry, area).marginsAdded(frame);
        const QRect beside = parentMenuPixels(m_window);
        if (area.available.contains(native) && !native.intersects(beside)) return;
        moveClientTo(m_window, placeBeside(native.topLeft(), size, frame, beside, area));
    }

    QWidget* m_window;
    bool m_followMoves;
    bool m_keeping = false;
};

void keepOnScreen(QWidget* window, bool followMoves) {
    static const char* const kept = "tessarinKeptWithinScreen";
    if (!window || window->property(kept).toBool()) return;
    window->setProperty(kept, true);
    new ScreenKeeper(window, followMoves);
}

} // namespace

void keepWithinScreen(QWidget* window) {
    keepOnScreen(window, true);
}

void keepWithinScreenWhenShown(QWidget* window) {
    keepOnScreen(window, false);
}

QtWindowsKeeper::QtWindowsKeeper(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

QtWindowsKeeper::~QtWindowsKeeper() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool QtWindowsKeeper::eventFilter(QObject* watched, QEvent* event) {
    // Each window comes here as it is shown, before it is mapped; the keepers it is given
    // there see that same event, and size and place it before the server has it.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || isKeptWhollyPainted(window) ||
        window->windowFlags().testFlag(Qt::BypassWindowManagerHint) ||
        window->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowType type = window->windowType();
    // Installed first, the screen keeper hears of the show last: after the size is kept.
    if (type == Qt::Popup || type == Qt::ToolTip)
        keepWithinScreen(window);
    else
        keepWithinScreenWhenShown(window);
    keepWhollyPainted(window);
    return false;
}
