#include "shared/WindowPixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// The factor Qt paints with, as a paint device reports it.
double paintFactor(double factor) {
    const double scale = QPaintDevice::devicePixelRatioFScale();
    return std::floor(factor * scale) / scale;
}

// Whether `widget` is drawn through a graphics effect of its own or of a parent below `window`:
// an effect may draw it whole into a picture of its own first (a shadow), whatever the window
// repaints of it, and its paint events then say nothing of the window's.
bool drawnThroughEffect(const QWidget* widget, const QWidget* window) {
    for (; widget && widget != window; widget = widget->parentWidget())
        if (widget->graphicsEffect() && widget->graphicsEffect()->isEnabled()) return true;
    return false;
}

// Records, for as long as it lives, the region each widget of `window` is asked to paint, in
// the window's points: what one repaint of the window cleared. Parts drawn through a graphics
// effect are left out: such a part is never opaque, so its parent paints the same region.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget* window) : m_window(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == m_window && !drawnThroughEffect(widget, m_window))
            painted += static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(m_window, QPoint()));
        return false;
    }

private:
    QWidget* m_window;
};

// Repaints its see-through window as Qt does, part by part, and then at once the strips that
// repaint cleared and left unpainted (or painted over uncleared), before anything returns to the
// event loop.
class PartialRepaint final : public QObject {
public:
    explicit PartialRepaint(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window paints what is due when this event reaches it.
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_repainting)
            return false;
        const QWindow* handle = m_window->windowHandle();
        const double factor = handle ? handle->devicePixelRatio() : 1.0;
        if (paintFactor(factor) == factor) return false;
        const QScopedValueRollback repainting(m_repainting, true);
        QRegion painted;
        {
            PaintRecorder recorder(m_window);
            QCoreApplication::sendEvent(m_window, event);
            painted = recorder.painted;
        }
        const QRegion rest = completingRepaint(painted, m_window->rect(), factor);
        if (!rest.isEmpty()) m_window->repaint(rest);
        return true;
    }

private:
    QWidget* m_window;
    bool m_repainting = false;
};

class SizeKeeper final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        const QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr;
        // A window the window manager leaves alone (a mask) is put on its X pixels by the app
        // itself, exactly over its monitor: a point more would reach into the next one.
        if (!handle || window->windowFlags().testFlag(Qt::BypassWindowManagerHint)) return false;
        const QSize size = window->size();
        const QSize painted =
            paintedWindowSize(size, handle->devicePixelRatio()).boundedTo(window->maximumSize());
        if (painted != size && painted.width() >= size.width() && painted.height() >= size.height())
            window->resize(painted);
        return false;
    }
};

} // namespace

void keepWindowsWhollyPainted(QObject* owner) {
    if (!owner || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(new SizeKeeper(owner));
}

void makeSeeThroughWindow(QWidget* window) {
    if (!window || window->testAttribute(Qt::WA_TranslucentBackground)) return;
    window->setAttribute(Qt::WA_TranslucentBackground);
    new PartialRepaint(window);
}

QSize paintedWindowSize(QSize points, double factor) {
    QSize size = points;
    while (!exactEdge(size.width(), factor))
        size.rwidth()++;
    while (!exactEdge(size.height(), factor))
        size.rheight()++;
    return size;
}

QSize paintedSizeOver(QSize pixels, double factor) {
    if (!(factor > 0)) return pixels;
    const auto reaching = [factor](int length) {
        int points = int(std::floor(length / factor));
        while (qRound(points * paintFactor(factor)) < length)
            ++points;
        return points;
    };
    return QSize(reaching(pixels.width()), reaching(pixels.height()));
}

int paintedLengthWithin(int pixels, double factor) {
    int points = int(std::floor(pixels / factor));
    while (points > 0 && (qRound(points * factor) > pixels || !exactEdge(points, factor)))
        --points;
    return points;
}

namespace {

// The X pixels of each rect of `points`, its edges rounded at `factor`.
QRegion pixelsAt(const QRegion& points, double factor) {
    QRegion pixels;
    for (const QRect& rect : points) {
        const int left = qRound(rect.x() * factor), top = qRound(rect.y() * factor);
        const int right = qRound((rect.x() + rect.width()) * factor);
        const int bottom = qRound((rect.y() + rect.height()) * factor);
        pixels += QRect(left, top, right - left, bottom - top);
    }
    return pixels;
}

} // namespace

QRegion clearedPixels(const QRegion& points, double factor) {
    return pixelsAt(points, factor);
}

QRegion reachedPixels(const QRegion& points, double factor) {
    return pixelsAt(points, paintFactor(factor));
}

bool exactEdge(int edge, double factor) {
    return qRound(edge * factor) == qRound(edge * paintFactor(factor));
}

QRegion completingRepaint(const QRegion& painted, QRect window, double factor) {
    if (!(factor > 0) || paintFactor(factor) == factor) return {};
    // Pixels cleared and left unpainted, and pixels painted again over what was not cleared
    // (a see-through shade drawn twice there would darken).
    const QRegion cleared = clearedPixels(painted, factor),
                  reached = reachedPixels(painted, factor);
    const QRegion left =
        ((cleared - reached) + (reached - cleared)) & reachedPixels(window, factor);
    const double scale = paintFactor(factor);
    // The first exact edge at or before `edge` (`step` -1) or at or after it (+1), within the
    // window's `low` and `high` edges.
    const auto exact = [factor](int edge, int step, int low, int high) {
        while (edge > low && edge < high && !exactEdge(edge, factor))
            edge += step;
        return qBound(low, edge, high);
    };
    QRegion strips;
    for (const QRect& pixels : left) {
        const int x0 = exact(int(std::floor(pixels.x() / scale)), -1, window.left(),
                             window.left() + window.width());
        const int y0 = exact(int(std::floor(pixels.y() / scale)), -1, window.top(),
                             window.top() + window.height());
        const int x1 = exact(int(std::ceil((pixels.x() + pixels.width()) / scale)), 1,
                             window.left(), window.left() + window.width());
        const int y1 = exact(int(std::ceil((pixels.y() + pixels.height()) / scale)), 1,
                             window.top(), window.top() + window.height());
        strips += QRect(x0, y0, x1 - x0, y1 - y0);
    }
    return strips;
}
