#pragma once

#include "shared/WindowPlacementRules.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

// The windows' side of where a window lies in X pixels: the screens read from the X server, and
// the keepers that place windows by the rules of WindowPlacementRules.h.

// The screen as the rules see it, from the X server's pixels (screenPixels); null screen: none.
PixelArea pixelArea(const QScreen* screen);
// The frame the window manager puts around `window`, in X pixels: as the window manager says
// once it manages the window, else Qt's frame in points at the window's factor; none for a
// window without one.
QMargins nativeFrame(const QWidget* window);
// The screen a window of `points` (geometry, global) is on: the one holding its centre, else
// its top-left, else the nearest to it.
QScreen* screenOfRect(const QRect& points);
// Moves `window` so that its geometry's top-left is `topLeft` (points); a framed window keeps
// its frame around it.
void moveClientTo(QWidget* window, QPoint topLeft);
// Keeps a window Qt places itself (a menu and its submenus) within the available pixels of its
// screen: each time it is shown or moved, a window that reaches past them is moved back, by
// as little as points allow, and one larger than they are is made as large as fits. A submenu
// lies beside the menu it opens from, not over its edge.
void keepWithinScreen(QWidget* window);
// The same, but only each time `window` is shown: a window the window manager lets the user
// move (a dialog) stays where the user puts it.
void keepWithinScreenWhenShown(QWidget* window);

// Watches, for as long as it lives, every top-level window the application shows, and keeps
// each one that nothing else keeps (the windows Qt makes for the app: tooltips, combo-box
// lists, text fields' context menus, the file dialog) as the app's own are kept: painted whole
// (keepWhollyPainted) and within its screen (keepWithinScreen; a window the window manager lets
// the user move, only each time it is shown). Windows put on their pixels by the app itself,
// past the window manager (a mask, the tray icon's), are left as they are. One, owned by the
// application's own object, made before the first window is shown.
class QtWindowsKeeper final : public QObject {
public:
    explicit QtWindowsKeeper(QObject* parent = nullptr);
    ~QtWindowsKeeper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
