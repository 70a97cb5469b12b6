#include "shared/WindowPixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintDevice>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// The factor Qt paints with, as a paint device reports it.
double paintFactor(double factor) {
    const double scale = QPaintDevice::devicePixelRatioFScale();
    return std::floor(factor * scale) / scale;
}

// The X window's pixels along a side of `points`, and the pixels the painters reach of it.
bool wholeSidePainted(int points, double factor) {
    return qRound(points * factor) == qRound(points * paintFactor(factor));
}

// Turns every update of its window into an update of the whole window while the window's
// factor is not the one it is painted with.
class WholeRepaint final : public QObject {
public:
    explicit WholeRepaint(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window is asked to paint what is due with this event, before it paints: the
        // whole window is then due.
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            const QWindow* handle = m_window->windowHandle();
            const double factor = handle ? handle->devicePixelRatio() : 1.0;
            if (paintFactor(factor) != factor) m_window->update();
        }
        return false;
    }

private:
    QWidget* m_window;
};

// Watches one top-level window's resizes, and only those.
class SizeKeeper final : public QObject {
public:
    explicit SizeKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::Resize) return false;
        const QWindow* handle = m_window->windowHandle();
        // A window the window manager leaves alone (a mask) is put on its X pixels by the app
        // itself, exactly over its monitor: a point more would reach into the next one.
        if (!handle || m_window->windowFlags().testFlag(Qt::BypassWindowManagerHint)) return false;
        const QSize size = m_window->size();
        const QSize painted =
            paintedWindowSize(size, handle->devicePixelRatio()).boundedTo(m_window->maximumSize());
        if (painted != size && painted.width() >= size.width() && painted.height() >= size.height())
            m_window->resize(painted);
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

void keepWhollyPainted(QWidget* window) {
    static const char* const kept = "tessarinKeptWhollyPainted";
    if (!window || window->property(kept).toBool()) return;
    window->setProperty(kept, true);
    new SizeKeeper(window);
}

void makeSeeThroughWindow(QWidget* window) {
    if (!window || window->testAttribute(Qt::WA_TranslucentBackground)) return;
    window->setAttribute(Qt::WA_TranslucentBackground);
    new WholeRepaint(window);
}

QSize paintedWindowSize(QSize points, double factor) {
    QSize size = points;
    while (!wholeSidePainted(size.width(), factor))
        size.rwidth()++;
    while (!wholeSidePainted(size.height(), factor))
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
    // One point more than the pixels hold may still round down to them.
    int points = int(std::floor(pixels / factor)) + 1;
    while (points > 0 && (qRound(points * factor) > pixels || !wholeSidePainted(points, factor)))
        --points;
    return points;
}
