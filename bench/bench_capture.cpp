// Capture latency on the X server in $DISPLAY (meant for a 1920x1080 screen, for example
// `Xvfb :9 -screen 0 1920x1080x24 & DISPLAY=:9 ./bench_capture`):
//  - a display capture alone (shared-memory read, then the cursor-free image);
//  - the area command from its call (the shortcut's key release) to the mask panel exposed.
// Prints the median and the worst of each over the runs.
#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "capture/Capture.h"
#include "platform/ModelContainer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

void report(const char* what, QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %7.2f ms   worst %7.2f ms   (%lld runs)\n", what,
                ms.at(ms.size() / 2), ms.last(), static_cast<long long>(ms.size()));
}

MyPanel* openMask() {
    auto* w = qobject_cast<MyPanel*>(findWindowByIdentifier(kMaskIdentifier));
    return w && w->windowHandle() && w->windowHandle()->isExposed() ? w : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const CaptureDisplay display = currentDisplays().value(0);
    std::printf("display %dx%d pixels, scale %.2f\n", display.nativeGeometry.width(),
                display.nativeGeometry.height(), display.scale);

    QList<double> captures;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        const auto result = captureDisplay(display);
        captures.append(t.nsecsElapsed() / 1e6);
        if (!result->image) return 1;
    }
    report("display capture", captures);

    QTemporaryDir dir;
    AppContext ctx(ModelContainer::open(dir.filePath("bench.sqlite"), nullptr), nullptr);
    QList<double> masks;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        ctx.captureArea();
        MyPanel* mask = nullptr;
        while (!(mask = openMask()) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        masks.append(t.nsecsElapsed() / 1e6);
        if (!mask) return 1;
        mask->close();
        ctx.setIsSelecting(false);
        QCoreApplication::processEvents();
    }
    report("area command to mask exposed", masks);
    return 0;
}
