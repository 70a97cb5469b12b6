// The annotation tools the dock offers, recognised by their class.
#include "annotation/tools/ToolDockTools.h"

#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"

namespace {
template <typename T> DockToolKind kind() {
    return {[](const Brush* brush) { return dynamic_cast<const T*>(brush) != nullptr; },
            [](DrawableColorType type) -> BrushPtr { return std::make_shared<T>(type); }};
}
} // namespace

DockToolSet standardDockTools() {
    DockToolSet tools;
    tools[size_t(DockTool::rect)] = kind<RectBrush>();
    tools[size_t(DockTool::circle)] = kind<CircleBrush>();
    tools[size_t(DockTool::line)] = kind<LineBrush>();
    tools[size_t(DockTool::arrow)] = kind<ArrowBrush>();
    tools[size_t(DockTool::blur)] = kind<BlurBrush>();
    tools[size_t(DockTool::text)] = kind<TextBrush>();
    return tools;
}
