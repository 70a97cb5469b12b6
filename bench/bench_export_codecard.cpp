// Saving and copying a long code card from its palette, as the user does, while the user goes
// on using the palette: a timer ticks every 5 ms and synthetic wheel events (a pan, then a
// Ctrl+wheel zoom in and out) and pointer moves reach the canvas view every 40 ms. Reported
// per save and copy: the time until the file is written or the clipboard filled, the processor
// time the whole process used for it (every thread), the longest time the interface thread
// went without running its event loop (a zoom or any other input waits at least that long),
// and the peak resident size during it. Beside them, the same canvas rendered at once and
// encoded as a PNG on one thread, the least work a save can be. Run offscreen:
//   build/bench/bench_export_codecard [lines ...]          (default 300 2000 8000)
// bench/export-under-load.sh runs it idle and pinned to two cores beside busy loops.
#include "ProcessStatus.h"
#include "app/AppContext.h"
#include "code/CodeSource.h"
#include "document/ImagePaletteContext.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImageCanvas.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "platform/ImageCodecs.h"
#include "platform/ProcessMemory.h"
#include "shared/Alert.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The user at the palette meanwhile: a pan, a zoom in, a zoom out, the pointer moving.
void useThePalette(QWidget* view, int tick) {
    if (!view) return;
    const QPointF at(view->width() / 2.0 + (tick % 7) * 10, view->height() / 2.0);
    const QPointF global = view->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    const int kind = tick % 3;
    const Qt::KeyboardModifiers modifiers = kind == 0 ? Qt::NoModifier : Qt::ControlModifier;
    const QPoint delta(0, kind == 2 ? -120 : 120);
    QWheelEvent wheel(at, global, QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(view, &wheel);
}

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
    // The least a save can cost: the canvas drawn at once and encoded, on this thread.
    double alone = 0, aloneCpu = 0, drawn = 0;
    {
        const double cpu = processCpuSeconds();
        QElapsedTimer once;
        once.start();
        const CanvasRenderer::Rendering rendering = CanvasRenderer::renderExport(ctx);
        drawn = double(once.elapsed());
        const auto encoded = ImageCodecs::encodePNG(rendering.image, rendering.scale);
        alone = double(once.elapsed());
        aloneCpu = processCpuSeconds() - cpu;
        if (!rendering.image.isNull() && !encoded.ok()) std::puts("could not encode");
    }
    ProcessMemory::releaseIdleMemory();

    QTimer user;
    user.setInterval(40);
    int ticks = 0;
    QPointer<QWidget> view = window->findChild<ImageView*>();
    QObject::connect(&user, &QTimer::timeout, [&] { useThePalette(view, ticks++); });
    const double before = statusMegabytes("VmRSS");
    resetPeak();
    const double cpuBefore = processCpuSeconds();
    clock.start();
    ticker.start();
    if (qEnvironmentVariableIsEmpty("TESSARIN_BENCH_UNTOUCHED")) user.start();
    QTimer::singleShot(0, ctx, [ctx, copy] { copy ? ctx->copyCanvas() : ctx->downloadCanvas(); });
    waitFor([&] { return finished; }, 600000);
    const qint64 total = clock.elapsed();
    const double cpu = processCpuSeconds() - cpuBefore;
    longest = std::max(longest, total - lastTick);
    ticker.stop();
    user.stop();
    std::printf("%5d lines, %s: %7lld ms, CPU %7.2f s, longest stall %5lld ms, RSS before "
                "%6.1f MB, peak %6.1f MB; drawn at once %6.0f ms and encoded: %7.0f ms, CPU %6.2f s\n",
                lines, copy ? "copy" : "save", static_cast<long long>(total), cpu,
                static_cast<long long>(longest), before, statusMegabytes("VmHWM"), drawn, alone,
                aloneCpu);
    std::fflush(stdout);
    waitFor([&] { return !window; }, 10000);
    ProcessMemory::releaseIdleMemory();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProcessMemory::adoptLongRunningPolicy(); // as the app does
    QApplication qapp(argc, argv);
    // A refusal (a card too tall to render) is printed, not shown: nobody is there to answer.
    setAlertHandler([](const QString& message, const QString& informative) {
        std::printf("alert: %s | %s\n", qPrintable(message), qPrintable(informative));
    });
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << std::max(1, atoi(argv[i]));
    if (counts.isEmpty()) counts = {300, 2000, 8000};
    QTemporaryDir folder;
    AppContext app(nullptr, nullptr);
    auto* config = new Config(&app);
    config->setStorageLocation(folder.path());
    app.setConfig(config);
    app.setImageConfig(new ImageConfig(&app));
    for (const int lines : std::as_const(counts)) {
        QString code;
        for (int i = 0; i < lines; ++i)
            code += QStringLiteral("const value%1 = compute(%1, \"%1\");\n").arg(i);
        for (bool copy : {false, true})
            run(app, code, lines, copy);
    }
    return 0;
}
