#pragma once

#include <algorithm>

// The frame's layout numbers as the canvas draws them (easing on screen, the model's in a
// file): what a device painter takes besides the models.
struct FrameGeometry {
    double inset = 0, insetRadius = 0;
    double topLeading = 0, topTrailing = 0, btmTrailing = 0, btmLeading = 0;
    double shadowRadius = 0;
};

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
