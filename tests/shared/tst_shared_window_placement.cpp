// Windows placed and sized in X pixels: over every factor a user may run (each Xft.dpi from 96 to
// 288, each QT_SCALE_FACTOR from 1 to 3 in steps of 0.05, and some of those found on desktops)
// and common screens, alone, side by side and with panels taking odd strips of them, a palette
// made as large as its screen lies within the available pixels, paints every pixel, is the
// available pixels themselves wherever points reach them, and is centred; a window of any
// size placed anywhere lies within them, as near as points reach to where it was wanted.
#include "shared/WindowPixelRules.h"
#include "shared/WindowPlacementRules.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>

namespace {

QList<double> everyFactor() {
    QList<double> factors;
    for (int dpi = 96; dpi <= 288; ++dpi)
        factors.append(dpi / 96.0);
    // As QT_SCALE_FACTOR's text reads: the double nearest 1.05, not 1 + 0.05 added up.
    for (int hundredths = 100; hundredths <= 300; hundredths += 5)
        factors.append(hundredths / 100.0);
    factors << 1.15 << 1.3 << 1.302 << 1.33 << 1.8 << 2.25 << 1.302083;
    return factors;
}

struct Screen {
    const char* name;
    QRect monitor;   // X pixels
    QMargins panels; // X pixels taken by panels along its edges
};

QList<Screen> everyScreen() {
    QList<Screen> screens;
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1440, 900),
                             QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160)}) {
        screens.append({"alone", QRect(QPoint(0, 0), size), {}});
        // Strips whose edges no point reaches at even factors.
        screens.append({"panels", QRect(QPoint(0, 0), size), QMargins(45, 27, 0, 31)});
    }
    // The right one of two side by side, whose origin is the same in points and pixels.
    screens.append({"right of two", QRect(1920, 0, 1920, 1080), {}});
    screens.append({"right of two, panels", QRect(1920, 0, 1920, 1080), QMargins(0, 0, 37, 25)});
    return screens;
}

PixelArea areaOf(const Screen& screen, double factor) {
    return {screen.monitor.marginsRemoved(screen.panels), screen.monitor.topLeft(), factor};
}

// The screen's size in points, as Qt rounds it from its pixels.
QRect pointsOf(const Screen& screen, double factor) {
    const QRect available = screen.monitor.marginsRemoved(screen.panels);
    const QPoint origin = screen.monitor.topLeft();
    const auto points = [factor](int pixels) { return int(std::lround(pixels / factor)); };
    return {origin + QPoint(points(available.x() - origin.x()), points(available.y() - origin.y())),
            QSize(points(available.width()), points(available.height()))};
}

QString describe(const Screen& screen, double factor) {
    const QRect a = screen.monitor.marginsRemoved(screen.panels);
    return QStringLiteral("%1x%2 %3 (%4,%5 %6x%7) at %8")
        .arg(screen.monitor.width())
        .arg(screen.monitor.height())
        .arg(QLatin1String(screen.name))
        .arg(a.x())
        .arg(a.y())
        .arg(a.width())
        .arg(a.height())
        .arg(factor, 0, 'g', 10);
}

// Along one axis, by counting: the first position in points at which `length` points start at
// or after pixel `low` and end at or before `high`, or none.
std::optional<int> firstFitting(int length, int low, int high, int origin, double factor) {
    const int pixels = int(std::lround(length * factor));
    for (int p = origin + int((low - origin) / factor) - 3;; ++p) {
        const int start = origin + int(std::lround((p - origin) * factor));
        if (start < low) continue;
        if (start + pixels <= high) return p;
        return std::nullopt;
    }
}

bool painted(QSize size, double factor) {
    return paintedWindowSize(size, factor) == size;
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paletteTakesTheAvailablePixelsItCan();
    void windowLiesWithinTheAvailablePixelsNearestWhereWanted();
    void centredWindowIsCentredOnPixels();
    void submenuLiesBesideItsMenu();
};

// For each factor and screen: the palette lies within the available pixels, paints every pixel,
// and no longer side that paints every pixel fits anywhere along that axis; it is the available
// pixels where the factor lets points reach them (1920 x 1080 at 1, 1.25, 1.5, 2), and centred.
void TestWindowPlacement::paletteTakesTheAvailablePixelsItCan() {
    int exact = 0;
    for (const Screen& screen : everyScreen()) {
        for (const double factor : everyFactor()) {
            const PixelArea area = areaOf(screen, factor);
            const QRect palette = largestPaintedWithin(area);
            const QRect native = nativeRect(palette, area);
            const QString where = describe(screen, factor);
            QVERIFY2(area.available.contains(native),
                     qPrintable(where + QStringLiteral(": the palette lies on %1,%2 %3x%4")
                                            .arg(native.x())
                                            .arg(native.y())
                                            .arg(native.width())
                                            .arg(native.height())));
            QVERIFY2(painted(palette.size(), factor), qPrintable(where));
            const auto longest = [&](int from, int low, int high, int origin) {
                for (int length = from + 1; length <= from + 4; ++length)
                    if (painted(QSize(length, length), factor) &&
                        firstFitting(length, low, high, origin, factor))
                        return length;
                return from;
            };
            const QRect a = area.available;
            QCOMPARE(longest(palette.width(), a.left(), a.right() + 1, area.origin.x()),
                     palette.width());
            QCOMPARE(longest(palette.height(), a.top(), a.bottom() + 1, area.origin.y()),
                     palette.height());
            const int left = native.left() - a.left(), right = a.right() - native.right();
            const int top = native.top() - a.top(), bottom = a.bottom() - native.bottom();
            const int step = int(std::ceil(factor)) + 1;
            QVERIFY2(std::abs(left - right) <= step && std::abs(top - bottom) <= step,
                     qPrintable(where + QStringLiteral(": %1 %2 %3 %4 pixels left around it")
                                            .arg(left)
                                            .arg(top)
                                            .arg(right)
                                            .arg(bottom)));
            if (native == a) ++exact;
        }
    }
    // Where the factor allows it, the palette is the screen's available pixels themselves.
    const Screen fullHd{"alone", QRect(0, 0, 1920, 1080), {}};
    for (const double factor : {1.0, 1.25, 1.5, 2.0}) {
        const PixelArea area = areaOf(fullHd, factor);
        QCOMPARE(nativeRect(largestPaintedWithin(area), area), fullHd.monitor);
    }
    const Screen paneled{"panels", QRect(0, 0, 1920, 1080), QMargins(0, 30, 0, 40)};
    const PixelArea area = areaOf(paneled, 2.0);
    QCOMPARE(nativeRect(largestPaintedWithin(area), area), QRect(0, 30, 1920, 1010));
    QVERIFY(exact > 0);
}

// Windows of the app's sizes, wanted anywhere (where Qt puts a menu or popover clamped to the
// screen's points, past an edge, in the middle), with and without a window manager's frame:
// the frame lies within the available pixels, and no other position in points that keeps it
// there lies nearer where it was wanted.
void TestWindowPlacement::windowLiesWithinTheAvailablePixelsNearestWhereWanted() {
    const QList<QSize> sizes = {QSize(226, 312), QSize(600, 404), QSize(294, 180), QSize(320, 96)};
    const QList<QMargins> frames = {QMargins(), QMargins(1, 21, 1, 1)};
    for (const Screen& screen : everyScreen()) {
        for (const double factor : everyFactor()) {
            const PixelArea area = areaOf(screen, factor);
            const QRect points = pointsOf(screen, factor);
            for (const QSize size : sizes) {
                for (const QMargins& frame : frames) {
                    // Flush with each edge as Qt clamps in points, and past the far corner.
                    const QList<QPoint> wanted = {
                        nativeRect(QRect(QPoint(points.right() + 1 - size.width(),
                                                points.bottom() + 1 - size.height()),
                                         size),
                                   area)
                            .topLeft(),
                        nativeRect(QRect(points.topLeft(), size), area).topLeft(),
                        area.available.bottomRight(),
                        area.available.center(),
                    };
                    for (const QPoint want : wanted) {
                        const QPoint at = placeWithin(want, size, frame, area);
                        const QRect native = nativeRect(QRect(at, size), area).marginsAdded(frame);
                        const QString where =
                            describe(screen, factor) +
                            QStringLiteral(": %1x%2 framed %3 wanted at %4,%5 lies on %6,%7 %8x%9")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(frame.top())
                                .arg(want.x())
                                .arg(want.y())
                                .arg(native.x())
                                .arg(native.y())
                                .arg(native.width())
                                .arg(native.height());
                        const QRect a = area.available.marginsRemoved(frame);
                        if (!firstFitting(size.width(), a.left(), a.right() + 1, area.origin.x(),
                                          factor) ||
                            !firstFitting(size.height(), a.top(), a.bottom() + 1, area.origin.y(),
                                          factor)) {
                            // No position in points puts it within (too large, or the pixels
                            // between panels are reached by no pair of its edges): its top-left
                            // corner stays on the screen.
                            QVERIFY2(area.available.contains(native.topLeft()), qPrintable(where));
                            continue;
                        }
                        QVERIFY2(area.available.contains(native), qPrintable(where));
                        // No neighbouring position that keeps it within lies nearer.
                        for (const QPoint step :
                             {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                            const QRect other =
                                nativeRect(QRect(at + step, size), area).marginsAdded(frame);
                            if (!area.available.contains(other)) continue;
                            QVERIFY2((other.topLeft() - want).manhattanLength() >=
                                         (native.topLeft() - want).manhattanLength(),
                                     qPrintable(where));
                        }
                    }
                }
            }
        }
    }
}

// A window centred over the available pixels has as many of them on either side as points
// allow.
void TestWindowPlacement::centredWindowIsCentredOnPixels() {
    for (const Screen& screen : everyScreen()) {
        for (const double factor : everyFactor()) {
            const PixelArea area = areaOf(screen, factor);
            const QSize size(600, 404);
            const QMargins frame(1, 21, 1, 1);
            if (nativeRect(QRect(QPoint(), size), area).marginsAdded(frame).height() >
                area.available.height())
                continue;
            const QPoint at = centreWithin(area.available.center(), size, frame, area);
            const QRect native = nativeRect(QRect(at, size), area).marginsAdded(frame);
            const QRect a = area.available;
            const int left = native.left() - a.left(), right = a.right() - native.right();
            const int top = native.top() - a.top(), bottom = a.bottom() - native.bottom();
            const int step = int(std::ceil(factor)) + 1;
            QVERIFY2(a.contains(native) && std::abs(left - right) <= step &&
                         std::abs(top - bottom) <= step,
                     qPrintable(describe(screen, factor) +
                                QStringLiteral(": %1 %2 %3 %4 pixels left around it")
                                    .arg(left)
                                    .arg(top)
                                    .arg(right)
                                    .arg(bottom)));
        }
    }
}

// A submenu, wanted where Qt puts it in points (beside the menu's edge, a point over it or a
// point short of it), on either side of a menu at either end of the screen: it lies within the
// available pixels, covers not one pixel of the menu, and leaves no more of a gap than one step
// of points takes.
void TestWindowPlacement::submenuLiesBesideItsMenu() {
    const QSize menuSize(150, 200), subSize(100, 60);
    for (const Screen& screen : everyScreen()) {
        for (const double factor : everyFactor()) {
            const PixelArea area = areaOf(screen, factor);
            const QRect points = pointsOf(screen, factor);
            const QRect a = area.available;
            for (const bool atRight : {true, false}) {
                const QPoint menuAt(atRight ? points.right() + 1 - menuSize.width() - 110
                                            : points.left() + 110,
                                    points.bottom() + 1 - menuSize.height());
                const QRect menu = nativeRect(QRect(menuAt, menuSize), area);
                for (const int over : {-1, 0, 1}) {
                    // Opening away from the screen's near end.
                    const QPoint subAt(atRight ? menuAt.x() - subSize.width() + over
                                               : menuAt.x() + menuSize.width() - over,
                                       menuAt.y() + 40);
                    const QPoint wanted = nativeRect(QRect(subAt, subSize), area).topLeft();
                    const QRect sub = nativeRect(
                        QRect(placeBeside(wanted, subSize, {}, menu, area), subSize), area);
                    const int gap = atRight ? menu.left() - sub.right() - 1
                                            : sub.left() - menu.right() - 1;
                    QVERIFY2(a.contains(sub) && !sub.intersects(menu) &&
                                 gap <= int(std::ceil(factor)),
                             qPrintable(describe(screen, factor) +
                                        QStringLiteral(": the submenu on %1,%2 %3x%4 beside the "
                                                       "menu on %5,%6 %7x%8")
                                            .arg(sub.x())
                                            .arg(sub.y())
                                            .arg(sub.width())
                                            .arg(sub.height())
                                            .arg(menu.x())
                                            .arg(menu.y())
                                            .arg(menu.width())
                                            .arg(menu.height())));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_shared_window_placement.moc"
