#include "shared/WindowPixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <functional>

namespace {

// Whether `widget` is drawn through a graphics effect of its own or of a parent below `window`:
// an effect may draw it whole into a picture of its own first (a shadow), whatever the window
// repaints of it, and its paint events then say nothing of the window's.
bool drawnThroughEffect(const QWidget* widget, const QWidget* window) {
    for (; widget && widget != window; widget = widget->parentWidget())
        if (widget->graphicsEffect() && widget->graphicsEffect()->isEnabled()) return true;
    return false;
}

// The handle `window` (a top-level widget) has got since `known`, if `event` tells of one, and
// then `known` too; null otherwise. A widget's handle is made when it is first shown, and made
// anew whenever its window is destroyed and made again (QWidget::destroy and create, or a
// setParent that makes it a child and a window again); each tells it with WinIdChange.
QWindow* newHandle(QWidget* window, const QEvent* event, QPointer<QWindow>& known) {
    if (event->type() != QEvent::Show && event->type() != QEvent::WinIdChange) return nullptr;
    QWindow* handle = window->windowHandle();
    if (!handle || handle == known) return nullptr;
    known = handle;
    return handle;
}

// Repaints `region` (in points) of `window` (a top-level widget) now, with every widget of it
// that the region reaches: Qt repaints a region marked on the window alone only where no opaque
// widget of it lies, leaving those to repaint what is marked on them. A widget drawn through an
// effect is left to its parent, which repaints it within the region (marked itself, it would be
// repainted as far as its effect reaches).
void repaintBeneath(QWidget* window, const QRegion& region) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() ||
            drawnThroughEffect(widget, window))
            continue;
        const QRegion part = region.translated(-widget->mapTo(window, QPoint())) & widget->rect();
        if (!part.isEmpty()) widget->update(part);
    }
    window->repaint(region);
}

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
        if (watched == m_window) {
            if (QWindow* handle = newHandle(m_window, event, m_handle))
                handle->installEventFilter(this);
        }
        // The window paints what is due when an update request reaches it, and also when an
        // expose reaches its handle while something is due: Qt paints it then, at once.
        const bool paints = (watched == m_window && event->type() == QEvent::UpdateRequest) ||
                            (watched == m_handle.data() && event->type() == QEvent::Expose);
        if (!paints || m_repainting) return false;
        const QWindow* handle = m_window->windowHandle();
        const double factor = handle ? handle->devicePixelRatio() : 1.0;
        if (paintFactor(factor) == factor) return false;
        const QScopedValueRollback repainting(m_repainting, true);
        QRegion painted;
        {
            WindowPaintRecorder recorder(m_window);
            QCoreApplication::sendEvent(watched, event);
            painted = recorder.painted();
        }
        const QRegion rest = completingRepaint(painted, m_window->rect(), factor);
        if (!rest.isEmpty()) repaintBeneath(m_window, rest);
        return true;
    }

private:
    QWidget* m_window;
    QPointer<QWindow> m_handle;
    bool m_repainting = false;
};

// Chooses a fixed width again each time its window comes to another screen: the window's
// handle, whose screen that is, is made when the window is first shown, and again whenever the
// window is made again.
class FixedWidthKeeper final : public QObject {
public:
    FixedWidthKeeper(QWidget* window, std::function<void()> choose)
        : QObject(window), m_window(window), m_choose(std::move(choose)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window) return false;
        if (QWindow* handle = newHandle(m_window, event, m_handle)) {
            connect(handle, &QWindow::screenChanged, this, [this] { m_choose(); });
            m_choose();
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_choose;
    QPointer<QWindow> m_handle;
};

// Watches one top-level window's resizes, and only those.
class SizeKeeper final : public QObject {
public:
    explicit SizeKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window first kept as it is shown has had its size for that show already.
        if (watched != m_window ||
            (event->type() != QEvent::Resize && event->type() != QEvent::Show))
            return false;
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

const char* const keptWhollyPainted = "tessarinKeptWhollyPainted";

} // namespace

void keepWhollyPainted(QWidget* window) {
    if (!window || isKeptWhollyPainted(window)) return;
    window->setProperty(keptWhollyPainted, true);
    new SizeKeeper(window);
}

bool isKeptWhollyPainted(const QWidget* window) {
    return window && window->property(keptWhollyPainted).toBool();
}

WindowPaintRecorder::WindowPaintRecorder(QWidget* window) : m_window(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

WindowPaintRecorder::~WindowPaintRecorder() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowPaintRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() == m_window && !drawnThroughEffect(widget, m_window))
        m_painted += static_cast<QPaintEvent*>(event)->region().translated(
            widget->mapTo(m_window, QPoint()));
    return false;
}

void makeSeeThroughWindow(QWidget* window) {
    if (!window || window->testAttribute(Qt::WA_TranslucentBackground)) return;
    window->setAttribute(Qt::WA_TranslucentBackground);
    new PartialRepaint(window);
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

QPainterPath outlineInWindowPixels(const QWidget* widget, double radius) {
    QPainterPath outline;
    if (!widget) return outline;
    const QWindow* handle = widget->window()->windowHandle();
    const double factor = handle ? handle->devicePixelRatio() : widget->devicePixelRatioF();
    const QRect pixels =
        clearedPixels(QRect(widget->mapTo(widget->window(), QPoint()), widget->size()), factor)
            .boundingRect();
    outline.addRoundedRect(QRectF(pixels), radius * factor, radius * factor);
    return outline;
}
