// Times one repaint of a highlighted code card, as a drag or a spring animation repaints it on
// every frame: the card fitted into a palette-sized view, and at 100 % showing its top.
// A long card should repaint in about the time of a short one. Then, for 1k, 10k and 100k
// lines: the time from a new code source to its first painted frame, the peak resident size,
// and the resident size once its palette has closed.
#include "ProcessStatus.h"
#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "platform/ProcessMemory.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

AttributedString snippet(int lines) {
    const QList<QColor> colours{QColor("#d73a49"), QColor("#6f42c1"), QColor("#032f62"),
                                QColor("#005cc5"), QColor("#24292e")};
    AttributedString text;
    for (int i = 0; i < lines; ++i) {
        if (i) text.append(QStringLiteral("\n"));
        text.append(QStringLiteral("\t"));
        text.append(QStringLiteral("const"), TextStyle{colours[0], {}, true, false});
        text.append(QStringLiteral(" value%1 = ").arg(i));
        text.append(QStringLiteral("compute"), TextStyle{colours[1], {}, false, false});
        text.append(QStringLiteral("(\"line %1\", ").arg(i),
                    TextStyle{colours[2], {}, false, false});
        text.append(QString::number(i * 7), TextStyle{colours[3], {}, false, false});
        text.append(QStringLiteral("); // a comment"), TextStyle{colours[4], {}, false, true});
    }
    return text;
}

// A palette over a new code source: the source measures its text, the card is painted once
// fitted into a 1200 x 900 view and once at 100 % showing its top. The palette closes after.
void firstPaint(int lines) {
    const AttributedString text = snippet(lines);
    QImage target(1200, 900, QImage::Format_ARGB32_Premultiplied);
    // A card's view owns what its repaints keep; the view of a one-line palette stands in
    // for it, so that the long card's highlighting (timed by bench_highlight) is left out.
    auto viewer = std::make_unique<ImagePaletteContext>(QStringLiteral("viewer"),
                                                        new CodeSource(QStringLiteral("x")),
                                                        QDateTime::currentDateTime());
    CodeView::of(viewer->device());
    QElapsedTimer t;
    t.start();
    auto* source = new CodeSource(text.text);
    auto ctx = std::make_unique<ImagePaletteContext>(QStringLiteral("bench"), source,
                                                     QDateTime::currentDateTime());
    CodeCardLook look = CodeCardLook::of(ctx.get());
    look.text = text; // as highlighted
    const QSizeF card = look.cardSize();
    const double scale = std::min(1.0, std::min(1100 / card.width(), 800 / card.height()));
    {
        QPainter p(&target);
        p.scale(scale, scale);
        paintCodeCard(p, QPointF(600 / scale, 450 / scale), look);
    }
    const double fitted = t.nsecsElapsed() / 1e6;
    {
        QPainter p(&target);
        paintCodeCard(p, QPointF(600, card.height() / 2), look);
    }
    const double both = t.nsecsElapsed() / 1e6;
    const double peak = statusMegabytes("VmHWM");
    ctx.reset();
    viewer.reset();
    ProcessMemory::releaseIdleMemory();
    std::printf(
        "%6d lines: first paint fitted %8.1f ms, then at 100%% %8.1f ms; peak RSS %6.1f MB, "
        "after closing %6.1f MB\n",
        lines, fitted, both - fitted, peak, statusMegabytes("VmRSS"));
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProcessMemory::adoptLongRunningPolicy(); // as the app does
    QGuiApplication app(argc, argv);
    QImage target(1200, 900, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> fitted;
    for (int lines : {20, 200, 2000}) {
        CodeCardLook look;
        look.text = snippet(lines);
        look.background = QColor("#ffffff");
        look.inset = 20;
        look.topLeading = look.topTrailing = look.btmTrailing = look.btmLeading = 10;
        look.shadowRadius = 5;
        const QSizeF card = look.cardSize();
        for (bool fit : {true, false}) {
            const double scale =
                fit ? std::min(1.0, std::min(1100 / card.width(), 800 / card.height())) : 1.0;
            std::vector<qint64> times;
            for (int i = 0; i < 30; ++i) {
                target.fill(Qt::gray);
                QPainter p(&target);
                p.setClipRect(target.rect());
                p.scale(scale, scale);
                // Fitted: the whole card, moving a little each frame; at 100 %: its top.
                const QPointF centre = fit ? QPointF(600 / scale + i, 450 / scale)
                                           : QPointF(600 + i, card.height() / 2);
                QElapsedTimer t;
                t.start();
                paintCodeCard(p, centre, look);
                times.push_back(t.nsecsElapsed() / 1000);
            }
            std::sort(times.begin(), times.end());
            const qint64 median = times[times.size() / 2];
            if (fit) fitted.push_back(double(median));
            std::printf("%4d lines, %s: median of 30 repaints %lld us (best %lld us)\n", lines,
                        fit ? "fitted " : "at 100%", static_cast<long long>(median),
                        static_cast<long long>(times.front()));
        }
    }
    std::printf("fitted 2000 lines / 20 lines: %.2fx\n", fitted.back() / fitted.front());
    ProcessMemory::releaseIdleMemory();
    std::printf("before the long cards: RSS %.1f MB\n", statusMegabytes("VmRSS"));
    for (int lines : {1000, 10000, 100000})
        firstPaint(lines);
    return 0;
}
