#include "shared/WindowPixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <functional>

namespace {

// The factor Qt paints with, as a paint device reports it.
double paintFactor(double factor) {
    const double scale = QPaintDevice::devicePixelRatioFScale();
    return std::floor(factor * scale) / scale;
}

// The X window's pixels along a side of `points`, and the pixels the painters reach of it.
bool paintersReachLastPixel(int points, double factor) {
    return qRound(points * factor) == qRound(points * paintFactor(factor));
}

// Whether a window manager that keeps to the size steps Qt asks of it leaves a side of `points`
// as Qt asks for it. Qt asks for steps of one point's pixels, qRound(factor), from a base of
// qRound(-factor) (its unset base size of -1 points, in pixels); such a window manager puts a
// side between two steps on the step below, whose pixels Qt then takes back as points that
// paint a row or column fewer than the window has (404 pixels at 1.8 are 224 points, painted
// 403 pixels deep).
bool keptByWindowManager(int points, double factor) {
    const int step = qRound(factor);
    if (step <= 1) return true;
    return (qRound(points * factor) - qRound(-factor)) % step == 0;
}

bool wholeSidePainted(int points, double factor, bool managed = true) {
    return paintersReachLastPixel(points, factor) &&
           (!managed || keptByWindowManager(points, factor));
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

// Chooses a fixed width again each time its window comes to another screen: the window's
// handle, whose screen that is, is made when the window is first shown.
class FixedWidthKeeper final : public QObject {
public:
    FixedWidthKeeper(QWidget* window, std::function<void()> choose)
        : QObject(window), m_window(window), m_choose(std::move(choose)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Show && !m_watching) {
            if (QWindow* handle = m_window->windowHandle()) {
                m_watching = true;
                connect(handle, &QWindow::screenChanged, this, [this] { m_choose(); });
                m_choose();
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_choose;
    bool m_watching = false;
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
        // A menu or a tooltip is placed and sized by the app alone.
        const Qt::WindowType type = m_window->windowType();
        const bool managed = type != Qt::Popup && type != Qt::ToolTip;
        const QSize painted = paintedWindowSize(size, handle->devicePixelRatio(), managed)
                                  .boundedTo(m_window->maximumSize());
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

int paintedLength(int points, double factor, bool managed) {
    int length = points;
    while (!wholeSidePainted(length, factor, managed))
        ++length;
    return length;
}

QSize paintedWindowSize(QSize points, double factor, bool managed) {
    return QSize(paintedLength(points.width(), factor, managed),
                 paintedLength(points.height(), factor, managed));
}

void setPaintedFixedWidth(QWidget* window, int points) {
    if (!window) return;
    const auto choose = [window, points] {
        const QScreen* screen = window->screen();
        window->setFixedWidth(paintedLength(points, screen ? screen->devicePixelRatio() : 1.0));
    };
    choose();
    new FixedWidthKeeper(window, choose);
}

void setContentPaintedBeneath(QScrollArea* area, QWidget* content) {
    if (!area) return;
    area->setWidget(content);
    // After setWidget, which turns the content's filling on.
    if (content) content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
}

void drawInWindowPixels(QPainter& painter) {
    // The device transform is the widget's place in its window's backing store, in pixels,
    // and the factor it is painted with; undone, what is drawn lands on the backing store's
    // pixels, which are the X window's.
    painter.setWorldTransform(painter.deviceTransform().inverted());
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
