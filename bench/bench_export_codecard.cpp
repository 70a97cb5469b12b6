// Saving and copying a long code card from its palette, as the user does: the time until the
// file is written or the clipboard filled, the peak resident size during it, and the longest
// time the interface thread went without running its event loop meanwhile (a zoom or any
// other input waits at least that long). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/bench_export_codecard [lines]
#include "ProcessStatus.h"
#include "app/AppContext.h"
#include "code/CodeSource.h"
#include "document/ImagePaletteContext.h"
#include "palette/ImageCanvas.h"
#include "palette/PaletteWindow.h"
#include "platform/ProcessMemory.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Starts the peak resident size (VmHWM) afresh from the current size.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

CanvasPanel* openPalette() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<CanvasPanel*>(w); panel && !panel->isClosed())
            return panel;
    return nullptr;
}

void waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void run(AppContext& app, const QString& code, int lines, bool copy) {
    app.openCodePalette(code);
    QPointer<CanvasPanel> window = openPalette();
    if (!window) {
        std::puts("no palette opened");
        return;
    }
    ImagePaletteContext* ctx = window->findChild<ImagePalette*>()->ctx();
    auto* source = qobject_cast<CodeSource*>(ctx->source());
    waitFor([&] { return source->attributedText().runs.size() > lines; }, 120000);
    auto* canvas = window->findChild<ImageCanvas*>();
    bool finished = false;
    for (auto signal : {&ImageCanvas::saved, &ImageCanvas::saveFailed})
        QObject::connect(canvas, signal, canvas, [&] { finished = true; });
    QObject::connect(canvas, &ImageCanvas::copied, canvas, [&] { finished = true; });
    QObject::connect(canvas, &ImageCanvas::copyFailed, canvas, [&] { finished = true; });
    waitFor([] { return false; }, 300); // the palette settles
    ProcessMemory::releaseIdleMemory();

    // A tick every 5 ms; the longest gap between two is the longest stall.
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    const double before = statusMegabytes("VmRSS");
    resetPeak();
    clock.start();
    ticker.start();
    QTimer::singleShot(0, ctx, [ctx, copy] { copy ? ctx->copyCanvas() : ctx->downloadCanvas(); });
    waitFor([&] { return finished; }, 600000);
    const qint64 total = clock.elapsed();
    longest = std::max(longest, total - lastTick);
    ticker.stop();
    std::printf("%5d lines, %s: %6lld ms, longest stall %5lld ms, RSS before %6.1f MB, peak "
                "%6.1f MB\n",
                lines, copy ? "copy" : "save", static_cast<long long>(total),
                static_cast<long long>(longest), before, statusMegabytes("VmHWM"));
    waitFor([&] { return !window; }, 10000);
    ProcessMemory::releaseIdleMemory();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProcessMemory::adoptLongRunningPolicy(); // as the app does
    QApplication qapp(argc, argv);
    const int lines = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir folder;
    AppContext app(nullptr, nullptr);
    auto* config = new Config(&app);
    config->setStorageLocation(folder.path());
    app.setConfig(config);
    app.setImageConfig(new ImageConfig(&app));
    QString code;
    for (int i = 0; i < lines; ++i)
        code += QStringLiteral("const value%1 = compute(%1, \"%1\");\n").arg(i);
    for (bool copy : {false, true})
        run(app, code, lines, copy);
    return 0;
}
