#pragma once

#include "shared/WindowPixelRules.h"

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>

class QPainter;
class QPainterPath;
class QScrollArea;
class QWidget;

// The windows' side of what it takes for every pixel of a window to be painted at a fractional
// scale factor: the keepers, the repaint and the painters' helpers that apply the rules of
// WindowPixelRules.h to widgets.

// Makes `window` (a top-level widget) see-through where it paints nothing, as the palette's
// rounded corners are. Such a window's backing store is cleared before each paint, in X pixels
// at the window's factor, while the painters reach the pixels of the same region at their own:
// at a factor Qt paints cut short, an update of one part whose far edge lies on a half pixel
// clears a row or column beside the part that no painter reaches, showing the screen below
// (black without a compositor). Each repaint of such a window (by an update, or by an expose
// that comes while a part waits) is therefore followed at once, before control returns to the
// event loop, by a repaint of the thin strips of points over the pixels it left so
// (`completingRepaint`), opaque widgets included; the window is never repainted whole for it.
// Every see-through window is made so here.
void makeSeeThroughWindow(QWidget* window);

// Records, for as long as it lives, the region each widget of `window` is asked to paint, in
// the window's points: what one repaint of the window cleared. Parts drawn through a graphics
// effect are left out: such a part is never opaque, so its parent paints the same region.
class WindowPaintRecorder final : public QObject {
public:
    explicit WindowPaintRecorder(QWidget* window);
    ~WindowPaintRecorder() override;
    QRegion painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QRegion m_painted;
};

// Keeps `window` (a top-level widget of the application), for as long as it lives, at a size
// whose last row and column its painters reach: a window that comes out one point short of it
// (its layout's size, or a size the user dragged) is made a point larger, where its largest
// size allows. Only that window's own events are watched. A palette, whose size is fixed, takes
// such a size itself; a mask, which lies exactly on its monitor's pixels, keeps its size.
void keepWhollyPainted(QWidget* window);
// Whether keepWhollyPainted keeps `window`.
bool isKeptWhollyPainted(const QWidget* window);

// Fixes the width of `window` (a top-level widget) at `points`, or at the few points more that
// its painters need to reach its last column at the factor of the screen it is on, and chooses
// again whenever it moves to another screen. A fixed width is one the size keeper may not
// change, so the width is chosen here, before the window is sized.
void setPaintedFixedWidth(QWidget* window, int points);

// Sets `content` in `area` and leaves the painting of both their backgrounds to the widgets
// beneath. A scroll area fills its view and its content itself, which makes them widgets that
// paint every pixel of themselves, which their window's painting then leaves to them; at a
// fractional factor, where such a widget's edge ends on a half pixel, the pixel column or row
// there is left to neither, and shows the cleared backing store (transparent in a see-through
// window). Painted beneath, every pixel is painted whatever the edges.
void setContentPaintedBeneath(QScrollArea* area, QWidget* content);

// Makes `painter`, begun on a widget and not yet transformed, draw in the X pixels of the
// widget's window, from its top-left corner. Drawn in points, an edge meant to lie on a given
// X pixel lands where the factor the window is painted with puts it, which at a factor cut
// short may be the pixel before; drawn in pixels, it lies where the X server has it.
void drawInWindowPixels(QPainter& painter);
// The rounded outline of `widget` (corners `radius` points round), in the X pixels of its
// window, for a painter that draws in them (drawInWindowPixels): its edges lie where Qt puts
// the widget's, so an outline of a widget as large as its window ends on the window's own last
// pixels, whole, where drawn in points it may end partway into them.
QPainterPath outlineInWindowPixels(const QWidget* widget, double radius);
