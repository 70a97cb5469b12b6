#pragma once

// The canvas renderer draws the background and the device frame through painters registered
// by their class (LookPainters); the models know none of them. This registers a painter for
// every background and device kind of this folder, once, and runs wherever a palette's canvas
// is first drawn (the renderer, a background drawn on its own). A new kind is added here,
// beside its own painter.
namespace LookRegistry {
void ensureRegistered();
} // namespace LookRegistry
