#pragma once

#include <QMargins>
#include <QRect>
#include <QWindow>

#include <optional>

class QScreen;

// A screen as the X server has it, in X pixels. Qt's geometry and available geometry in points
// are rounded from these at a fractional scale factor, so the pixels cannot be taken back from
// them: a window meant to lie within the screen is placed from these.
struct ScreenPixels {
    QRect geometry;  // the monitor
    QRect available; // the part of it windows may take: the work area, as Qt reads it
};

// The pixels of `screen`: its monitor as the capture layer finds it (currentDisplays), and the
// root's _NET_WORKAREA (of the first desktop, as Qt takes it) within it; the whole monitor
// where the window manager sets no work area or one that misses the monitor. Off X11, Qt's
// geometry times the factor. GUI thread only.
ScreenPixels screenPixels(const QScreen* screen);

// The window manager's frame around the X window `window` (_NET_FRAME_EXTENTS), in X pixels;
// none while it has not said (before the window is managed) or off X11.
std::optional<QMargins> frameExtents(WId window);
