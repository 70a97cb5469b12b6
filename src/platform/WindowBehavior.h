#pragma once

class QWidget;

// What a window's behaviour bits mean to the X11 window manager. "Join all spaces" is the
// EWMH sticky desktop (the window shows on every workspace); without it the window lives on
// the current workspace. Nothing happens off X11 or before the window has a native handle.
namespace WindowBehavior {
// False when there was nothing to tell (no X11, no native window yet).
bool setOnAllWorkspaces(QWidget* window, bool all);
// The window's workspace as the window manager reports it: -1 for all of them, or when
// unknown, -2.
long workspaceOf(const QWidget* window);
} // namespace WindowBehavior
