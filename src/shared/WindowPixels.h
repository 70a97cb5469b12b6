#pragma once

#include <QSize>

class QObject;
class QPainter;
class QScrollArea;
class QWidget;

// What it takes for every pixel of a window to be painted at a fractional scale factor.
//
// Qt sizes and places a window's X window with the screen's factor, but paints it with the
// factor as a paint device reports it: a whole number of 1/65536ths, cut down. At a factor that
// is no such number (1.3, or Xft.dpi 125), an edge whose place in pixels is a half comes out
// half a pixel apart: the X window has that pixel, and the painters stop just before it.

// Makes `window` (a top-level widget) see-through where it paints nothing, as the palette's
// rounded corners are. Such a window's backing store is cleared before each paint, so an
// update of one part of it would clear a row or column of pixels beside the part that no
// painter reaches, showing the screen below (black without a compositor). Such a window is
// therefore painted whole at such a factor. Every see-through window is made so here.
void makeSeeThroughWindow(QWidget* window);

// Keeps `window` (a top-level widget of the application), for as long as it lives, at a size
// whose last row and column its painters reach: a window that comes out one point short of it
// (its layout's size, or a size the user dragged) is made a point larger, where its largest
// size allows. Only that window's own events are watched. A palette, whose size is fixed, takes
// such a size itself; a mask, which lies exactly on its monitor's pixels, keeps its size.
void keepWhollyPainted(QWidget* window);

// Fixes the width of `window` (a top-level widget) at `points`, or at the few points more that
// its painters need to reach its last column at the factor of the screen it is on, and chooses
// again whenever it moves to another screen. A fixed width is one the size keeper may not
// change, so the width is chosen here, before the window is sized.
void setPaintedFixedWidth(QWidget* window, int points);

// The shortest window side, at least `points` long, whose last pixel the painters reach at
// `factor`, so that the X window holds no row or column left unpainted. A window the window
// manager sizes (`managed`) also takes a length the window manager leaves as it is: Qt asks it
// to keep the window's size to steps of a point's whole pixels, which from a factor of 1.5 on
// are more than one, and a length between steps would be cut to the step below.
int paintedLength(int points, double factor, bool managed = true);
// paintedLength of each side.
QSize paintedWindowSize(QSize points, double factor, bool managed = true);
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

// The smallest window size in points whose painters reach every one of `pixels` at `factor`:
// a window that must cover that many X pixels (a mask over its monitor) and no more is this
// size, one point more than `pixels` holds where their last row ends on a half pixel, and
// shows only `pixels` of its X window (WindowBehavior::placeOnPixels).
QSize paintedSizeOver(QSize pixels, double factor);
// The longest window side, at most `pixels` long at `factor`, whose pixels are all painted: a
// window of this many points lies within that many pixels.
int paintedLengthWithin(int pixels, double factor);
