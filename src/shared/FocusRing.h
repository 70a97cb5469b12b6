#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Our windows draw many controls their own way (flat buttons, tiles, tabs on a frosted plate),
// and most of them show nothing when they hold the keyboard. showKeyboardFocus(root) marks a
// window (the palette, the guide, the settings window, a sheet):
// - whenever Tab or Backtab moves the focus to a control in it, or in a popover that belongs
//   to it, a ring in the highlight colour is drawn round that control. A click moves the focus
//   without a ring, and the ring goes when the control loses the focus; it comes back when the
//   focus returns from a popover or another window to the control that had it. Text fields
//   show their own frame and get no ring.
// - a focused button clicks on Return or Enter as it does on Space (push buttons that are a
//   window's default already do), and a focused drop-down list opens.
// - when the control holding the focus goes away (it, or a parent of it, is hidden or
//   deleted), the focus goes back to the control that handed it the focus (the crop button to
//   the crop overlay it started), with the ring that control had then; else, or when that one
//   is gone too, to the window's resting place (setFocusRest); else where Qt puts it. Never to
//   the next stop in Qt's order, which may be the window's Close button, where the next Return
//   would close the window.
void showKeyboardFocus(QWidget* root);

// Marks the widget the focus of its window rests on when no control that had it is left (a
// palette's canvas).
void setFocusRest(QWidget* rest);

// Whether the widget holds the focus and shows the ring: the user reached it with the
// keyboard, so what it opens is worked from the keyboard too.
bool showsFocusRing(const QWidget* widget);

// Moves the keyboard focus to the next (or previous) control Tab stops at after the focused
// widget, wrapping round. The stops are taken in the order their layouts place them (a widget
// before its children; a layout's items in the layout's order, then children outside any
// layout), skipping hidden and disabled ones, other windows, and widgets whose focus goes to
// a proxy. Unlike Qt's focus chain (the order widgets were made in), this stays in reading
// order when a row is inserted into a form later. The focus moves with the reason Tab
// (Backtab) gives, and is scrolled into view in any scroll area it lies in. False when `root`
// has no stop.
bool focusNextInLayoutOrder(QWidget* root, bool next);

// The ring: a child of the control's window laid over the control (clicks go through), so
// no parent of the control clips it, following the control as it or its parents move. It
// stays inside the window: a control at the window's edge has that side of its ring drawn on
// its own edge.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* window);

    QWidget* target() const { return m_target; }
    void setTarget(QWidget* target);

    // The ring now shown in the application, if any.
    static FocusRing* current();

    static constexpr int outset = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void watch(bool on);

    QPointer<QWidget> m_target;
};
