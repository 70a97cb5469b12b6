/*
 * Draws a keyboard focus ring. `showKeyboardFocus` marks a root with a dynamic property and
 * installs one application-wide filter. When Tab or Backtab puts the focus on a control under a
 * marked root that draws no focus of its own, the filter points the single ring at it. The ring is
 * made in the control's window, or remade there if the window differs. Any other focus-in, or the
 * target losing focus, clears the ring. The ring filters the target and its parents so it can
 * follow their moves, resizes, shows and hides.
 */
#include "palette/FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
constexpr char kRootProperty[] = "tessarinShowsKeyboardFocus";

// Whether a widget belongs to a marked root, following popups to the widget they open from.
bool underMarkedRoot(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kRootProperty).toBool()) return true;
    return false;
}

bool drawsOwnFocus(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool fromKeyboard(Qt::FocusReason reason) {
    // A click (`MouseFocusReason`) or a shortcut does not count, so it clears the ring.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// One filter for the application: the focus events of every marked window pass through it.
class FocusWatcher : public QObject {
public:
    using QObject::QObject;

    FocusRing* ring() const { return m_ring && m_ring->target() ? m_ring.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool in = event->type() == QEvent::FocusIn;
        // The filter never consumes an event: it always returns false, so focus handling carries
        // on.
        if ((!in && event->type() != QEvent::FocusOut) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!in) {
            // A focus-out from any other widget leaves the ring where it is.
            if (m_ring && m_ring->target() == widget) m_ring->setTarget(nullptr);
            return false;
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (!fromKeyboard(reason) || drawsOwnFocus(widget) || widget->isWindow() ||
            !underMarkedRoot(widget)) {
            if (m_ring) m_ring->setTarget(nullptr);
            return false;
        }
        // There is only one ring: a focus moving to another window deletes it and makes a new one
        // there.
        if (m_ring && m_ring->parentWidget() != widget->window()) delete m_ring;
        if (!m_ring) m_ring = new FocusRing(widget->window());
        m_ring->setTarget(widget);
        return false;
    }

private:
    // A child of the focused control's window: it goes with that window.
    QPointer<FocusRing> m_ring;
};

FocusWatcher* watcher() {
    static QPointer<FocusWatcher> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new FocusWatcher(QCoreApplication::instance());
        // Installed on the application object, the filter sees the focus events of every widget.
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}
} // namespace

void showKeyboardFocus(QWidget* root) {
    if (!root) return;
    root->setProperty(kRootProperty, true);
    watcher();
}

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

FocusRing* FocusRing::current() {
    FocusWatcher* w = watcher();
    return w ? w->ring() : nullptr;
}

void FocusRing::setTarget(QWidget* target) {
    // The same target returns early, so filters are never installed twice.
    if (m_target == target) return;
    watch(false);
    m_target = target;
    watch(true);
    follow();
}

void FocusRing::watch(bool on) {
    // The control and every parent up to the window: a move of any of them (a scroll, a
    // relayout) moves the control on the window.
    for (QWidget* w = m_target; w && w != parentWidget(); w = w->parentWidget()) {
        if (on)
            w->installEventFilter(this);
        else
            w->removeEventFilter(this);
    }
}

void FocusRing::follow() {
    if (!m_target || !m_target->isVisible() || !parentWidget()) {
        hide();
        return;
    }
    // For example, a 100×24 control at (10, 40) in its window gives a ring at (7, 37), 106×30,
    // with the outset of 3.
    const QRect area(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
    setGeometry(area.adjusted(-outset, -outset, outset, outset));
    show();
    // Raising keeps the ring above siblings added after it.
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    case QEvent::Destroy:
        // Only the target's own destruction hides the ring. The destruction of a parent arrives
        // here too but is ignored.
        if (watched == m_target) hide();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ring = palette().color(QPalette::Highlight);
    ring.setAlphaF(0.85f);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    // Insetting by 1 keeps the 2-pixel stroke inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}
