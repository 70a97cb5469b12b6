#pragma once

// The canvas renderer draws each annotation kind through a painter registered by its class.
// Every annotation of this folder registers them when it is made, so a palette that holds
// such a shape can always draw it.
namespace ToolPainters {
void ensureRegistered();
} // namespace ToolPainters
