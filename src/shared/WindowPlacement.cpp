#include "shared/WindowPlacement.h"

#include "platform/ScreenPixels.h"
#include "shared/WindowPixels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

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
