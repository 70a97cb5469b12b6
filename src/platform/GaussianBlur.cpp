#include "platform/GaussianBlur.h"

#include "platform/DrawingInputs.h"
#include "platform/PainterReach.h"
#include "platform/ProcessMemory.h"

#include <QPainter>
#include <QRegion>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace GaussianBlur {

namespace {

// Box widths whose three successive passes approximate a Gaussian of the given sigma.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    const double wIdeal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[size_t(i)] = ((i < m ? wl : wu) - 1) / 2;
    return radii;
}

// One horizontal box pass over a row of premultiplied ARGB pixels, in place.
void boxRow(quint32* row, int width, int r, bool clamp, std::vector<quint32>& padded) {
    if (r <= 0 || width <= 0) return;
    padded.resize(size_t(width + 2 * r));
    const quint32 left = clamp ? row[0] : 0;
    const quint32 right = clamp ? row[width - 1] : 0;
    for (int i = 0; i < r; ++i) {
        padded[size_t(i)] = left;
        padded[size_t(width + r + i)] = right;
    }
    std::copy(row, row + width, padded.begin() + r);

    const int window = 2 * r + 1;
    const quint64 inv = (quint64(1) << 32) / quint64(window);
    quint32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = 0; i < window; ++i) {
        const quint32 p = padded[size_t(i)];
        s0 += p & 0xff;
        s1 += (p >> 8) & 0xff;
        s2 += (p >> 16) & 0xff;
        s3 += p >> 24;
    }
    constexpr quint64 half = quint64(1) << 31;
    for (int i = 0; i < width; ++i) {
        row[i] = quint32((s0 * inv + half) >> 32) | (quint32((s1 * inv + half) >> 32) << 8) |
                 (quint32((s2 * inv + half) >> 32) << 16) |
                 (quint32((s3 * inv + half) >> 32) << 24);
        if (i + 1 < width) {
            const quint32 in = padded[size_t(i + window)];
            const quint32 out = padded[size_t(i)];
            s0 += (in & 0xff) - (out & 0xff);
            s1 += ((in >> 8) & 0xff) - ((out >> 8) & 0xff);
            s2 += ((in >> 16) & 0xff) - ((out >> 16) & 0xff);
            s3 += (in >> 24) - (out >> 24);
        }
    }
}

template <class F> void forRowBlocks(int rows, F&& work) {
    constexpr int block = 64;
    std::vector<int> starts;
    for (int y = 0; y < rows; y += block)
        starts.push_back(y);
    QtConcurrent::blockingMap(starts,
                              [&](int start) { work(start, std::min(rows, start + block)); });
}

// Workers get raw row pointers: QImage::scanLine() may detach, which is not thread-safe, so
// the image is made unique once, here, before the work fans out.
void blurRows(QImage& image, const std::array<int, 3>& radii, bool clamp) {
    const int width = image.width();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    forRowBlocks(image.height(), [&](int from, int to) {
        std::vector<quint32> padded;
        for (int y = from; y < to; ++y) {
            auto* row = reinterpret_cast<quint32*>(bits + y * stride);
            for (int r : radii)
                boxRow(row, width, r, clamp, padded);
        }
    });
}

QImage transposed(const QImage& src) {
    QImage dst(src.height(), src.width(), src.format());
    const int w = src.width();
    const int h = src.height();
    uchar* out0 = dst.bits();
    const qsizetype outStride = dst.bytesPerLine();
    const uchar* in0 = src.constBits();
    const qsizetype inStride = src.bytesPerLine();
    constexpr int tile = 32;
    forRowBlocks(w, [&](int from, int to) { // rows of dst are columns of src
        for (int y0 = 0; y0 < h; y0 += tile) {
            const int y1 = std::min(h, y0 + tile);
            for (int x = from; x < to; ++x) {
                auto* out = reinterpret_cast<quint32*>(out0 + x * outStride);
                for (int y = y0; y < y1; ++y)
                    out[y] = reinterpret_cast<const quint32*>(in0 + y * inStride)[x];
            }
        }
    });
    return dst;
}

struct Key {
    qint64 image;
    qint64 sigmaMilli;
    int edges;
    QRect part; // null for the whole image
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.image, key.sigmaMilli, key.edges, key.part.x(), key.part.y(),
                      key.part.width(), key.part.height());
}

// Cost in kilobytes; a blurred 5K shot is about 58 MB.
IdleImageCache<Key>& cache() {
    static IdleImageCache<Key> instance(256 * 1024);
    return instance;
}

} // namespace

QImage blur(const QImage& source, double sigma, Edges edges) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || !(sigma > 0)) return image;
    const std::array<int, 3> radii = boxRadii(sigma);
    const bool clamp = edges == Edges::opaque;
    blurRows(image, radii, clamp);
    QImage t = transposed(image);
    blurRows(t, radii, clamp);
    QImage result = transposed(t);
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

QImage cachedBlur(const QImage& source, double sigma, Edges edges) {
    const Key key{source.cacheKey(), qint64(std::llround(sigma * 1000)), int(edges), QRect()};
    if (QImage hit = cache().object(key); !hit.isNull()) return hit;
    QImage result = blur(source, sigma, edges);
    cache().insert(key, result);
    return result;
}

namespace {

using Channels = std::array<float, 4>; // premultiplied, 0..255, in the order of ARGB32's bits

// Colours on a grid of cells, each with the share of it that is known.
struct Cells {
    int width = 0;
    int height = 0;
    std::vector<Channels> colour;
    std::vector<float> weight;

    Channels& at(int x, int y) { return colour[size_t(y) * size_t(width) + size_t(x)]; }
    float& weightAt(int x, int y) { return weight[size_t(y) * size_t(width) + size_t(x)]; }
    bool anyKnown() const {
        return std::any_of(weight.begin(), weight.end(), [](float w) { return w > 0; });
    }
};

// The known pixels of a region (those in no hidden rectangle) averaged over cells of
// step x step pixels: each cell's mean over its known pixels, and the share of its pixels
// that are known. A large cell is read on a lattice of about four by four pixels: it is
// blurred over some forty cells after, which evens out what the lattice skips.
Cells knownCells(const QImage& image, const QRect& region, int step, const QList<QRect>& hidden) {
    Cells cells;
    cells.width = (region.width() + step - 1) / step;
    cells.height = (region.height() + step - 1) / step;
    cells.colour.assign(size_t(cells.width) * size_t(cells.height), Channels{});
    cells.weight.assign(cells.colour.size(), 0);
    const int every = std::max(1, step / 4);
    QList<QRect> near;
    for (const QRect& r : hidden)
        if (r.intersects(region)) near << r.intersected(region).translated(-region.topLeft());
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    forRowBlocks(cells.height, [&](int from, int to) {
        std::vector<quint8> known(size_t(region.width()));
        std::vector<std::array<quint64, 4>> sums(size_t(cells.width));
        std::vector<int> counts(size_t(cells.width)), samples(size_t(cells.width));
        for (int cy = from; cy < to; ++cy) {
            std::fill(sums.begin(), sums.end(), std::array<quint64, 4>{});
            std::fill(counts.begin(), counts.end(), 0);
            std::fill(samples.begin(), samples.end(), 0);
            const int y1 = std::min(region.height(), (cy + 1) * step);
            for (int y = cy * step + every / 2; y < y1; y += every) {
                std::fill(known.begin(), known.end(), quint8(1));
                for (const QRect& r : near)
                    if (y >= r.top() && y <= r.bottom())
                        std::fill(known.begin() + r.left(), known.begin() + r.right() + 1,
                                  quint8(0));
                const auto* row =
                    reinterpret_cast<const quint32*>(bits + qsizetype(region.top() + y) * stride) +
                    region.left();
                for (int cx = 0; cx < cells.width; ++cx) {
                    const int x1 = std::min(region.width(), (cx + 1) * step);
                    std::array<quint64, 4>& sum = sums[size_t(cx)];
                    for (int x = cx * step + every / 2; x < x1; x += every) {
                        ++samples[size_t(cx)];
                        if (!known[size_t(x)]) continue;
                        const quint32 p = row[x];
                        sum[0] += p & 0xff;
                        sum[1] += (p >> 8) & 0xff;
                        sum[2] += (p >> 16) & 0xff;
                        sum[3] += p >> 24;
                        ++counts[size_t(cx)];
                    }
                }
            }
            for (int cx = 0; cx < cells.width; ++cx) {
                const int count = counts[size_t(cx)];
                if (count == 0) continue;
                cells.weightAt(cx, cy) = float(count) / float(samples[size_t(cx)]);
                Channels& c = cells.at(cx, cy);
                for (size_t k = 0; k < 4; ++k)
                    c[k] = float(double(sums[size_t(cx)][k]) / count);
            }
        }
    });
    return cells;
}

// The colour of `cells` at a point in cell units (cell centres at whole numbers), linearly
// between the four nearest cells.
Channels sample(const Cells& cells, float x, float y) {
    x = std::clamp(x, 0.0f, float(cells.width - 1));
    y = std::clamp(y, 0.0f, float(cells.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, cells.width - 1), y1 = std::min(y0 + 1, cells.height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const auto cell = [&](int cx, int cy) {
        return cells.colour[size_t(cy) * size_t(cells.width) + size_t(cx)];
    };
    Channels out{};
    for (size_t k = 0; k < 4; ++k) {
        const float top = cell(x0, y0)[k] + (cell(x1, y0)[k] - cell(x0, y0)[k]) * fx;
        const float bottom = cell(x0, y1)[k] + (cell(x1, y1)[k] - cell(x0, y1)[k]) * fx;
        out[k] = top + (bottom - top) * fy;
    }
    return out;
}

// Fills the cells nothing is known of, and tops up those partly known, from ever coarser
// averages of the known ones (push-pull): a hole takes the colours around it, smoothly.
void pushPull(Cells& cells) {
    if (cells.width <= 1 && cells.height <= 1) return;
    Cells coarse;
    coarse.width = (cells.width + 1) / 2;
    coarse.height = (cells.height + 1) / 2;
    coarse.colour.assign(size_t(coarse.width) * size_t(coarse.height), Channels{});
    coarse.weight.assign(coarse.colour.size(), 0);
    for (int cy = 0; cy < coarse.height; ++cy)
        for (int cx = 0; cx < coarse.width; ++cx) {
            float total = 0;
            Channels sum{};
            for (int y = 2 * cy; y < std::min(cells.height, 2 * cy + 2); ++y)
                for (int x = 2 * cx; x < std::min(cells.width, 2 * cx + 2); ++x) {
                    const float w = cells.weightAt(x, y);
                    total += w;
                    for (size_t k = 0; k < 4; ++k)
                        sum[k] += w * cells.at(x, y)[k];
                }
            if (total <= 0) continue;
            for (size_t k = 0; k < 4; ++k)
                coarse.at(cx, cy)[k] = sum[k] / total;
            coarse.weightAt(cx, cy) = std::min(1.0f, total);
        }
    pushPull(coarse);
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < cells.width; ++x) {
            const float w = cells.weightAt(x, y);
            if (w >= 1) continue;
            const Channels around = sample(coarse, (float(x) - 0.5f) / 2, (float(y) - 0.5f) / 2);
            Channels& c = cells.at(x, y);
            for (size_t k = 0; k < 4; ++k)
                c[k] = w * c[k] + (1 - w) * around[k];
            cells.weightAt(x, y) = 1;
        }
}

QImage toImage(const Cells& cells) {
    QImage image(cells.width, cells.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cells.height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < cells.width; ++x) {
            const Channels& c = cells.colour[size_t(y) * size_t(cells.width) + size_t(x)];
            const int a = std::clamp(int(std::lround(c[3])), 0, 255);
            quint32 p = quint32(a) << 24;
            for (size_t k = 0; k < 3; ++k)
                p |= quint32(std::clamp(int(std::lround(c[k])), 0, a)) << (8 * k);
            row[x] = p;
        }
    }
    return image;
}

// The premultiplied pixel `t` / 256 of the way from a to b, two channels at a time.
inline quint32 interpolate(quint32 a, quint32 b, int t) {
    const quint32 u = quint32(256 - t), v = quint32(t);
    const quint32 redBlue = (((a & 0xff00ff) * u + (b & 0xff00ff) * v) >> 8) & 0xff00ff;
    const quint32 alphaGreen = (((a >> 8) & 0xff00ff) * u + ((b >> 8) & 0xff00ff) * v) & 0xff00ff00;
    return redBlue | alphaGreen;
}

// Writes the patch for the pixels of `area` into `into`: the known pixels of `image` within
// three sigmas of it, spread into every hidden one and blurred. A strong blur is worked out
// on coarse cells, which it cannot show the difference of.
void fill(QImage& into, const QImage& image, const QRect& area, double sigma,
          const QList<QRect>& hidden) {
    const int step = std::max(1, int(std::floor(sigma / 4)));
    const int margin = int(std::ceil(3 * std::max(sigma, 0.0))) + step;
    QRect region = area.adjusted(-margin, -margin, margin, margin) & image.rect();
    Cells cells = knownCells(image, region, step, hidden);
    if (!cells.anyKnown()) {
        // Nothing near is outside the areas: take what there is anywhere.
        region = image.rect();
        cells = knownCells(image, region, step, hidden);
    }
    pushPull(cells);
    const QImage coarse = blur(toImage(cells), sigma / step, Edges::opaque);

    // Back to pixels, each taken linearly between the four nearest cell centres.
    std::vector<int> x0(size_t(area.width())), x1(size_t(area.width()));
    std::vector<int> fx(size_t(area.width()));
    const auto place = [&](int pixel, int cellsCount, int& lo, int& hi, int& frac) {
        const double at = std::clamp((pixel + 0.5) / step - 0.5, 0.0, double(cellsCount - 1));
        lo = int(at);
        hi = std::min(lo + 1, cellsCount - 1);
        frac = int(std::lround((at - lo) * 256));
    };
    for (int x = 0; x < area.width(); ++x)
        place(area.left() + x - region.left(), coarse.width(), x0[size_t(x)], x1[size_t(x)],
              fx[size_t(x)]);
    uchar* out = into.bits() + qsizetype(area.left()) * 4;
    const qsizetype outStride = into.bytesPerLine();
    forRowBlocks(area.height(), [&](int from, int to) {
        std::vector<quint32> between(size_t(coarse.width()));
        for (int y = from; y < to; ++y) {
            int y0 = 0, y1 = 0, fy = 0;
            place(area.top() + y - region.top(), coarse.height(), y0, y1, fy);
            const auto* top = reinterpret_cast<const quint32*>(coarse.constScanLine(y0));
            const auto* bottom = reinterpret_cast<const quint32*>(coarse.constScanLine(y1));
            for (int x = 0; x < coarse.width(); ++x)
                between[size_t(x)] = interpolate(top[x], bottom[x], fy);
            auto* row = reinterpret_cast<quint32*>(out + qsizetype(area.top() + y) * outStride);
            for (int x = 0; x < area.width(); ++x) {
                const size_t i = size_t(x);
                row[x] = interpolate(between[size_t(x0[i])], between[size_t(x1[i])], fx[i]);
            }
        }
    });
}

// The last redactions made, each the source's key, its hidden rectangles and the result.
// A drag changes one area at every frame; the previous frame's picture, once nobody else
// holds it, takes the next one's pixels instead of a fresh copy of the whole shot.
class Redactions {
public:
    struct Entry {
        qint64 source = 0;
        QList<Hidden> hidden;
        QImage image;
    };

    Redactions() {
        m_handle = ProcessMemory::addIdleRelease([this] { clear(); });
    }
    ~Redactions() { ProcessMemory::removeIdleRelease(m_handle); }

    // The image of the entry for exactly this source and these rectangles, left in place; null
    // when there is none.
    QImage find(qint64 source, const QList<Hidden>& hidden) {
        QMutexLocker lock(&m_mutex);
        for (const Entry& entry : m_entries)
            if (entry.source == source && entry.hidden == hidden) return entry.image;
        return {};
    }

    // The entry for this source, taken out (empty when there is none).
    Entry take(qint64 source) {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->source == source) {
                Entry entry = std::move(*it);
                m_entries.erase(it);
                return entry;
            }
        return {};
    }

    void put(Entry entry) {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->source == entry.source) {
                m_entries.erase(it);
                break;
            }
        m_entries.insert(m_entries.begin(), std::move(entry));
        // A few shots' worth: the palettes open at once, each keeping its own.
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i) {
            bytes += m_entries[size_t(i)].image.sizeInBytes();
            if (i > 0 && bytes > maxBytes) {
                m_entries.resize(size_t(i));
                break;
            }
        }
    }

    void clear() {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

    qsizetype size() {
        QMutexLocker lock(&m_mutex);
        return qsizetype(m_entries.size());
    }

private:
    static constexpr qsizetype maxBytes = qsizetype(160) * 1024 * 1024;
    QMutex m_mutex;
    std::vector<Entry> m_entries;
    int m_handle = 0;
};

Redactions& redactions() {
    static Redactions instance;
    return instance;
}

void copyRect(QImage& to, const QImage& from, const QRect& fromRect, QPoint at) {
    uchar* out = to.bits();
    const qsizetype outStride = to.bytesPerLine();
    for (int y = 0; y < fromRect.height(); ++y)
        std::memcpy(out + qsizetype(at.y() + y) * outStride + qsizetype(at.x()) * 4,
                    from.constScanLine(fromRect.top() + y) + qsizetype(fromRect.left()) * 4,
                    size_t(fromRect.width()) * 4);
}

} // namespace

namespace {

// The source in premultiplied ARGB32. A shot in another format is converted once, not at every
// frame of a drag: the conversion is kept for the screen's next paints when `keep` says so.
QImage premultiplied(const QImage& source, bool keep = true) {
    if (source.format() == QImage::Format_ARGB32_Premultiplied) return source;
    const Key converted{source.cacheKey(), 0, -1, QRect()};
    QImage pixels = cache().object(converted);
    if (pixels.isNull()) {
        pixels = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (keep) cache().insert(converted, pixels);
    }
    return pixels;
}

void fillAreas(QImage& image, const QImage& pixels, const QList<Hidden>& areas) {
    QList<QRect> rects;
    for (const Hidden& area : areas)
        rects << area.pixels;
    image.setDevicePixelRatio(1);
    for (const Hidden& area : areas)
        fill(image, pixels, area.pixels, area.sigma, rects);
}

// `areas` within the source, weakest blur first; the result is kept for the next paint.
QImage redactedAreas(const QImage& source, const QList<Hidden>& areas) {
    const qint64 key = source.cacheKey();
    Redactions::Entry last = redactions().take(key);
    if (last.hidden == areas && !last.image.isNull()) {
        QImage image = last.image;
        redactions().put(std::move(last));
        return image;
    }
    const QImage pixels = premultiplied(source);
    QImage image;
    if (!last.image.isNull() && last.image.isDetached()) {
        image = std::move(last.image);
        // Only what is no longer hidden goes back to the shot's pixels; the rest is filled anew.
        QRegion uncovered;
        for (const Hidden& was : std::as_const(last.hidden))
            uncovered += was.pixels;
        for (const Hidden& now : areas)
            uncovered -= now.pixels;
        for (const QRect& r : uncovered)
            copyRect(image, pixels, r, r.topLeft());
    } else {
        image = pixels.copy();
    }
    fillAreas(image, pixels, areas);
    redactions().put({key, areas, image});
    return image;
}

// The same for a drawing's inputs alone: shared with a palette that shows the same, but never
// kept here, where no later paint would find it again (its source, a card's bitmap made for the
// drawing, goes with the drawing), nor is its converted source. It may run on any thread: it
// only looks in the screen's caches, under their locks, and changes nothing in them.
QImage redactedForDrawing(const QImage& source, const QList<Hidden>& areas) {
    if (QImage shown = redactions().find(source.cacheKey(), areas); !shown.isNull()) return shown;
    const QImage pixels = premultiplied(source, false);
    QImage image = pixels.copy();
    fillAreas(image, pixels, areas);
    return image;
}

} // namespace

QImage redacted(const QImage& source, const QList<Hidden>& hidden) {
    QList<Hidden> areas;
    for (const Hidden& h : hidden)
        if (const QRect r = h.pixels & source.rect(); !r.isEmpty()) areas << Hidden{r, h.sigma};
    if (areas.isEmpty()) return source;
    // The strongest blur is pasted last, so it is the one that shows where areas overlap.
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Hidden& a, const Hidden& b) { return a.sigma < b.sigma; });
    if (!DrawingInputs::current()) return redactedAreas(source, areas);
    // A picture drawn in pieces keeps the redaction for all of them: other redactions made
    // meanwhile (the palette repainted between strips) cannot push it out.
    QString name = QStringLiteral("redacted %1").arg(source.cacheKey());
    for (const Hidden& area : std::as_const(areas))
        name += QStringLiteral(" %1,%2,%3,%4:%5")
                    .arg(area.pixels.x())
                    .arg(area.pixels.y())
                    .arg(area.pixels.width())
                    .arg(area.pixels.height())
                    .arg(area.sigma, 0, 'g', 17);
    return DrawingInputs::image(name, [source, areas] { return redactedForDrawing(source, areas); });
}

namespace {

// One axis of a soft shape's bitmap. The whole bitmap would be `full` pixels along it; the one
// made keeps the first `keep` and those from `cut` on. Every pixel between (and the two
// nearest on each side) holds the straight side's profile: drawn, pixel `u` of the whole is
// pixel `made(u)` of the one made.
struct Axis {
    int full = 1;
    int keep = 1;
    int cut = 1;

    int made() const { return full - (cut - keep); }
    int made(int u) const { return u < keep ? u : u < cut ? keep - 1 : u - (cut - keep); }
};

// `straightFrom`, `straightTo`: the stretch of the axis (in the whole bitmap's pixels) where
// the shape's outline is straight; `reach`: how many pixels on each side a blurred pixel reads.
// Where every pixel a blurred one reads lies in that stretch, the blurred pixel is the side's
// profile, whatever its place; so those pixels, but for a few at each end, need not be made.
Axis axisOf(int full, double straightFrom, double straightTo, int reach) {
    Axis axis{full, full, full};
    // Pixels wholly inside the straight stretch: the rasteriser covers them alike.
    const int first = int(std::ceil(straightFrom));
    const int end = int(std::floor(straightTo));
    // Two more than the blur reads at each end: the pixel drawn for the stretch and the one the
    // smooth scaling reads beside it are the side's profile too.
    const int keep = first + reach + 2;
    const int cut = end - reach - 2;
    if (cut - keep >= 8) {
        axis.keep = keep;
        axis.cut = cut;
    }
    return axis;
}

struct SoftGeometry {
    double scale = 1;  // bitmap pixels per point
    double margin = 0; // points of room beyond the shape for the blur to spread into
    Axis x, y;
};

SoftGeometry softGeometry(const SoftShape& shape, double deviceScale) {
    SoftGeometry g;
    g.margin = std::ceil(3 * shape.sigma);
    const double wanted = std::min(deviceScale, std::max(4.0 / shape.sigma, 0.05));
    g.scale = std::pow(2.0, std::ceil(std::log2(wanted)));
    int reach = 0;
    for (const int r : boxRadii(shape.sigma * g.scale))
        reach += r;
    const double s = g.scale, m = g.margin;
    const QSizeF size = shape.size;
    // A bend outside the shape is no bend.
    const QMarginsF b(std::max(0.0, shape.bends.left()), std::max(0.0, shape.bends.top()),
                      std::max(0.0, shape.bends.right()), std::max(0.0, shape.bends.bottom()));
    g.x = axisOf(std::max(1, int(std::ceil((size.width() + 2 * m) * s))), (m + b.left()) * s,
                 (m + size.width() - b.right()) * s, reach);
    g.y = axisOf(std::max(1, int(std::ceil((size.height() + 2 * m) * s))), (m + b.top()) * s,
                 (m + size.height() - b.bottom()) * s, reach);
    return g;
}

// The blurred bitmap of the shape with each axis's straight middle left out. The shape is
// drawn once per quarter, each quarter moved by the whole pixels left out before it: the
// rasteriser covers each pixel as it would in the whole bitmap, since a shape moved by whole
// pixels covers them alike, and the pixels beside each seam are the straight side's.
QImage madeSoftShape(const SoftShape& shape, const SoftGeometry& g) {
    QImage image(g.x.made(), g.y.made(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const int leftOutX = g.x.cut - g.x.keep, leftOutY = g.y.cut - g.y.keep;
        for (const int right : {0, 1}) {
            if (right && leftOutX == 0) continue;
            for (const int lower : {0, 1}) {
                if (lower && leftOutY == 0) continue;
                const int x0 = right ? g.x.keep : 0;
                const int x1 = right || leftOutX == 0 ? image.width() : g.x.keep;
                const int y0 = lower ? g.y.keep : 0;
                const int y1 = lower || leftOutY == 0 ? image.height() : g.y.keep;
                p.resetTransform();
                p.setClipRect(QRect(x0, y0, x1 - x0, y1 - y0));
                p.setTransform(QTransform(g.scale, 0, 0, g.scale,
                                          g.scale * g.margin - right * leftOutX,
                                          g.scale * g.margin - lower * leftOutY));
                p.fillPath(shape.path, shape.color);
            }
        }
    }
    return blur(image, shape.sigma * g.scale, Edges::transparent);
}

// Names everything the made bitmap depends on, the outline itself included.
QString softShapeKey(const SoftShape& shape, const SoftGeometry& g) {
    QList<double> numbers{shape.size.width(),
                          shape.size.height(),
                          shape.sigma,
                          shape.bends.left(),
                          shape.bends.top(),
                          shape.bends.right(),
                          shape.bends.bottom(),
                          g.scale,
                          double(shape.path.fillRule())};
    for (int i = 0; i < shape.path.elementCount(); ++i) {
        const QPainterPath::Element e = shape.path.elementAt(i);
        numbers << double(e.type) << e.x << e.y;
    }
    const QRgba64 c = shape.color.rgba64();
    return QStringLiteral("soft shape %1 ").arg(quint64(c), 16, 16, QLatin1Char('0')) +
           QString::fromLatin1(
               QByteArray::fromRawData(reinterpret_cast<const char*>(numbers.constData()),
                                       numbers.size() * qsizetype(sizeof(double)))
                   .toHex());
}

// Kept for the screen's next paints: a soft shape's bitmap no longer grows with the shape, so
// every one an open palette shows stays.
IdleImageCache<QString>& softShapes() {
    static IdleImageCache<QString> instance(32 * 1024); // kilobytes
    return instance;
}

} // namespace

void paintSoftShape(QPainter& painter, const QPointF& topLeft, const SoftShape& shape) {
    if (!(shape.size.width() > 0) || !(shape.size.height() > 0) || shape.path.isEmpty()) return;
    if (!(shape.sigma > 0)) {
        painter.fillPath(shape.path.translated(topLeft), shape.color);
        return;
    }
    const QTransform toDevice = painter.deviceTransform();
    const SoftGeometry g =
        softGeometry(shape, std::max(std::hypot(toDevice.m11(), toDevice.m12()), 1e-6));
    const QString key = softShapeKey(shape, g);
    const auto make = [shape, g, key] {
        if (QImage kept = softShapes().object(key); !kept.isNull()) return kept;
        QImage made = madeSoftShape(shape, g);
        softShapes().insert(key, made);
        return made;
    };
    // Null while a drawing gathers, or when it could not be made (the drawing then fails).
    const QImage made = DrawingInputs::image(key, make);
    if (made.isNull()) return;

    // Where the whole bitmap would lie, in bitmap pixels per point from this corner.
    const QPointF corner = topLeft - QPointF(g.margin, g.margin);
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0) || !(toDevice.m22() > 0)) {
        // Turned or mirrored (no canvas is): the whole bitmap, drawn as any picture.
        QImage whole(g.x.full, g.y.full, QImage::Format_ARGB32_Premultiplied);
        if (whole.isNull()) {
            DrawingInputs::fail();
            return;
        }
        for (int v = 0; v < whole.height(); ++v) {
            const auto* from = reinterpret_cast<const quint32*>(made.constScanLine(g.y.made(v)));
            auto* to = reinterpret_cast<quint32*>(whole.scanLine(v));
            for (int u = 0; u < whole.width(); ++u)
                to[u] = from[g.x.made(u)];
        }
        painter.drawImage(QRectF(corner, QSizeF(whole.width(), whole.height()) / g.scale), whole);
        return;
    }

    // Drawn straight onto the device's pixels the painter reaches, each sampled from the whole
    // bitmap as a smooth scaling samples it (linearly between the four nearest pixels, from
    // their centres), the whole bitmap's pixel read from the one made. Only the pixels reached
    // cost anything: a band of an export, or the part of the canvas on screen.
    const QRectF bitmap(corner, QSizeF(g.x.full, g.y.full) / g.scale);
    // All of the bitmap's where what the painter reaches is not known.
    const std::optional<QRectF> reach = reachableArea(painter);
    const QRect pixels = toDevice.mapRect(reach ? *reach & bitmap : bitmap).toAlignedRect();
    if (pixels.isEmpty()) return;
    // Device pixel (X, Y) has its centre at whole-bitmap pixel (X + 0.5) * perX + atX - 0.5.
    const double perX = 1 / toDevice.m11() * g.scale, perY = 1 / toDevice.m22() * g.scale;
    const double atX = (-toDevice.dx() / toDevice.m11() - corner.x()) * g.scale;
    const double atY = (-toDevice.dy() / toDevice.m22() - corner.y()) * g.scale;
    const auto place = [](double at, const Axis& axis, int& lo, int& hi, int& frac) {
        const double clamped = std::clamp(at, 0.0, double(axis.full - 1));
        const int u = int(clamped);
        lo = axis.made(u);
        hi = axis.made(std::min(u + 1, axis.full - 1));
        frac = int(std::lround((clamped - u) * 256));
    };
    std::vector<int> x0(size_t(pixels.width())), x1(x0.size()), fx(x0.size());
    for (int i = 0; i < pixels.width(); ++i)
        place((pixels.left() + i + 0.5) * perX + atX - 0.5, g.x, x0[size_t(i)], x1[size_t(i)],
              fx[size_t(i)]);
    std::vector<int> y0(size_t(pixels.height())), y1(y0.size()), fy(y0.size());
    for (int j = 0; j < pixels.height(); ++j)
        place((pixels.top() + j + 0.5) * perY + atY - 0.5, g.y, y0[size_t(j)], y1[size_t(j)],
              fy[size_t(j)]);
    // Along an axis, the pixels whose two samples both lie in the made bitmap's middle
    // column (or row), where the straight stretch is: each reads that column alone, whatever
    // its place. Within them every column of the shape (or row) is the same, so a few are
    // resampled and drawn again along the stretch; only the corners are resampled whole. So
    // a canvas repainted whole, or zoomed, makes no bitmap as large as the shape, nor as long
    // as a side.
    const auto middle = [](const Axis& axis, const std::vector<int>& lo,
                           const std::vector<int>& hi) {
        std::pair<int, int> range{0, 0};
        if (axis.cut == axis.keep) return range;
        const auto inside = [&](size_t i) {
            return lo[i] == axis.keep - 1 && hi[i] == axis.keep - 1;
        };
        size_t first = 0;
        while (first < lo.size() && !inside(first))
            ++first;
        size_t end = first;
        while (end < lo.size() && inside(end))
            ++end;
        return std::pair<int, int>(int(first), int(end));
    };
    const auto [innerLeft, innerRight] = middle(g.x, x0, x1);
    const auto [innerTop, innerBottom] = middle(g.y, y0, y1);

    painter.save();
    // The device's own pixels: no scaling left to do.
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    std::vector<quint32> between(size_t(made.width()));
    // Resamples `cell` (in pixels from the reached area's corner) and draws it in its place;
    // a cell the same along x (or y) from a few of its columns (or rows), drawn side by side.
    constexpr int repeated = 16;
    const auto draw = [&](const QRect& cell, bool sameAlongX, bool sameAlongY) {
        if (cell.isEmpty()) return true;
        const QSize size(sameAlongX ? std::min(cell.width(), repeated) : cell.width(),
                         sameAlongY ? std::min(cell.height(), repeated) : cell.height());
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        if (drawn.isNull()) return false;
        for (int j = 0; j < size.height(); ++j) {
            const size_t v = size_t(cell.top() + j);
            const auto* top = reinterpret_cast<const quint32*>(made.constScanLine(y0[v]));
            const auto* bottom = reinterpret_cast<const quint32*>(made.constScanLine(y1[v]));
            for (size_t x = 0; x < between.size(); ++x)
                between[x] = interpolate(top[x], bottom[x], fy[v]);
            auto* row = reinterpret_cast<quint32*>(drawn.scanLine(j));
            for (int i = 0; i < size.width(); ++i) {
                const size_t u = size_t(cell.left() + i);
                row[i] = interpolate(between[size_t(x0[u])], between[size_t(x1[u])], fx[u]);
            }
        }
        for (int y = 0; y < cell.height(); y += size.height())
            for (int x = 0; x < cell.width(); x += size.width())
                painter.drawImage(pixels.topLeft() + cell.topLeft() + QPoint(x, y), drawn,
                                  QRect(0, 0, std::min(size.width(), cell.width() - x),
                                        std::min(size.height(), cell.height() - y)));
        return true;
    };
    const int xs[] = {0, innerLeft, innerRight, pixels.width()};
    const int ys[] = {0, innerTop, innerBottom, pixels.height()};
    bool allMade = true;
    for (int row = 0; row < 3 && allMade; ++row)
        for (int column = 0; column < 3 && allMade; ++column) {
            // Without a stretch on an axis, its first part is all of it.
            const int left = innerLeft < innerRight ? xs[column] : column == 0 ? 0 : xs[3];
            const int right = innerLeft < innerRight ? xs[column + 1] : xs[3];
            const int top = innerTop < innerBottom ? ys[row] : row == 0 ? 0 : ys[3];
            const int bottom = innerTop < innerBottom ? ys[row + 1] : ys[3];
            allMade =
                draw(QRect(left, top, right - left, bottom - top),
                     column == 1 && innerLeft < innerRight, row == 1 && innerTop < innerBottom);
        }
    painter.restore();
    // A drawing that could not allocate a part of its shadow is not the picture.
    if (!allMade) DrawingInputs::fail();
}

void clearCache() {
    cache().clear();
    redactions().clear();
    softShapes().clear();
}

qsizetype redactionsKept() {
    return redactions().size();
}

} // namespace GaussianBlur
