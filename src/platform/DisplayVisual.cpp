#include "platform/DisplayVisual.h"

#include "platform/ApplicationX11.h"

#include <xcb/xcb.h>

#include <iterator>
#include <utility>

// After every Qt header: Xlib's macros (None, Bool, Status) would change them.
#include <X11/Xlib.h>

namespace {
static_assert(kTrueColorVisual == XCB_VISUAL_CLASS_TRUE_COLOR);

// The default screen as Qt took it: Xlib's, from the display's name, where Qt opened the
// display through Xlib; else the one its connection's name gives.
const xcb_screen_t* defaultScreen(QNativeInterface::QX11Application* x11) {
    xcb_connection_t* c = x11->connection();
    if (!c) return nullptr;
    int number = 0;
    if (x11->display())
        number = XDefaultScreen(x11->display());
    else if (!xcb_parse_display(nullptr, nullptr, nullptr, &number))
        number = 0;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

// The class and depth of `screen`'s root visual; a class of -1 where the screen lists none.
std::pair<int, int> rootVisual(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) return {v.data->_class, d.data->depth};
    return {-1, screen->root_depth};
}
} // namespace

QString visualClassName(int visualClass) {
    static const char* const names[] = {"StaticGray",  "GrayScale", "StaticColor",
                                        "PseudoColor", "TrueColor", "DirectColor"};
    if (visualClass >= 0 && visualClass < int(std::size(names)))
        return QLatin1String(names[visualClass]);
    return QStringLiteral("class %1").arg(visualClass);
}

QString displayVisualProblem(int visualClass, int depth) {
    if (visualClass == kTrueColorVisual) return {};
    const QString offered =
        visualClass < 0 ? QStringLiteral("no visual it lists")
                        : QStringLiteral("%1-bit %2").arg(depth).arg(visualClassName(visualClass));
    return QStringLiteral("it needs a TrueColor display; this one offers %1").arg(offered);
}

QString applicationDisplayProblem() {
    QNativeInterface::QX11Application* x11 = applicationX11();
    if (!x11) return {};
    const xcb_screen_t* screen = defaultScreen(x11);
    if (!screen) return {};
    const auto [visualClass, depth] = rootVisual(screen);
    return displayVisualProblem(visualClass, depth);
}
