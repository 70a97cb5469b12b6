// The annotation tools the dock offers, by kind. Until a kind's tool exists it is left out
// and its dock button does nothing.
#include "annotation/core/ToolDock.h"

DockToolSet standardDockTools() {
    return {};
}
