// Times the Gaussian helper on a 5K shot: the blur-area copy (sigma 10 points at 2x, opaque
// edges), a large shadow (sigma 24 points at 2x, transparent edges), and the part under one
// blur area, small and large.
#include "platform/GaussianBlur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QImage shot(5120, 2880, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shot);
    QLinearGradient g(0, 0, 5120, 2880);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(shot.rect(), g);
    p.end();

    struct Case {
        const char* name;
        double sigma;
        GaussianBlur::Edges edges;
    } cases[] = {{"blur area, sigma 20 px, opaque", 20, GaussianBlur::Edges::opaque},
                 {"shadow, sigma 48 px, transparent", 48, GaussianBlur::Edges::transparent}};
    for (const Case& c : cases) {
        qint64 best = -1;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            QImage out = GaussianBlur::blur(shot, c.sigma, c.edges);
            const qint64 ms = t.elapsed();
            if (best < 0 || ms < best) best = ms;
            Q_UNUSED(out);
        }
        std::printf("5120x2880 %s: best of 5 %lld ms\n", c.name, static_cast<long long>(best));
    }
    QElapsedTimer t;
    t.start();
    GaussianBlur::cachedBlur(shot, 20, GaussianBlur::Edges::opaque);
    const qint64 first = t.restart();
    GaussianBlur::cachedBlur(shot, 20, GaussianBlur::Edges::opaque);
    std::printf("cached: first %lld ms, again %lld ms\n", static_cast<long long>(first),
                static_cast<long long>(t.elapsed()));

    // A blur area being dragged out changes every frame, so each frame blurs its part anew:
    // a small area at the smallest radius, and one over most of the shot, whose blur grows
    // with it (half its shorter side as radius).
    struct Area {
        const char* name;
        QRect part;
        double sigma;
    } areas[] = {{"area 400x120 px, sigma 20 px", QRect(800, 600, 400, 120), 20},
                 {"area 4000x2400 px, sigma 600 px", QRect(500, 200, 4000, 2400), 600}};
    for (const Area& a : areas) {
        qint64 best = -1;
        for (int i = 0; i < 5; ++i) {
            GaussianBlur::clearCache();
            QElapsedTimer frame;
            frame.start();
            const GaussianBlur::Part part = GaussianBlur::cachedBlurredPart(shot, a.part, a.sigma);
            const qint64 ms = frame.elapsed();
            if (best < 0 || ms < best) best = ms;
            Q_UNUSED(part);
        }
        std::printf("5120x2880 %s: best of 5 %lld ms\n", a.name, static_cast<long long>(best));
    }
    return 0;
}
