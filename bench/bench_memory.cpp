// Resident size of the real tray process across uses. Starts its own Xvfb (1920x1080) with
// openbox, a private profile (guide already dismissed, five shortcuts assigned) and the
// tessarin binary, drives the shortcuts with xdotool and reads VmRSS from /proc:
//  - fresh idle size;
//  - after N area captures, each opened and cancelled with Esc;
//  - after M palettes opened and closed, in turn area, full display, code card and
//    clipboard image.
// Usage: bench_memory [path/to/tessarin] [captures=30] [palettes=10]
// The tessarin binary defaults to the one beside the bench folder (build/tessarin).
// Needs Xvfb, openbox and xdotool on PATH. The driver itself owns the PRIMARY selection
// (the code card's text) and the clipboard image while the app reads them.
#include "AppUnderX.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using bench::kArea;
using bench::kClipboard;
using bench::kCode;
using bench::key;
using bench::kFull;
using bench::pump;
using bench::xdotool;

bool waitWindows(qint64 pid, bool open, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (!bench::visibleWindows(pid).isEmpty() == open) return true;
        pump(30);
    }
    std::fprintf(stderr, "timed out waiting for a window to %s\n", open ? "open" : "close");
    return false;
}

// The app's own process: the started one, or under a wrapper (BENCH_WRAP=heaptrack) the
// process running the binary on our display.
qint64 appPid(qint64 started, const QString& binary, const QString& display) {
    if (qEnvironmentVariableIsEmpty("BENCH_WRAP")) return started;
    const QString exe = QFileInfo(binary).canonicalFilePath();
    const QByteArray wanted = "DISPLAY=" + display.toLocal8Bit();
    for (int attempt = 0; attempt < 200; ++attempt) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isNumber = false;
            const qint64 pid = entry.toLongLong(&isNumber);
            if (!isNumber) continue;
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != exe)
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
                return pid;
        }
        pump(50);
    }
    return started;
}

long rssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// What the process settles at once everything queued has run.
long settledRss(qint64 pid) {
    pump(1500);
    return rssKiB(pid);
}

// Something worth looking at behind the masks, so captures are not of a blank screen.
QImage samplePicture() {
    QImage image(1200, 800, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1200, 800);
    g.setColorAt(0, QColor(30, 90, 200));
    g.setColorAt(1, QColor(230, 120, 40));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Sans"), 48));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("clipboard"));
    return image;
}

const char* kCodeText = "#include <cstdio>\n\nint main() {\n    for (int i = 0; i < 3; ++i)\n"
                        "        std::printf(\"%d\\n\", i);\n    return 0;\n}\n";

} // namespace

int main(int argc, char** argv) {
    if (!bench::useOwnXvfb("1920x1080x24")) return 1;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString binary = bench::appBinary(args);
    const QString display = qEnvironmentVariable("DISPLAY");
    const int captures = args.value(2, QStringLiteral("30")).toInt();
    const int palettes = args.value(3, QStringLiteral("10")).toInt();

    QProcess wm;
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    pump(800);

    QTemporaryDir profile;
    const QProcessEnvironment env = bench::privateProfile(profile, display);
    QProcess tessarin;
    tessarin.setProcessEnvironment(env);
    tessarin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString wrap = qEnvironmentVariable("BENCH_WRAP");
    if (wrap.isEmpty())
        tessarin.start(binary, {});
    else
        tessarin.start(wrap, {binary});
    if (!tessarin.waitForStarted()) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(binary));
        return 1;
    }
    pump(2500);
    const qint64 pid = appPid(tessarin.processId(), binary, display);
    const long fresh = settledRss(pid);
    std::printf("display %s, tessarin pid %lld\n", qPrintable(display), (long long)pid);
    std::printf("fresh idle                        %7.1f MB\n", fresh / 1024.0);
    std::fflush(stdout);

    for (int i = 0; i < captures; ++i) {
        key(kArea);
        if (!waitWindows(pid, true)) return 1;
        pump(100);
        key(QStringLiteral("Escape"));
        if (!waitWindows(pid, false)) return 1;
    }
    const long afterCaptures = settledRss(pid);
    std::printf("after %2d cancelled area captures %7.1f MB  (+%.1f)\n", captures,
                afterCaptures / 1024.0, (afterCaptures - fresh) / 1024.0);
    std::fflush(stdout);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(kCodeText), QClipboard::Selection);
    clipboard->setImage(samplePicture(), QClipboard::Clipboard);
    pump(200);
    // BENCH_KINDS=area,full,code,clipboard picks and orders the palette kinds taken in turn.
    QStringList kinds =
        qEnvironmentVariable("BENCH_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (kinds.isEmpty())
        kinds = {QStringLiteral("area"), QStringLiteral("full"), QStringLiteral("code"),
                 QStringLiteral("clipboard")};
    const QStringList known{QStringLiteral("area"), QStringLiteral("full"), QStringLiteral("code"),
                            QStringLiteral("clipboard")};
    for (int i = 0; i < palettes; ++i) {
        switch (known.indexOf(kinds.at(i % kinds.size()))) {
        case 0: // area: drag a rectangle on the mask, confirm with Return
            key(kArea);
            if (!waitWindows(pid, true)) return 1;
            pump(150);
            xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200")});
            xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
            xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")});
            xdotool({QStringLiteral("mousemove"), QStringLiteral("1100"), QStringLiteral("800")});
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            pump(100);
            key(QStringLiteral("Return"));
            break;
        case 1:
            key(kFull);
            break;
        case 2:
            key(kCode);
            break;
        case 3:
            key(kClipboard);
            break;
        default:
            std::fprintf(stderr, "unknown palette kind %s\n",
                         qPrintable(kinds.at(i % kinds.size())));
            return 1;
        }
        pump(300);
        if (!waitWindows(pid, true)) return 1;
        pump(700);
        // openbox closes the active window on Alt+F4, which Qt sees as a close request.
        key(QStringLiteral("alt+F4"));
        if (!waitWindows(pid, false)) return 1;
    }
    const long afterPalettes = settledRss(pid);
    std::printf("after %2d palettes opened/closed  %7.1f MB  (+%.1f)  [%s]\n", palettes,
                afterPalettes / 1024.0, (afterPalettes - fresh) / 1024.0,
                qPrintable(kinds.join(QLatin1Char(','))));
    std::fflush(stdout);

    if (qEnvironmentVariableIsSet("BENCH_HOLD")) {
        std::printf("holding; press Enter to end\n");
        std::fflush(stdout);
        std::getchar();
    }
    tessarin.terminate();
    if (!tessarin.waitForFinished(5000)) tessarin.kill();
    wm.terminate();
    wm.waitForFinished(2000);
    return 0;
}
