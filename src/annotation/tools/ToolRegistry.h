#pragma once

// The canvas renderer draws each annotation kind through a painter registered by its class,
// and the annotation layer gives it the view registered for its class. The shapes know
// neither: this registers both for every annotation kind of this folder, once, and runs
// wherever a palette's annotations are first drawn or edited (the renderer, the palette's
// image view).
namespace ToolRegistry {
void ensureRegistered();
} // namespace ToolRegistry
