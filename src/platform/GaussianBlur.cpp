#include "platform/GaussianBlur.h"

#include "platform/ProcessMemory.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <array>
#include <cmath>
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

Part cachedBlurredPart(const QImage& source, const QRect& part, double sigma) {
    const QRect wanted = part & source.rect();
    if (wanted.isEmpty()) return {};
    // Beyond three sigmas the kernel adds nothing a pixel value can hold.
    const int margin = sigma > 0 ? int(std::ceil(3 * sigma)) : 0;
    const QRect region = wanted.adjusted(-margin, -margin, margin, margin) & source.rect();
    const Key key{source.cacheKey(), qint64(std::llround(sigma * 1000)), int(Edges::opaque),
                  region};
    if (QImage hit = cache().object(key); !hit.isNull()) return {hit, region};

    QImage pixels = source.copy(region);
    // Averaging whole steps of pixels first loses nothing a Gaussian four pixels wide keeps.
    const int step = std::max(1, int(std::floor(sigma / 4)));
    double sigmaX = sigma, sigmaY = sigma;
    if (step > 1) {
        const QSize coarse(std::max(1, (region.width() + step - 1) / step),
                           std::max(1, (region.height() + step - 1) / step));
        pixels = pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sigmaX = sigma * coarse.width() / region.width();
        sigmaY = sigma * coarse.height() / region.height();
    }
    QImage result = blur(pixels, std::min(sigmaX, sigmaY), Edges::opaque);
    result.setDevicePixelRatio(1);
    cache().insert(key, result);
    return {result, region};
}

void clearCache() {
    cache().clear();
}

} // namespace GaussianBlur

GaussianBlur::SoftShape GaussianBlur::softShape(const QString& key, const QSizeF& size,
                                                double sigmaPoints, double deviceScale,
                                                const std::function<void(QPainter&)>& paint) {
    const double margin = std::ceil(3 * sigmaPoints);
    const QRectF target(-margin, -margin, size.width() + 2 * margin, size.height() + 2 * margin);
    const double wanted = std::min(deviceScale, std::max(4.0 / sigmaPoints, 0.05));
    const double scale = std::pow(2.0, std::ceil(std::log2(wanted)));
    const QString fullKey = key + QStringLiteral(" @%1").arg(scale);

    static IdleImageCache<QString> cache(80 * 1024); // kilobytes
    if (QImage hit = cache.object(fullKey); !hit.isNull()) return {hit, target};
    const QSize pixels(std::max(1, int(std::ceil(target.width() * scale))),
                       std::max(1, int(std::ceil(target.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(margin, margin);
        paint(p);
    }
    image = blur(image, sigmaPoints * scale, Edges::transparent);
    cache.insert(fullKey, image);
    return {image, target};
}
