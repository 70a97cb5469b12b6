/*
 * Paints two 1600 by 1000 pictures with QPainter the first time each is asked for, and keeps them
 * in an image cache keyed by name. Any other name gets a null image, and nothing is cached for it.
 * paintStretched fetches through the same lookup and scales the picture into any rectangle, so
 * tiles and canvases share one drawn copy.
 */
#include "backgrounds/BackgroundImages.h"

#include "platform/ProcessMemory.h"
#include "shared/ColorHex.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>

#include <cmath>

namespace {

constexpr int pictureWidth = 1600;
constexpr int pictureHeight = 1000;

// Rolling hills under a dusk sky, each ridge a little lighter towards the horizon.
QImage drawDuskHills() {
    // A new QImage holds undefined pixels; the sky gradient covers every one of them before
    // anything is blended over it.
    QImage image(pictureWidth, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pictureHeight);
    sky.setColorAt(0, colorFromHex(u"1d2b64"));
    sky.setColorAt(0.55, colorFromHex(u"c86b98"));
    sky.setColorAt(1, colorFromHex(u"f8cdda"));
    p.fillRect(image.rect(), sky);

    QRadialGradient sun(QPointF(1100, 560), 260);
    sun.setColorAt(0, QColor(255, 236, 200, 230));
    sun.setColorAt(0.35, QColor(255, 200, 160, 120));
    sun.setColorAt(1, QColor(255, 200, 160, 0));
    p.fillRect(image.rect(), sun);

    const char16_t* ridgeColours[] = {u"8e5a9b", u"6b3f86", u"4a2a6e", u"2c1a4d"};
    for (int k = 0; k < 4; ++k) {
        // Ridges go from farthest to nearest: k = 0 sits at 560 with amplitude 70 and k = 3 at 890
        // with amplitude 46, and each is painted over the ones before it.
        const double base = 560 + k * 110;
        const double amplitude = 70 - k * 8;
        QPainterPath ridge;
        ridge.moveTo(0, pictureHeight);
        // A point every 20 units gives 81 points per ridge from x = 0 to 1600, each the sum of a
        // slow and a faster sine wave.
        for (int x = 0; x <= pictureWidth; x += 20) {
            const double y = base + amplitude * std::sin(x / (230.0 + 60 * k) + k * 1.7) +
                             amplitude * 0.4 * std::sin(x / 97.0 + k);
            ridge.lineTo(x, y);
        }
        // Closing down to the bottom corners fills everything below the outline.
        ridge.lineTo(pictureWidth, pictureHeight);
        ridge.closeSubpath();
        p.fillPath(ridge, colorFromHex(QStringView(ridgeColours[k])));
    }
    return image;
}

// Large, soft, overlapping light circles on a deep teal to violet field.
QImage drawLightCircles() {
    // As with the hills, the field gradient overwrites the undefined pixels first.
    QImage image(pictureWidth, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, pictureWidth, pictureHeight);
    field.setColorAt(0, colorFromHex(u"0f3443"));
    field.setColorAt(0.5, colorFromHex(u"34a0a4"));
    field.setColorAt(1, colorFromHex(u"5b247a"));
    p.fillRect(image.rect(), field);

    struct Circle {
        double x, y, r;
        const char16_t* hex;
        int alpha;
    };
    const Circle circles[] = {
        {260, 220, 300, u"b8f2e6", 110}, {1250, 180, 360, u"ffd6ff", 90},
        {820, 640, 420, u"caffbf", 70},  {1450, 820, 260, u"fdffb6", 90},
        {120, 880, 240, u"9bf6ff", 100}, {700, 120, 160, u"ffffff", 80},
    };
    for (const Circle& c : circles) {
        QColor colour = colorFromHex(QStringView(c.hex));
        QRadialGradient glow(QPointF(c.x, c.y), c.r);
        // Each glow fades from full alpha at the centre to a third at 0.7 of the radius (110
        // becomes 36) and to none at the rim; the ellipse has the same radius, so it ends exactly
        // where the gradient reaches zero.
        colour.setAlpha(c.alpha);
        glow.setColorAt(0, colour);
        colour.setAlpha(c.alpha / 3);
        glow.setColorAt(0.7, colour);
        colour.setAlpha(0);
        glow.setColorAt(1, colour);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    }
    return image;
}

} // namespace

QImage BackgroundImages::image(const QString& name) {
    // Both pictures fit; they are drawn again after the last palette has closed.
    static IdleImageCache<QString> drawn(2 * pictureWidth * pictureHeight * 4 / 1024);
    if (QImage hit = drawn.object(name); !hit.isNull()) return hit;
    QImage picture;
    if (name == QLatin1String("bg23"))
        picture = drawDuskHills();
    else if (name == QLatin1String("bg24"))
        picture = drawLightCircles();
    else
        return {};
    drawn.insert(name, picture);
    return picture;
}

void BackgroundImages::paintStretched(QPainter& painter, const QRectF& rect, const QString& name) {
    const QImage picture = image(name);
    if (picture.isNull() || rect.isEmpty()) return;
    // Saving and restoring keeps the smoothing hint from staying on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, picture);
    painter.restore();
}
