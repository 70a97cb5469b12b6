#pragma once

#include "annotation/core/ToolDock.h"

// The names the dock knows the application's tools by: ToolDock::isCurrent takes them, and a
// tool's popover flag in the ToolbarState goes by its name.
namespace DockToolNames {
inline const QString rect = QStringLiteral("rect");
inline const QString circle = QStringLiteral("circle");
inline const QString line = QStringLiteral("line");
inline const QString arrow = QStringLiteral("arrow");
inline const QString blur = QStringLiteral("blur");
inline const QString text = QStringLiteral("text");
} // namespace DockToolNames

// The annotation tools of the application, for the palette's tool dock, in the dock's order:
// rectangle and ellipse (each as an outline or filled, chosen in a popover), line, arrow, blur
// and text.
DockToolSet standardDockTools();
