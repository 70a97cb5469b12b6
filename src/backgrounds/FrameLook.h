#pragma once

#include <algorithm>

// A frame's look while the canvas eases: its inset, corner radii and shadow are the layout
// numbers being drawn, never below zero.
template <class Look, class Geometry> Look withFrameGeometry(Look look, const Geometry& g) {
    look.inset = std::max(0.0, g.inset);
    look.topLeading = std::max(0.0, g.topLeading);
    look.topTrailing = std::max(0.0, g.topTrailing);
    look.btmTrailing = std::max(0.0, g.btmTrailing);
    look.btmLeading = std::max(0.0, g.btmLeading);
    look.shadowRadius = std::max(0.0, g.shadowRadius);
    return look;
}
