#pragma once

// The canvas renderer draws each annotation kind through a painter registered by its class,
// and the annotation layer gives it the view registered for its class. Every annotation of
// this folder registers both when it is made, so a palette that holds such a shape can always
// draw and edit it.
namespace ToolRegistry {
void ensureRegistered();
} // namespace ToolRegistry
