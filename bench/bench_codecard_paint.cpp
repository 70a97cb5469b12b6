// Times one repaint of a highlighted code card, as a drag or a spring animation repaints it on
// every frame: the card fitted into a palette-sized view, and at 100 % showing its top.
// A long card should repaint in about the time of a short one.
#include "code/CodeView.h"

#include <QElapsedTimer>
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
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    return 0;
}
