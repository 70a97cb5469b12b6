/*
 * Finds a shot's theme colour by shrinking the image into a 40 x 40 RGBA buffer, then counting
 * each distinct premultiplied colour in a hash keyed by its packed bytes, and keeping the colour
 * with the highest count.
 */
#include "document/DominantColor.h"

#include <QHash>
#include <QPainter>

std::optional<QColor> dominantColor(const QImage& image) {
    constexpr int side = 40;
    if (image.isNull()) return std::nullopt;
    // Byte order R, G, B, A in memory whatever the machine's endianness.
    QImage small(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (small.isNull()) return std::nullopt;
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source mode copies the scaled pixels, alpha included, instead of blending them over the
        // transparent fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, side, side), image);
    }

    struct Entry {
        int count = 0;
        int order = 0;
    };
    QHash<quint32, Entry> counts;
    counts.reserve(side * side);
    int nextOrder = 0;
    for (int y = 0; y < side; ++y) {
        const uchar* row = small.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            const uchar* p = row + x * 4;
            // Fully transparent pixels are skipped, so empty margins never count.
            if (p[3] == 0) continue;
            // R, G, B and A are packed into one key, so two pixels share an entry only when all
            // four bytes match.
            const quint32 key =
                (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
            Entry& e = counts[key];
            // order records when a colour was first met: a colour first seen at pixel 5 gets a
            // smaller order than one first seen at pixel 30.
            if (e.count == 0) e.order = nextOrder++;
            ++e.count;
        }
    }
    if (counts.isEmpty()) return QColor(255, 255, 255);

    quint32 bestKey = 0;
    Entry best;
    bool found = false;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const Entry& e = it.value();
        // Ties go to the larger order, so the hash's iteration order never decides the result.
        if (!found || e.count > best.count || (e.count == best.count && e.order > best.order)) {
            best = e;
            bestKey = it.key();
            found = true;
        }
    }
    // The alpha byte is dropped, so the returned colour is opaque.
    return QColor(int(bestKey >> 24), int((bestKey >> 16) & 0xff), int((bestKey >> 8) & 0xff));
}
