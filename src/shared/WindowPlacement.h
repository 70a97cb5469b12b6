#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where a window lies in X pixels, decided once, in pixels.
//
// Qt gives a top-level window of a screen with scale factor f, whose top-left corner `origin`
// is the same number in points and in X pixels, the X rectangle
//   origin + qRound((position - origin) * f), qRound(size * f)
// per coordinate and side. A position or size in points reaches only some pixels (at 2, only
// even offsets), and the screen's own size in points is rounded, so a window placed or sized
// in points can end a pixel past its screen, or short of it. These rules choose the points
// whose X rectangle lies within the screen's available pixels.

// A screen as the rules see it.
struct PixelArea {
    QRect available; // X pixels windows may take (ScreenPixels::available)
    QPoint origin;   // the screen's top-left corner, in points and X pixels alike
    double factor = 1;
};

// The X pixel Qt puts an edge at `points` on, along an axis of a screen beginning at `origin`.
int nativeCoordinate(int points, int origin, double factor);
// The X rectangle Qt gives a window of `points` (its geometry) on that screen.
QRect nativeRect(const QRect& points, const PixelArea& area);

// The window's top-left corner in points, for a window of `size` points with a frame of
// `frame` X pixels around it, whose frame lies within `area.available` and nearest to having its
// top-left X pixel at `wanted`. A window larger than the area lies at the area's top-left (as
// near as points reach), so its top-left stays on the screen.
QPoint placeWithin(QPoint wanted, QSize size, const QMargins& frame, const PixelArea& area);
// The same, but beside `beside` (X pixels: the menu a submenu opens from), on the side of it
// `wanted` lies on, and not over it; where the area has no room there, as placeWithin.
QPoint placeBeside(QPoint wanted, QSize size, const QMargins& frame, const QRect& beside,
                   const PixelArea& area);
// The same, centred on `centre` (X pixels) as near as whole pixels and points allow.
QPoint centreWithin(QPoint centre, QSize size, const QMargins& frame, const PixelArea& area);

// The largest frameless window, in points, whose every pixel is painted and that lies within
// `area.available`, centred there: the available pixels themselves wherever the factor lets
// points reach them, else a pixel or two less along a side (paintedLengthWithin).
QRect largestPaintedWithin(const PixelArea& area);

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
