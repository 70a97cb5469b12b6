#include "shared/FocusRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

namespace {
constexpr char kRootProperty[] = "tessarinShowsKeyboardFocus";
// On a window: the control of it that last had a ring.
constexpr char kRingedProperty[] = "tessarinRingedControl";
// On the widget a window's focus rests on when no control that had it is left.
constexpr char kRestProperty[] = "tessarinFocusRest";
// On a control that another one handed the focus to (rather than the user moving it there
// with Tab, Backtab or a click): an Opener.
constexpr char kOpenerProperty[] = "tessarinFocusOpener";

// The control that handed the focus on, and whether it showed the ring then.
struct Opener {
    QPointer<QWidget> widget;
    bool ringed = false;
};

Opener openerOf(const QWidget* widget) {
    return widget ? widget->property(kOpenerProperty).value<Opener>() : Opener();
}

// Whether a widget belongs to a marked root, following popups to the widget they open from.
bool underMarkedRoot(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kRootProperty).toBool()) return true;
    return false;
}

bool drawsOwnFocus(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget); // marks its current item
}

bool fromKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// The focus leaves for a popover or another window and comes back to where it was.
bool awayAndBack(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

// Whether the focus can go back to `w` in `window` while `leaving` goes away.
bool canTakeFocus(const QWidget* w, const QWidget* window, const QWidget* leaving) {
    return w && w->window() == window && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() != Qt::NoFocus || w->focusProxy()) &&
           !(leaving && (w == leaving || leaving->isAncestorOf(w)));
}

QWidget* restOf(QWidget* window, const QWidget* leaving) {
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (w->property(kRestProperty).toBool() && canTakeFocus(w, window, leaving)) return w;
    return nullptr;
}

bool isActivationKey(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Return on a focused control of a marked window does what Space or a click does. True when
// the key was used.
bool activateOnReturn(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // A dialog's buttons and a window's default button take Return themselves.
        if (auto* push = qobject_cast<QPushButton*>(button);
            push && (push->autoDefault() || push->isDefault()))
            return false;
        if (!button->isEnabled()) return false;
        button->click();
        return true;
    }
    if (auto* list = qobject_cast<QComboBox*>(widget); list && !list->isEditable()) {
        list->showPopup();
        return true;
    }
    return false;
}

// One filter for the application: the focus and key events of every marked window pass
// through it.
class FocusWatcher : public QObject {
public:
    using QObject::QObject;

    FocusRing* ring() const { return m_ring && m_ring->target() ? m_ring.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            return isActivationKey(static_cast<QKeyEvent*>(event)) && widget->hasFocus() &&
                   underMarkedRoot(widget) && activateOnReturn(widget);
        case QEvent::Hide:
            hidden(widget, event->spontaneous());
            return false;
        case QEvent::FocusOut:
            focusOut(widget, static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::FocusIn:
            break;
        default:
            return false;
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* window = widget->window();
        const bool returning = m_returning && m_returning == widget;
        noteOpener(widget, reason, returning);
        // The focus coming back from a popover or another window brings the ring back to
        // the control that had it, and so does the focus handed back to a control when what
        // it opened goes away; any other move but Tab's shows none.
        const bool back = awayAndBack(reason) &&
                          window->property(kRingedProperty).value<QObject*>() == widget;
        const bool wanted = fromKeyboard(reason) || back || (returning && m_returnRinged);
        if (!awayAndBack(reason)) window->setProperty(kRingedProperty, QVariant());
        if (!wanted || drawsOwnFocus(widget) || widget->isWindow() || !underMarkedRoot(widget)) {
            if (m_ring) m_ring->setTarget(nullptr);
            return false;
        }
        window->setProperty(kRingedProperty, QVariant::fromValue<QObject*>(widget));
        if (m_ring && m_ring->parentWidget() != widget->window()) delete m_ring;
        if (!m_ring) m_ring = new FocusRing(widget->window());
        m_ring->setTarget(widget);
        return false;
    }

private:
    void focusOut(QWidget* widget, Qt::FocusReason reason) {
        const bool ringed = m_ring && m_ring->target() == widget;
        if (ringed) m_ring->setTarget(nullptr);
        m_lastOut = nullptr;
        if (awayAndBack(reason)) return;
        if (reason == Qt::OtherFocusReason && !QApplication::focusWidget()) {
            // The focus went nowhere: the control is being deleted (or let the focus go).
            // Once it is gone, the focus goes back where it came from.
            if (!underMarkedRoot(widget)) return;
            QPointer<QWidget> window = widget->window();
            QMetaObject::invokeMethod(
                this,
                [this, window, opener = openerOf(widget)] {
                    if (window && window->isActiveWindow() && !QApplication::focusWidget())
                        returnFocus(window, opener, nullptr);
                },
                Qt::QueuedConnection);
            return;
        }
        m_lastOut = widget;
        m_lastOutRinged = ringed;
    }

    // Sent before Qt moves the focus off a hidden widget: moving it here first leaves Qt
    // nothing to move.
    void hidden(QWidget* widget, bool spontaneous) {
        if (spontaneous || widget->isWindow()) return;
        QWidget* window = widget->window();
        QWidget* focus = window->focusWidget();
        // A window that hides as a whole keeps its focus for when it shows again.
        if (!window->isVisible() || !focus || !(focus == widget || widget->isAncestorOf(focus)) ||
            !underMarkedRoot(widget))
            return;
        returnFocus(window, openerOf(focus), widget);
    }

    // A control handed the focus by another (not reached with Tab, Backtab or a click)
    // remembers that one, to hand the focus back to it when it goes away.
    void noteOpener(QWidget* widget, Qt::FocusReason reason, bool returning) {
        QWidget* from = m_lastOut;
        m_lastOut = nullptr;
        if (returning || !underMarkedRoot(widget)) return;
        if (fromKeyboard(reason) || reason == Qt::MouseFocusReason)
            widget->setProperty(kOpenerProperty, QVariant());
        else if (reason == Qt::OtherFocusReason && from && from != widget &&
                 from->window() == widget->window())
            widget->setProperty(kOpenerProperty,
                                QVariant::fromValue(Opener{from, m_lastOutRinged}));
    }

    // Follows the openers from `opener` to the first that can take the focus, else the
    // window's rest; nothing (Qt's own move) when there is neither.
    void returnFocus(QWidget* window, Opener opener, const QWidget* leaving) {
        QWidget* target = nullptr;
        bool ringed = false;
        QList<const QWidget*> seen;
        while (opener.widget && !seen.contains(opener.widget)) {
            if (canTakeFocus(opener.widget, window, leaving)) {
                target = opener.widget;
                ringed = opener.ringed;
                break;
            }
            seen << opener.widget;
            opener = openerOf(opener.widget);
        }
        if (!target) target = restOf(window, leaving);
        if (!target) return;
        m_returning = target;
        m_returnRinged = ringed;
        target->setFocus(Qt::OtherFocusReason);
        m_returning = nullptr;
    }

    // A child of the focused control's window: it goes with that window.
    QPointer<FocusRing> m_ring;
    // The control that lost the focus in the move now under way, and whether it had the ring.
    QPointer<QWidget> m_lastOut;
    bool m_lastOutRinged = false;
    // The control the focus is being handed back to, and whether it gets its ring back.
    QPointer<QWidget> m_returning;
    bool m_returnRinged = false;
};

FocusWatcher* watcher() {
    static QPointer<FocusWatcher> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new FocusWatcher(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
           w->isEnabled();
}

void addLayoutWidgets(const QLayout* layout, QList<QWidget*>& into) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            into << w;
        else if (const QLayout* inner = item->layout())
            addLayoutWidgets(inner, into);
    }
}

// Every widget under `w` in layout order, `w` first; hidden ones and other windows left out.
void inLayoutOrder(QWidget* w, QList<QWidget*>& into) {
    into << w;
    QList<QWidget*> children;
    if (const QLayout* layout = w->layout()) addLayoutWidgets(layout, children);
    for (QObject* child : w->children())
        if (child->isWidgetType() && !children.contains(child))
            children << static_cast<QWidget*>(child);
    for (QWidget* child : std::as_const(children))
        if (child->parentWidget() == w && !child->isWindow() && !child->isHidden())
            inLayoutOrder(child, into);
}
} // namespace

void showKeyboardFocus(QWidget* root) {
    if (!root) return;
    root->setProperty(kRootProperty, true);
    watcher();
}

void setFocusRest(QWidget* rest) {
    if (rest) rest->setProperty(kRestProperty, true);
}

bool showsFocusRing(const QWidget* widget) {
    const FocusRing* ring = FocusRing::current();
    return widget && ring && ring->target() == widget && widget->hasFocus();
}

bool focusNextInLayoutOrder(QWidget* root, bool next) {
    if (!root) return false;
    QList<QWidget*> all;
    inLayoutOrder(root, all);
    // Where the focus is now: the focused widget or the nearest parent of it in the order.
    qsizetype at = -1;
    for (QWidget* w = QApplication::focusWidget(); w && at < 0; w = w->parentWidget())
        at = all.indexOf(w);
    const qsizetype n = all.size();
    if (at < 0) at = next ? -1 : n;
    for (qsizetype step = 1; step <= n; ++step) {
        QWidget* candidate = all.at(((at + (next ? step : -step)) % n + n) % n);
        if (!isTabStop(candidate)) continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        for (QWidget* w = candidate->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(candidate, 4, 4);
        return true;
    }
    return false;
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
    const QRect area(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
    // Never past the window's edge, where a part of it would not be drawn.
    setGeometry(area.adjusted(-outset, -outset, outset, outset) & parentWidget()->rect());
    show();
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
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}
