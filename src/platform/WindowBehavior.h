#pragma once

class QRect;
class QWidget;

// What a window's behaviour bits mean to the X11 window manager. "Join all spaces" is the
// EWMH sticky desktop (the window shows on every workspace); without it the window lives on
// the current workspace. Nothing happens off X11 or before the window has a native handle.
//
// A request holds for as long as the window lives, whatever the window manager is doing
// with it: a window not shown carries it in its own _NET_WM_DESKTOP and _NET_WM_STATE,
// which the window manager reads when it takes the window on; a shown window is asked with
// the EWMH client messages; and whenever the window manager (re)manages the window and
// reports something else, the request is sent again. The stay-on-top state that the
// window's Qt::WindowStaysOnTopHint asks for is kept the same way for such a window, since
// a flag change re-maps it and the window manager may drop the state on the way.
namespace WindowBehavior {
// False when there was nothing to tell (no X11, no native window yet).
bool setOnAllWorkspaces(QWidget* window, bool all);
// Moves a window that lives on one workspace to the one the user is on now, so presenting it
// shows it there; a window on every workspace stays so. An earlier setOnAllWorkspaces(false)
// request now means the current workspace. False when there was nothing to tell.
bool bringToCurrentWorkspace(QWidget* window);
// Puts `window` on the workspaces `leader` was asked to be on (every one, or one), and keeps
// it there like setOnAllWorkspaces: a sheet over a window belongs where that window shows.
// False when the leader has no such request or there was nothing to tell.
bool followWorkspacesOf(QWidget* window, const QWidget* leader);
// The window's workspace as the window manager reports it: -1 for all of them, or when
// unknown (also while the window manager does not manage the window), -2.
long workspaceOf(const QWidget* window);
// Whether the window manager reports the window as kept above others (_NET_WM_STATE_ABOVE).
bool isKeptAbove(const QWidget* window);
// Puts a window the window manager does not manage (Qt::BypassWindowManagerHint) exactly on
// `native`, in X pixels: under a fractional scale factor, its geometry in points times the
// factor is rounded and may reach a pixel past a monitor into the next one. A window larger
// than `native` (sized so that its painters reach the last row and column of `native`, which
// at such a factor takes more points than `native` holds) keeps its size, so that Qt keeps
// its size in points, and shows only `native`'s pixels of it, cut with the X Shape extension;
// without that extension it lies in a window of exactly `native` (made here, gone when it
// hides), which X cuts it to. False when there was nothing to tell.
bool placeOnPixels(QWidget* window, const QRect& native);
} // namespace WindowBehavior
