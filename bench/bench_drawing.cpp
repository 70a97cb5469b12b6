// What drawing costs the real app, as a user draws: the app's CPU time (every thread's time on
// a core, from the scheduler's count in /proc) per pointer move of a rectangle drag, an arrow
// drag and a shape moved with the select tool, per pointer move along the tool dock, per zoom
// notch (Ctrl + wheel) and per scroll step (wheel), on these palettes, each in a fresh app with
// a private profile:
//   1920x1080 display capture at QT_SCALE_FACTOR 1, the same with Shadow typed to 0 in the
//   inspector, a 300-line code card, the laptop frame (chosen in the inspector's Device
//   picker), and a 3840x2160 display capture at 2, 1.3 and 1.25.
// Then the ratios of the drawing moves (rectangle, arrow and move together): default shadow
// over shadow 0, 3840x2160 at 2 over 1920x1080 at 1, and 1.3 over 1.25, with the goals.
//
// Every drag starts with the pointer already at its start, every popover is closed before
// the canvas is used, and every shape is looked for on the screen afterwards (the palette read
// back from the X server): a drag that did not make or move its shape measured nothing, so the
// benchmark stops there with the screenshot that shows it.
//
// A value is marked ">=" when the app ran or waited for a core most of the time it was
// measured: it then coalesced pointer events and the cost per event is more than shown; a
// slower BENCH_PACE measures it.
//
// Usage: bench_drawing [path/to/tessarin] [rounds=1] [--under-load]
//   --under-load pins the app to cores 0 and 1 beside three busy loops on each.
//   BENCH_DRAGS (3), BENCH_MOVES (12 per drag), BENCH_PACE (0.1 s between moves; zoom notches
//   4 times and scroll steps 1.5 times that apart),
//   BENCH_CASES (a comma-separated subset of the case names below), BENCH_SHOTS (a folder
//   for the screenshots, else a new one under /tmp, printed), BENCH_PERF (a folder: each
//   measure is also recorded there with `perf record` (DWARF call graphs), as CASE-MEASURE.data).
// Each screen size runs in a child of this program with its own Xvfb and openbox (the child
// also owns the PRIMARY selection the code card is read from). Needs Xvfb, openbox, xdotool
// and taskset on PATH.
#include "AppUnderX.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <memory>
#include <cstdio>
#include <map>

namespace {

using bench::pump;
using bench::xdotool;

enum class Palette { Display, Code, Laptop };

struct Case {
    const char* name;
    const char* screen;
    double factor;
    Palette palette;
    bool shadowZero;
};

const Case kCases[] = {
    {"1920x1080@1", "1920x1080x24", 1, Palette::Display, false},
    {"1920x1080@1-shadow0", "1920x1080x24", 1, Palette::Display, true},
    {"code300@1", "1920x1080x24", 1, Palette::Code, false},
    {"laptop@1", "1920x1080x24", 1, Palette::Laptop, false},
    {"3840x2160@2", "3840x2160x24", 2, Palette::Display, false},
    {"3840x2160@1.3", "3840x2160x24", 1.3, Palette::Display, false},
    {"3840x2160@1.25", "3840x2160x24", 1.25, Palette::Display, false},
};

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench_drawing: %s\n", qPrintable(what));
    std::fflush(stderr);
    std::exit(2);
}

// ---- the child: one screen, its own X server, the cases on it -------------------------------

// The palette's parts in points, as its layout places them: the inspector's column (230) on the
// right; the dock's glyphs on a row 57 above the window's bottom, placed from the middle of the
// canvas area; the rectangle popover's first variant at 31,38 of the popover; the Device picker
// and the Shadow field from the window's top-right corner.
constexpr double kInspectorWidth = 230;
constexpr double kGlyphRow = -57;
constexpr double kSelectGlyph = -195;
constexpr double kRectGlyph = -156;
constexpr double kArrowGlyph = -38;
const QPointF kRectVariant(31, 38);
const QPointF kDevicePicker(-80, 303);
const QPointF kShadowField(-34, 521);
// The dock of a code card or of the laptop frame has no crop glyph, so its glyphs sit half that
// glyph's width to the right.
constexpr double kNoCropShift = 21.5;

struct Layout {
    double factor;
    QRect window;
    double width() const { return window.width() / factor; }
    double height() const { return window.height() / factor; }
    double canvasWidth() const { return width() - kInspectorWidth; }
    QPoint at(QPointF p) const {
        return window.topLeft() + QPoint(qRound(p.x() * factor), qRound(p.y() * factor));
    }
    QPoint fromTopRight(QPointF p) const { return at({width() + p.x(), p.y()}); }
    // A point of the canvas area by fractions of its width and of the window's height.
    QPoint canvas(double fx, double fy) const { return at({canvasWidth() * fx, height() * fy}); }
    // The part of the canvas area the canvas covers (root pixels), where shapes are drawn.
    QRect content;
    QPoint inContent(double fx, double fy) const {
        return content.topLeft() +
               QPoint(qRound(content.width() * fx), qRound(window.height() * fy));
    }
    double dockShift = 0;
    QPoint onDock(double dx) const {
        return at({canvasWidth() / 2 + dx + dockShift, height() + kGlyphRow});
    }
    QRect canvasArea() const {
        return QRect(window.topLeft(), QSize(qRound(canvasWidth() * factor), window.height()));
    }
};

QString moveArg(QPoint p) {
    return QStringLiteral("mousemove %1 %2").arg(p.x()).arg(p.y());
}

void run(const QStringList& words) {
    QStringList args;
    for (const QString& w : words)
        args << w.split(QLatin1Char(' '));
    xdotool(args);
}

QList<QPoint> steps(QPoint from, QPoint to, int count) {
    QList<QPoint> points;
    for (int i = 1; i <= count; ++i)
        points << from + (to - from) * (double(i) / count);
    return points;
}

QImage grab(const QRect& r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Strongly red pixels (the shapes' default colour; the backdrop, the selection frame and the
// handles hold none) within `radius` of `p`, a point of `image` whose top-left is `origin`.
int redAround(const QImage& image, QPoint origin, QPoint p, int radius = 8) {
    int count = 0;
    const QPoint c = p - origin;
    for (int y = c.y() - radius; y <= c.y() + radius; ++y)
        for (int x = c.x() - radius; x <= c.x() + radius; ++x) {
            if (!image.rect().contains(x, y)) continue;
            const QRgb px = image.pixel(x, y);
            // Also where a thin stroke is blended with what lies under it.
            if (qRed(px) > 120 && qRed(px) - std::max(qGreen(px), qBlue(px)) > 50) ++count;
        }
    return count;
}

// The columns of the canvas area that differ from its plain background (sampled at its left
// edge, halfway down): where the canvas lies across the palette.
QRect contentColumns(const QImage& area, QPoint origin) {
    const QRgb plain = area.pixel(2, area.height() / 2);
    int left = area.width(), right = -1;
    for (int y = area.height() / 5; y < area.height() * 3 / 4; y += 4)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixel(x, y) != plain) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (right < left) return {};
    return QRect(origin.x() + left, origin.y(), right - left + 1, area.height());
}

int changedPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// Something worth capturing under the palette: a picture without red, so a drawn shape is the
// only red on the screen.
class Backdrop : public QWidget {
public:
    Backdrop() {
        // A desktop window: the window manager keeps it below every other and never focuses it.
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(30, 70, 140));
        g.setColorAt(1, QColor(40, 150, 120));
        p.fillRect(rect(), g);
        p.setPen(QColor(220, 230, 240));
        for (int y = 40; y < height(); y += 60)
            p.drawText(40, y,
                       QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(y));
    }
};

QString codeText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("    int value%1 = compute(%1, \"item %1\"); // step %1\n").arg(i);
    return QStringLiteral("int main() {\n") + text + QStringLiteral("}\n");
}

class Driver {
public:
    Driver(const Case& c, qint64 pid, const QString& shots)
        : m_case(c), m_pid(pid), m_shots(shots), m_drags(envInt("BENCH_DRAGS", 3)),
          m_moves(envInt("BENCH_MOVES", 12)),
          m_pace(qEnvironmentVariable("BENCH_PACE", QStringLiteral("0.1"))) {}

    void measure() {
        openPalette();
        if (m_case.palette == Palette::Laptop) chooseLaptop();
        if (m_case.shadowZero) typeShadowZero();
        // The dock slides in while the pointer is over the canvas area.
        run({moveArg(m_layout.canvas(0.5, 0.5))});
        pump(800);
        // A long card opens small, a narrow strip: zoomed in, as a user would to draw on it.
        if (m_case.palette == Palette::Code)
            run(QStringList{QStringLiteral("keydown ctrl")} + wheel(4, 16, QStringLiteral("0.3")) +
                QStringList{QStringLiteral("keyup ctrl")});
        settled();
        m_layout.content = contentColumns(grab(m_layout.canvasArea()), m_layout.window.topLeft());
        if (m_layout.content.width() < 200 * m_case.factor)
            missed(QStringLiteral("the canvas is too narrow to draw on"));
        chooseRectangle();
        profileAs(QStringLiteral("rect"));
        drawShapes(QStringLiteral("rect"), 0.16);
        clickGlyph(kArrowGlyph);
        profileAs(QStringLiteral("arrow"));
        drawShapes(QStringLiteral("arrow"), 0.62);
        clickGlyph(kSelectGlyph);
        profileAs(QStringLiteral("move"));
        moveRectangles();
        profileAs({});
        shot(QStringLiteral("drawn"));
        profileAs(QStringLiteral("dock"));
        hoverDock();
        zoomAndScroll();
        profileAs({});
        shot(QStringLiteral("zoomed-back"));
    }

private:
    const Case& m_case;
    qint64 m_pid;
    QString m_shots;
    int m_drags, m_moves;
    QString m_pace;
    Layout m_layout{1, {}};
    QString m_palette;
    double m_wall = 0;                    // seconds the measures since the last report took
    double m_busy = 0;                    // of which the app ran or waited to run
    QList<QPair<QPoint, QPoint>> m_rects; // each drawn rectangle's drag, root pixels
    std::unique_ptr<QProcess> m_perf;     // recording the app while BENCH_PERF is set

    // Ends the recording under way, if any, and starts one named `measure` when not empty.
    void profileAs(const QString& measure) {
        const QString dir = qEnvironmentVariable("BENCH_PERF");
        if (dir.isEmpty()) return;
        if (m_perf) {
            ::kill(pid_t(m_perf->processId()), SIGINT);
            if (!m_perf->waitForFinished(60000)) m_perf->kill();
            m_perf.reset();
        }
        if (measure.isEmpty()) return;
        QDir().mkpath(dir);
        m_perf = std::make_unique<QProcess>();
        m_perf->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_perf->start(QStringLiteral("perf"),
                      {QStringLiteral("record"), QStringLiteral("--call-graph=dwarf,32768"),
                       QStringLiteral("-F"), QStringLiteral("1000"), QStringLiteral("-q"),
                       QStringLiteral("-p"), QString::number(m_pid), QStringLiteral("-o"),
                       QDir(dir).filePath(QStringLiteral("%1-%2.data")
                                              .arg(QString::fromLatin1(m_case.name), measure))});
        if (!m_perf->waitForStarted()) fail(QStringLiteral("could not start perf"));
        pump(500);
    }

    QString shot(const QString& what) {
        const QString path = QDir(m_shots).filePath(
            QStringLiteral("%1-%2.png").arg(QString::fromLatin1(m_case.name), what));
        grab(QGuiApplication::primaryScreen()->geometry()).save(path);
        return path;
    }

    [[noreturn]] void missed(const QString& what) {
        fail(QStringLiteral("%1: %2 (screenshot %3)")
                 .arg(QString::fromLatin1(m_case.name), what, shot(QStringLiteral("missed"))));
    }

    // Also the share of the measured parts' wall time the app spent running or waiting for a
    // core: near 1 the app was saturated and coalesced pointer events, so its cost per event is
    // a lower bound.
    void report(const QString& measure, double seconds, int count) {
        std::printf("RESULT %s %s %.6f %d %.6f\n", m_case.name, qPrintable(measure), seconds, count,
                    m_busy / std::max(m_wall, 0.001));
        m_wall = m_busy = 0;
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s %.2f ms\n", m_case.name, qPrintable(measure),
                     count ? 1000 * seconds / count : 0.0);
    }

    double cpu() {
        const double s = bench::cpuSeconds(m_pid);
        if (s < 0) missed(QStringLiteral("the app's /proc/PID/stat cannot be read"));
        return s;
    }

    // Runs `words` with xdotool and returns the app's CPU time it took, read once the app has
    // handled what was sent.
    double measured(const QStringList& words) {
        QElapsedTimer wall;
        wall.start();
        const bench::ThreadTimes before = bench::threadTimes(m_pid);
        const double waitedBefore = bench::runQueueSeconds(m_pid);
        if (before.empty()) missed(QStringLiteral("the app's threads' times cannot be read"));
        run(words);
        settled();
        const double seconds = bench::cpuSecondsSince(m_pid, before);
        m_wall += wall.elapsed() / 1000.0;
        m_busy += seconds + bench::runQueueSeconds(m_pid) - waitedBefore;
        return seconds;
    }

    // The app's CPU time once it has gone quiet: nothing used over 200 ms. On a busy machine
    // the app can be seconds behind the events sent; the screen is read only after that.
    double settled() {
        double last = cpu();
        QElapsedTimer t;
        t.start();
        for (;;) {
            pump(200);
            const double now = cpu();
            if (now - last < 0.005 || t.elapsed() > 10000) return now;
            last = now;
        }
    }

    QImage grabPalette() { return grab(m_layout.window); }

    void openPalette() {
        pump(2500);
        const QStringList before = bench::visibleWindows(m_pid);
        if (m_case.palette == Palette::Code)
            QGuiApplication::clipboard()->setText(codeText(300), QClipboard::Selection);
        const QString shortcut = m_case.palette == Palette::Code ? bench::kCode : bench::kFull;
        // On two busy cores the app may not hold its shortcuts yet when first asked.
        for (int attempt = 0; attempt < 3 && m_palette.isEmpty(); ++attempt) {
            bench::key(shortcut);
            m_palette = bench::newWindow(m_pid, before);
        }
        if (m_palette.isEmpty()) missed(QStringLiteral("no palette opened"));
        pump(1000);
        settled();
        m_layout = {m_case.factor, bench::geometry(m_palette)};
        if (m_case.palette != Palette::Display) m_layout.dockShift = kNoCropShift;
        std::fprintf(stderr, "%s: palette %dx%d at %d,%d\n", m_case.name, m_layout.window.width(),
                     m_layout.window.height(), m_layout.window.x(), m_layout.window.y());
    }

    // The Device picker's list, then its second entry, as the keyboard picks it.
    void chooseLaptop() {
        const QImage before = grab(m_layout.canvasArea());
        run({moveArg(m_layout.fromTopRight(kDevicePicker)), QStringLiteral("click 1")});
        pump(700);
        bench::key(QStringLiteral("Down"));
        bench::key(QStringLiteral("Return"));
        settled();
        // The frame is drawn around the shot: most of the canvas area changes.
        const QImage after = grab(m_layout.canvasArea());
        if (changedPixels(before, after) < before.width() * before.height() / 10)
            missed(QStringLiteral("the laptop frame was not chosen"));
    }

    void typeShadowZero() {
        const QImage before = grab(m_layout.canvasArea());
        run({moveArg(m_layout.fromTopRight(kShadowField)), QStringLiteral("click 1")});
        pump(300);
        bench::key(QStringLiteral("ctrl+a"));
        run({QStringLiteral("type 0")});
        bench::key(QStringLiteral("Return"));
        settled();
        // The picture's shadow goes: pixels around the picture change, none of the inspector's.
        if (changedPixels(before, grab(m_layout.canvasArea())) < 500)
            missed(QStringLiteral("the shadow did not change"));
    }

    void clickGlyph(double dx) {
        const QStringList known = bench::visibleWindows(m_pid);
        run({moveArg(m_layout.onDock(dx))});
        pump(500);
        run({QStringLiteral("click 1")});
        pump(500);
        if (bench::visibleWindows(m_pid) != known)
            missed(QStringLiteral("a glyph opened a window"));
    }

    // The rectangle's glyph opens its popover; its first variant makes the tool, and Escape
    // closes the popover so the next press reaches the canvas.
    void chooseRectangle() {
        const QStringList known = bench::visibleWindows(m_pid);
        QString popover;
        // On a busy machine the dock's slide can outlast a click, hence the tries.
        for (int attempt = 0; attempt < 4 && popover.isEmpty(); ++attempt) {
            run({moveArg(m_layout.canvas(0.5, 0.5))});
            pump(800);
            run({moveArg(m_layout.onDock(kRectGlyph))});
            pump(700);
            run({QStringLiteral("click 1")});
            popover = bench::newWindow(m_pid, known, 4000);
        }
        if (popover.isEmpty()) missed(QStringLiteral("the rectangle's popover did not open"));
        const QRect at = bench::geometry(popover);
        run({moveArg(at.topLeft() + QPoint(qRound(kRectVariant.x() * m_case.factor),
                                           qRound(kRectVariant.y() * m_case.factor))),
             QStringLiteral("click 1")});
        pump(400);
        bench::key(QStringLiteral("Escape"));
        QElapsedTimer t;
        t.start();
        while (bench::visibleWindows(m_pid) != known && t.elapsed() < 4000)
            pump(50);
        if (bench::visibleWindows(m_pid) != known)
            missed(QStringLiteral("the rectangle's popover stayed open"));
    }

    // One drag: the pointer to the start first, then pressed, moved and let go.
    double drag(QPoint from, QPoint to) {
        run({moveArg(from)});
        pump(300);
        QStringList words{QStringLiteral("mousedown 1")};
        for (const QPoint& p : steps(from, to, m_moves))
            words << moveArg(p) << QStringLiteral("sleep ") + m_pace;
        words << QStringLiteral("mouseup 1");
        return measured(words);
    }

    // `m_drags` shapes side by side in a row starting at `top` (a fraction of the window's
    // height), none begun on another; each looked for once drawn.
    void drawShapes(const QString& kind, double top) {
        double seconds = 0;
        for (int i = 0; i < m_drags; ++i) {
            const double left = 0.1 + 0.8 * i / m_drags;
            const QPoint from = m_layout.inContent(left, top);
            const QPoint to = m_layout.inContent(left + 0.5 / m_drags, top + 0.12);
            const QImage before = grabPalette();
            seconds += drag(from, to);
            const QImage after = grabPalette();
            const QPoint o = m_layout.window.topLeft();
            QString counts; // red pixels before -> after at each point looked at
            const auto appeared = [&](QPoint p) {
                const int was = redAround(before, o, p), is = redAround(after, o, p);
                counts += QStringLiteral(" %1,%2: %3->%4").arg(p.x()).arg(p.y()).arg(was).arg(is);
                return is >= was + 3;
            };
            const QPoint mid = (from + to) / 2;
            const bool landed =
                kind == QLatin1String("rect")
                    ? appeared({mid.x(), from.y()}) && appeared({mid.x(), to.y()}) &&
                          appeared({from.x(), mid.y()}) && appeared({to.x(), mid.y()})
                    : appeared(mid) && appeared((mid + to) / 2);
            if (!landed)
                missed(QStringLiteral("%1 %2 did not land;%3").arg(kind).arg(i + 1).arg(counts));
            if (kind == QLatin1String("rect")) m_rects << qMakePair(from, to);
        }
        report(kind, seconds, m_drags * m_moves);
    }

    // Each rectangle taken by its top edge and moved down into the empty row below it.
    void moveRectangles() {
        double seconds = 0;
        const QPoint by(0, qRound(m_layout.height() * 0.2 * m_case.factor));
        const QPoint o = m_layout.window.topLeft();
        for (const auto& [from, to] : m_rects) {
            const QPoint top((from.x() + to.x()) / 2, from.y());
            const QPoint bottom(top.x(), to.y());
            const QImage before = grabPalette();
            seconds += drag(top, top + by);
            const QImage after = grabPalette();
            const int newTop[2] = {redAround(before, o, top + by), redAround(after, o, top + by)};
            const int newBottom[2] = {redAround(before, o, bottom + by),
                                      redAround(after, o, bottom + by)};
            const int oldTop[2] = {redAround(before, o, top), redAround(after, o, top)};
            const bool landed = newTop[1] >= newTop[0] + 3 && newBottom[1] >= newBottom[0] + 3 &&
                                oldTop[1] + 3 <= oldTop[0];
            if (!landed)
                missed(QStringLiteral("moving a rectangle did not move it; red pixels before -> "
                                      "after at the new top %1->%2, new bottom %3->%4, old top "
                                      "%5->%6")
                           .arg(newTop[0])
                           .arg(newTop[1])
                           .arg(newBottom[0])
                           .arg(newBottom[1])
                           .arg(oldTop[0])
                           .arg(oldTop[1]));
        }
        report(QStringLiteral("move"), seconds, int(m_rects.size()) * m_moves);
    }

    void hoverDock() {
        const QPoint left = m_layout.onDock(-170), right = m_layout.onDock(170);
        run({moveArg(left)});
        pump(300);
        QStringList words;
        const QList<QPoint> path = steps(left, right, 40) + steps(right, left, 40);
        for (const QPoint& p : path)
            words << moveArg(p) << QStringLiteral("sleep 0.05");
        report(QStringLiteral("dock"), measured(words), int(path.size()));
    }

    // The pause between zoom notches or scroll steps: `times` the pace of pointer moves.
    QString pause(double times) const { return QString::number(m_pace.toDouble() * times); }

    QStringList wheel(int button, int count, const QString& pause) {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << QStringLiteral("click %1").arg(button) << QStringLiteral("sleep ") + pause;
        return words;
    }

    // Ten notches in, the view scrolled ten steps down and back up, ten notches out; each part
    // seen to change the palette.
    void zoomAndScroll() {
        run({moveArg(m_layout.canvas(0.5, 0.45))});
        pump(500);
        profileAs(QStringLiteral("zoom-in"));
        const QImage start = grab(m_layout.canvasArea());
        double zoom = measured(QStringList{QStringLiteral("keydown ctrl")} +
                               wheel(4, 10, pause(4)) + QStringList{QStringLiteral("keyup ctrl")});
        const QImage zoomed = grab(m_layout.canvasArea());
        if (changedPixels(start, zoomed) < start.width() * start.height() / 10)
            missed(QStringLiteral("zooming in changed nothing"));
        shot(QStringLiteral("zoomed-in"));
        profileAs(QStringLiteral("scroll"));
        const double scroll = measured(wheel(5, 10, pause(1.5)));
        if (changedPixels(zoomed, grab(m_layout.canvasArea())) < start.width() * 10)
            missed(QStringLiteral("scrolling changed nothing"));
        report(QStringLiteral("scroll"), scroll + measured(wheel(4, 10, pause(1.5))), 20);
        profileAs(QStringLiteral("zoom-out"));
        zoom += measured(QStringList{QStringLiteral("keydown ctrl")} + wheel(5, 10, pause(4)) +
                         QStringList{QStringLiteral("keyup ctrl")});
        report(QStringLiteral("zoom"), zoom, 20);
    }
};

int runChild(int argc, char** argv) {
    // bench_drawing --child SCREEN BINARY SHOTS CASE...
    qunsetenv("QT_SCALE_FACTOR");
    if (argc < 6 || !bench::useOwnXvfb(argv[2])) return 1;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString display = qEnvironmentVariable("DISPLAY");
    QProcess wm;
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    pump(800);
    Backdrop backdrop;
    backdrop.show();
    pump(500);

    for (const QString& name : args.mid(5)) {
        const Case* c = std::find_if(std::begin(kCases), std::end(kCases),
                                     [&](const Case& k) { return name == QLatin1String(k.name); });
        QTemporaryDir profile;
        QProcessEnvironment env = bench::privateProfile(profile, display);
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(c->factor));
        QProcess tessarin;
        tessarin.setProcessEnvironment(env);
        tessarin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // taskset runs the app in its own process, so its id stays the app's.
        if (qEnvironmentVariableIsSet("BENCH_PIN"))
            tessarin.start(QStringLiteral("taskset"),
                           {QStringLiteral("-c"), QStringLiteral("0,1"), args.at(3)});
        else
            tessarin.start(args.at(3), {});
        if (!tessarin.waitForStarted()) fail(QStringLiteral("could not start ") + args.at(3));
        Driver(*c, tessarin.processId(), args.at(4)).measure();
        tessarin.terminate();
        if (!tessarin.waitForFinished(5000)) tessarin.kill();
        tessarin.waitForFinished(2000);
    }
    wm.terminate();
    wm.waitForFinished(2000);
    return 0;
}

// ---- the parent: the children, the busy loops and the table ---------------------------------

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Sample {
    double seconds = 0;
    int count = 0;
    double busy = 0; // share of the time the app ran or waited for a core
};

// Saturated: the app ran or waited to run for most of the time the events took to send and
// handle (the last 200 ms of which are the quiet it is waited for).
bool saturated(double busy) {
    return busy > 0.7;
}

// case -> measure -> one sample per round
using Results = std::map<QString, std::map<QString, QList<Sample>>>;

double perUnitMs(const Results& r, const QString& name, const QStringList& measures,
                 bool* bound = nullptr) {
    const auto c = r.find(name);
    if (c == r.end()) return -1;
    QList<double> rounds;
    const size_t n = c->second.count(measures.first()) ? c->second.at(measures.first()).size() : 0;
    for (size_t i = 0; i < n; ++i) {
        Sample sum;
        for (const QString& m : measures) {
            if (!c->second.count(m) || c->second.at(m).size() <= qsizetype(i)) return -1;
            sum.seconds += c->second.at(m).at(i).seconds;
            sum.count += c->second.at(m).at(i).count;
            if (bound && saturated(c->second.at(m).at(i).busy)) *bound = true;
        }
        rounds << (sum.count ? 1000 * sum.seconds / sum.count : 0);
    }
    return rounds.isEmpty() ? -1 : median(rounds);
}

// A value, marked ">=" when the app was saturated while it was measured.
QString cell(const Results& r, const QString& name, const QStringList& measures) {
    bool bound = false;
    const double v = perUnitMs(r, name, measures, &bound);
    if (v < 0) return QStringLiteral("-").rightJustified(9);
    return ((bound ? QStringLiteral(">=") : QString()) + QString::number(v, 'f', 2))
        .rightJustified(9);
}

int runParent(const QStringList& args, bool underLoad) {
    const QString binary = bench::appBinary(args);
    const int rounds = std::max(1, args.value(2, QStringLiteral("1")).toInt());
    const QStringList only =
        qEnvironmentVariable("BENCH_CASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString shots = qEnvironmentVariable("BENCH_SHOTS");
    if (shots.isEmpty())
        shots = QStringLiteral("/tmp/bench_drawing-%1")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QDir().mkpath(shots);

    QList<QProcess*> loops;
    if (underLoad) {
        for (const char* core : {"0", "1"})
            for (int i = 0; i < 3; ++i) {
                auto* loop = new QProcess;
                loop->start(QStringLiteral("taskset"),
                            {QStringLiteral("-c"), QString::fromLatin1(core), QStringLiteral("sh"),
                             QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
                loops << loop;
            }
    }
    const auto stopLoops = [&] {
        for (QProcess* loop : loops) {
            loop->kill();
            loop->waitForFinished(2000);
            delete loop;
        }
        loops.clear();
    };

    Results results;
    for (int round = 0; round < rounds; ++round) {
        for (const char* screen : {"1920x1080x24", "3840x2160x24"}) {
            QStringList names;
            for (const Case& c : kCases)
                if (QLatin1String(c.screen) == QLatin1String(screen) &&
                    (only.isEmpty() || only.contains(QLatin1String(c.name))))
                    names << QString::fromLatin1(c.name);
            if (names.isEmpty()) continue;
            // The cases compared in a ratio take turns at going first.
            if (round % 2) std::reverse(names.begin(), names.end());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (underLoad) env.insert(QStringLiteral("BENCH_PIN"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child"), QString::fromLatin1(screen), binary, shots} +
                    names);
            child.waitForFinished(-1);
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> f = line.split(' ');
                if (f.size() != 6 || f[0] != "RESULT") continue;
                results[QString::fromLatin1(f[1])][QString::fromLatin1(f[2])]
                    << Sample{f[3].toDouble(), f[4].toInt(), f[5].toDouble()};
                std::printf("round %d  %-20s %-6s %8.2f ms\n", round + 1, f[1].constData(),
                            f[2].constData(),
                            f[4].toInt() ? 1000 * f[3].toDouble() / f[4].toInt() : 0);
            }
            std::fflush(stdout);
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                stopLoops();
                std::fprintf(stderr, "bench_drawing: the run on %s failed; screenshots in %s\n",
                             screen, qPrintable(shots));
                return 1;
            }
        }
    }
    stopLoops();

    std::printf(
        "\nThe app's CPU in ms per pointer move (drags, dock), per zoom notch and per scroll "
        "step; median of %d round(s)%s; \">=\" where the app was saturated (its CPU filled the "
        "time the events took, so it coalesced them).\n",
        rounds, underLoad ? ", pinned to two cores beside six busy loops" : "");
    std::printf("%-20s %9s %9s %9s %9s %9s %9s %9s   %s\n", "palette", "rect", "arrow", "move",
                "drawing", "dock", "zoom", "scroll", "goal");
    const QStringList drawing{QStringLiteral("rect"), QStringLiteral("arrow"),
                              QStringLiteral("move")};
    for (const Case& c : kCases) {
        const QString name = QString::fromLatin1(c.name);
        if (!results.count(name)) continue;
        QString row = name.leftJustified(20);
        for (const QString& m :
             {QStringLiteral("rect"), QStringLiteral("arrow"), QStringLiteral("move")})
            row += QLatin1Char(' ') + cell(results, name, {m});
        row += QLatin1Char(' ') + cell(results, name, drawing);
        for (const QString& m :
             {QStringLiteral("dock"), QStringLiteral("zoom"), QStringLiteral("scroll")})
            row += QLatin1Char(' ') + cell(results, name, {m});
        const bool large = QLatin1String(c.screen).startsWith(QLatin1String("3840"));
        row += large ? QStringLiteral("   drawing <= 15")
                     : QStringLiteral("   drawing <= 5, zoom <= 60");
        std::printf("%s\n", qPrintable(row));
    }
    std::printf("\n%-48s %8s %8s\n", "ratio of drawing moves", "value", "goal");
    const auto ratio = [&](const char* label, const char* over, const char* under, double goal) {
        bool bound = false;
        const double a = perUnitMs(results, QString::fromLatin1(over), drawing, &bound);
        const double b = perUnitMs(results, QString::fromLatin1(under), drawing, &bound);
        if (a < 0 || b <= 0) return;
        std::printf("%-48s %8.3f %8s%s\n", label, a / b,
                    qPrintable(QStringLiteral("<= ") + QString::number(goal, 'f', 2)),
                    bound ? "  (saturated: no measure of cost; raise BENCH_PACE)" : "");
    };
    ratio("default shadow / shadow 0 (1920x1080@1)", "1920x1080@1", "1920x1080@1-shadow0", 1.1);
    ratio("3840x2160@2 / 1920x1080@1", "3840x2160@2", "1920x1080@1", 1.5);
    ratio("3840x2160@1.3 / 3840x2160@1.25", "3840x2160@1.3", "3840x2160@1.25", 1.05);
    std::printf("\nscreenshots: %s\n", qPrintable(shots));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child") return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool underLoad = args.removeAll(QStringLiteral("--under-load")) > 0;
    return runParent(args, underLoad);
}
