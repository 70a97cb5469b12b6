#pragma once

// On a loaded machine the window manager may take seconds to take a window on, stack it or
// move the focus, so the X11 tests' waits get a budget that holds there. A wait ends as soon
// as its condition holds: the longer budget costs a passing run nothing.
#include <QtTest>

inline constexpr int kWindowManagerBudget = 20000;
// Another program's answer over the X server (a selection's owner sending a large picture, a
// clipboard manager fetching it) needs its share of a machine that may be busy with the whole
// suite, and the X server's besides.
inline constexpr int kX11AnswerBudget = 120000;

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kWindowManagerBudget)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, kWindowManagerBudget)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kWindowManagerBudget)
