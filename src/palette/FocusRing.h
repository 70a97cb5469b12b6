#pragma once

#include <QPointer>
#include <QWidget>

// The palette draws its controls its own way (flat buttons, tiles, tabs on a frosted plate),
// and most of them show nothing when they hold the keyboard. showKeyboardFocus(root) marks a
// window: whenever Tab or Backtab moves the focus to a control in it, or in a popover that
// belongs to it, a ring in the highlight colour is drawn round that control. A click moves
// the focus without a ring, and the ring goes when the control loses the focus. Text fields
// show their own frame and get no ring.
void showKeyboardFocus(QWidget* root);

// The ring: a child of the control's window laid over the control (clicks go through), so
// no parent of the control clips it, following the control as it or its parents move.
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
