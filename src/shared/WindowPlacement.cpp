#include "shared/WindowPlacement.h"

#include "platform/ScreenPixels.h"
#include "shared/WindowPixels.h"

#include <QEvent>
#include <QGuiApplication>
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

class ScreenKeeper final : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || m_moving ||
            (event->type() != QEvent::Show && event->type() != QEvent::Move))
            return false;
        const QRect geometry = m_window->geometry();
        const PixelArea area = pixelArea(screenOfRect(geometry));
        const QMargins frame = nativeFrame(m_window);
        const QRect native = nativeRect(geometry, area).marginsAdded(frame);
        if (area.available.isEmpty() || area.available.contains(native)) return false;
        const QPoint within = placeWithin(native.topLeft(), geometry.size(), frame, area);
        m_moving = true;
        moveClientTo(m_window, within);
        m_moving = false;
        return false;
    }

private:
    QWidget* m_window;
    bool m_moving = false;
};

} // namespace

void keepWithinScreen(QWidget* window) {
    static const char* const kept = "tessarinKeptWithinScreen";
    if (!window || window->property(kept).toBool()) return;
    window->setProperty(kept, true);
    new ScreenKeeper(window);
}
