// What drawing on a large palette costs the real app at a scale factor Qt paints cut short (1.3)
// against one it paints exactly (1.25): the app's CPU time for one interaction on a display
// capture's palette of a 3840x2160 screen, and the ratio of the two. Starts its own Xvfb
// (3840x2160) with openbox; for each round starts the tessarin binary once at each factor, the
// order alternating from round to round, with a private profile; opens the palette (the full
// display shortcut), waits for it to settle and then, measuring the app's user and system time
// from /proc:
//  - draws 10 rectangles and 10 arrows, each dragged in 100 pointer steps;
//  - moves the pointer along the tool dock (hover);
//  - zooms 20 steps with Ctrl and the wheel (10 in, 10 out).
// Usage: bench_repaint [path/to/tessarin] [rounds=3]
// The tessarin binary defaults to the one beside the bench folder (build/tessarin).
// Needs Xvfb, openbox and xdotool on PATH. Prints each run, the median per factor and the
// ratio of the medians (1.3 over 1.25).
#include "AppUnderX.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace {

using bench::pump;
using bench::xdotool;

// The app's user and system time so far, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

QStringList visibleWindows(qint64 pid) {
    const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(pid)});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// Where a window lies on the root, in pixels.
QRect geometry(const QString& window) {
    std::map<QString, int> values;
    const QString out =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

// A window of the app's other than those in `known`, waiting up to `timeoutMs` for it.
QString newWindow(qint64 pid, const QStringList& known, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const QString& w : visibleWindows(pid))
            if (!known.contains(w)) return w;
        pump(50);
    }
    return {};
}

// One run of xdotool moving the pointer through `points` (root pixels), `pause` seconds apart,
// with `before` and `after` commands around the moves (a button pressed and let go).
void moveThrough(const QList<QPoint>& points, const QStringList& before, const QStringList& after,
                 const QString& pause = QStringLiteral("0.008")) {
    QStringList args = before;
    for (const QPoint& p : points)
        args << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
             << QStringLiteral("sleep") << pause;
    args << after;
    xdotool(args);
}

QList<QPoint> steps(QPoint from, QPoint to, int count) {
    QList<QPoint> points;
    for (int i = 0; i <= count; ++i)
        points << from + (to - from) * (double(i) / count);
    return points;
}

// The palette's parts, in points, as its layout places them: the canvas area on the left with
// the inspector's column (230 points) beside it; the dock's glyphs (select, rectangle, ellipse,
// line, arrow, ...) on a row 57 points above the window's bottom, around the middle of the
// canvas area; the first variant of the rectangle's popover at its corner's 31,38.
constexpr double kInspectorWidth = 230;
constexpr double kGlyphRow = -57;
constexpr double kRectGlyph = -155;
constexpr double kArrowGlyph = -38;
const QPointF kRectVariant(31, 38);

struct Layout {
    double factor;
    QRect window;
    QPoint at(double x, double y) const {
        return window.topLeft() + QPoint(qRound(x * factor), qRound(y * factor));
    }
    double canvasWidth() const { return window.width() / factor - kInspectorWidth; }
    // From the middle of the canvas area at the dock's glyph row.
    QPoint onDock(double dx) const {
        return at(canvasWidth() / 2 + dx, window.height() / factor + kGlyphRow);
    }
};

struct Run {
    double seconds = 0;
    bool ok = false;
};

Run runOnce(const QString& binary, const QString& display, double factor) {
    QTemporaryDir profile;
    const QString configHome = profile.filePath(QStringLiteral("config"));
    const QString runtime = profile.filePath(QStringLiteral("runtime"));
    QDir().mkpath(configHome);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    bench::writeProfile(configHome);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
    env.insert(QStringLiteral("HOME"), profile.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess tessarin;
    tessarin.setProcessEnvironment(env);
    tessarin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessarin.start(binary, {});
    Run run;
    if (!tessarin.waitForStarted()) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(binary));
        return run;
    }
    const qint64 pid = tessarin.processId();
    pump(2500);
    const QStringList before = visibleWindows(pid);
    // On two busy cores the app may not hold its shortcuts yet when first asked.
    QString palette;
    for (int attempt = 0; attempt < 3 && palette.isEmpty(); ++attempt) {
        bench::key(bench::kFull);
        palette = newWindow(pid, before);
    }
    if (palette.isEmpty()) {
        std::fprintf(stderr, "no palette opened at %g\n", factor);
        return run;
    }
    pump(2000);
    const Layout layout{factor, geometry(palette)};
    const QStringList known = visibleWindows(pid);

    const double start = cpuSeconds(pid);
    const QStringList press{QStringLiteral("mousedown"), QStringLiteral("1")};
    const QStringList release{QStringLiteral("mouseup"), QStringLiteral("1")};
    const auto click = [](QPoint p) {
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        pump(300);
    };
    const double canvas = layout.canvasWidth();
    // The dock slides in while the pointer is over the canvas area. The rectangle's glyph opens
    // its popover; its first variant makes the tool. On a busy machine the slide can outlast a
    // click, hence the tries.
    QString popover;
    for (int attempt = 0; attempt < 4 && popover.isEmpty(); ++attempt) {
        xdotool({QStringLiteral("mousemove"), QString::number(layout.at(canvas / 2, 400).x()),
                 QString::number(layout.at(canvas / 2, 400).y())});
        pump(1000);
        const QPoint glyph = layout.onDock(kRectGlyph);
        xdotool(
            {QStringLiteral("mousemove"), QString::number(glyph.x()), QString::number(glyph.y())});
        pump(700);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        popover = newWindow(pid, known, 4000);
    }
    if (popover.isEmpty()) {
        std::fprintf(stderr, "the rectangle's popover did not open at %g\n", factor);
        return run;
    }
    click(geometry(popover).topLeft() +
          QPoint(qRound(kRectVariant.x() * factor), qRound(kRectVariant.y() * factor)));
    // Ten shapes of each kind side by side, none begun on another.
    const auto place = [&](int i, double top) {
        return layout.at(canvas * 0.1 + (i % 5) * 360, top + (i / 5) * 250);
    };
    const QPoint drag(qRound(300 * factor), qRound(160 * factor));
    for (int i = 0; i < 10; ++i) {
        moveThrough(steps(place(i, 150), place(i, 150) + drag, 100), press, release);
        pump(100);
    }
    click(layout.onDock(kArrowGlyph));
    for (int i = 0; i < 10; ++i) {
        moveThrough(steps(place(i, 700), place(i, 700) + drag, 100), press, release);
        pump(100);
    }
    // Along the dock and back.
    const QPoint left = layout.onDock(-170), right = layout.onDock(170);
    moveThrough(steps(left, right, 40) + steps(right, left, 40), {}, {}, QStringLiteral("0.02"));
    pump(300);
    // Ten notches in and ten out, over the canvas.
    const QPoint middle = layout.at(canvas / 2, layout.window.height() / factor / 2);
    QStringList zoom{QStringLiteral("mousemove"), QString::number(middle.x()),
                     QString::number(middle.y()), QStringLiteral("keydown"),
                     QStringLiteral("ctrl")};
    for (int i = 0; i < 20; ++i)
        zoom << QStringLiteral("click") << (i < 10 ? QStringLiteral("4") : QStringLiteral("5"))
             << QStringLiteral("sleep") << QStringLiteral("0.15");
    zoom << QStringLiteral("keyup") << QStringLiteral("ctrl");
    xdotool(zoom);
    pump(1000);
    run.seconds = cpuSeconds(pid) - start;
    run.ok = start >= 0 && run.seconds >= 0;

    tessarin.terminate();
    if (!tessarin.waitForFinished(5000)) tessarin.kill();
    tessarin.waitForFinished(2000);
    return run;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::useOwnXvfb("3840x2160x24")) return 1;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString binary = bench::appBinary(args);
    const QString display = qEnvironmentVariable("DISPLAY");
    const int rounds = std::max(1, args.value(2, QStringLiteral("3")).toInt());

    QProcess wm;
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    pump(800);

    const QList<double> factors{1.3, 1.25};
    std::map<double, QList<double>> seconds;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < factors.size(); ++k) {
            const double factor = factors[(round + k) % factors.size()];
            const Run run = runOnce(binary, display, factor);
            if (!run.ok) return 1;
            seconds[factor] << run.seconds;
            std::printf("round %d  factor %.2f  app CPU %6.2f s\n", round + 1, factor, run.seconds);
            std::fflush(stdout);
        }
    }
    const double slow = median(seconds[1.3]), exact = median(seconds[1.25]);
    std::printf("median  1.30: %.2f s  1.25: %.2f s  ratio 1.30/1.25: %.3f\n", slow, exact,
                exact > 0 ? slow / exact : 0.0);
    wm.terminate();
    wm.waitForFinished(2000);
    return 0;
}
