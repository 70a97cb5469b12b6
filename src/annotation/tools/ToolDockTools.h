#pragma once

#include "annotation/core/ToolDock.h"

// The annotation tools of the application, for the palette's tool dock.
DockToolSet standardDockTools();
