#include "platform/GaussianBlur.h"
#include "platform/PaintedBounds.h"
#include "platform/PainterReach.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <optional>
#include <utility>

namespace {

using Paint = std::function<void(QPainter&)>;

// A widget that runs `paint` with its own painter whenever it is painted.
class PaintedWidget : public QWidget {
public:
    explicit PaintedWidget(Paint paint) : m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    Paint m_paint;
};

// An image whose painter draws nothing: it notes the pixels of every image drawn on it, in
// its own device pixels, as a paint engine is handed them.
class ProbeImage : public QImage {
public:
    ProbeImage(int width, int height, double ratio)
        : QImage(width, height, QImage::Format_ARGB32_Premultiplied) {
        setDevicePixelRatio(ratio);
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    // Each image drawn: the device pixels it covers, how many pixels it holds, and which
    // image it is (one drawn several times is made once).
    struct Drawn {
        QRect device;
        QSize pixels;
        qint64 image = 0;
    };
    QList<Drawn> drawn() const { return m_engine.drawn; }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        // The transform it is handed holds the device's ratio.
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & DirtyTransform) m_transform = state.transform();
        }
        void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF&) override {
            drawn << Drawn{m_transform.mapRect(target).toAlignedRect(), pixmap.size(),
                           pixmap.cacheKey()};
        }
        void drawImage(const QRectF& target, const QImage& image, const QRectF&,
                       Qt::ImageConversionFlags) override {
            drawn << Drawn{m_transform.mapRect(target).toAlignedRect(), image.size(),
                           image.cacheKey()};
        }
        QList<Drawn> drawn;

    private:
        QTransform m_transform;
    };
    mutable Engine m_engine;
};

// What the painter of each kind of device reaches, asked at the start of its painting.
std::optional<QRectF> reachOn(const QString& device) {
    std::optional<QRectF> area;
    const auto ask = [&](QPainter& painter) { area = reachableArea(painter); };
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    // What a widget's update or a widget rendered with a region asks to paint: its engine's
    // clip, in the image's pixels, set before the painter starts.
    const auto askFor = [&](const QRect& pixels) {
        image.paintEngine()->setSystemClip(QRegion(pixels));
    };
    if (device == "image, part asked") {
        askFor(QRect(30, 20, 40, 30));
        QPainter painter(&image);
        ask(painter);
    } else if (device == "image at 2, part asked") {
        image.setDevicePixelRatio(2);
        askFor(QRect(30, 20, 40, 30));
        QPainter painter(&image);
        ask(painter);
    } else if (device == "clipped, part asked") {
        askFor(QRect(30, 20, 40, 30));
        QPainter painter(&image);
        painter.setClipRect(QRectF(50, 0, 100, 100));
        ask(painter);
    } else if (device == "part asked beside the image") {
        askFor(QRect(300, 20, 40, 30));
        QPainter painter(&image);
        ask(painter);
    } else if (device == "widget update") {
        PaintedWidget widget(ask);
        widget.resize(120, 80);
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget)) return std::nullopt;
        QTest::qWait(50);
        area.reset();
        widget.update(QRect(10, 20, 40, 30));
        if (!QTest::qWaitFor([&] { return area.has_value(); })) return std::nullopt;
    } else if (device == "widget rendered with a region at 2") {
        // The region's corner lands at the target offset: (5, 7) points, (10, 14) pixels.
        PaintedWidget widget(ask);
        widget.resize(120, 80);
        QImage into(240, 160, QImage::Format_ARGB32_Premultiplied);
        into.setDevicePixelRatio(2);
        widget.render(&into, QPoint(5, 7), QRegion(10, 20, 40, 30));
    } else if (device == "image") {
        QPainter painter(&image);
        ask(painter);
    } else if (device == "image at 2") {
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        ask(painter);
    } else if (device == "pixmap at 2") {
        QPixmap pixmap(200, 100);
        pixmap.setDevicePixelRatio(2);
        QPainter painter(&pixmap);
        ask(painter);
    } else if (device == "band at 1.5") {
        // A band of rows 90 to 180 of a picture at 1.5 pixels per point: rows 60 to 120 points.
        QImage band(300, 90, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(1.5);
        QPainter painter(&band);
        painter.translate(0, -60);
        ask(painter);
    } else if (device == "clipped, at 2") {
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        painter.setClipRect(QRectF(10, 10, 200, 20));
        ask(painter);
    } else if (device == "clipped to nothing") {
        QPainter painter(&image);
        painter.setClipRect(QRectF(300, 0, 10, 10));
        ask(painter);
    } else if (device == "turned") {
        QPainter painter(&image);
        painter.rotate(30);
        ask(painter);
    } else if (device == "widget on screen") {
        PaintedWidget widget(ask);
        widget.resize(120, 80);
        widget.show();
        if (!QTest::qWaitFor([&] { return area.has_value(); })) return std::nullopt; // unpainted
    } else if (device == "widget rendered at 2") {
        // The widget's own screen is at 1; the image it is drawn into at 2.
        PaintedWidget widget(ask);
        widget.resize(120, 80);
        QImage into(240, 160, QImage::Format_ARGB32_Premultiplied);
        into.setDevicePixelRatio(2);
        widget.render(&into);
    }
    return area;
}

// A shadow of a rectangle with corners `radius` round, its sides straight between them.
GaussianBlur::SoftShape roundedShadow(QSizeF size, double radius, double sigma) {
    GaussianBlur::SoftShape shape;
    shape.size = size;
    shape.path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    shape.color = QColor(0, 0, 0, 153);
    shape.sigma = sigma;
    shape.bends = QMarginsF(radius, radius, radius, radius);
    return shape;
}

// The smallest rectangle holding every pixel of `image` that is not fully transparent.
QRect paintedPixels(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x])) r |= QRect(x, y, 1, 1);
    }
    return r;
}

} // namespace

class TestReach : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What is measured without painting holds every pixel a real paint touches, and not much
    // more: a repaint of it costs what the drawing covers.
    void paintedBoundsHoldWhatIsPainted_data() {
        QTest::addColumn<QTransform>("xf");
        QTest::addColumn<Paint>("draw");
        QTest::addColumn<int>("slack");
        const auto pen = [](double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
            return QPen(QColor(200, 0, 0), width, Qt::SolidLine, cap, join);
        };
        QTest::newRow("a rectangle with a wide mitred pen, scaled")
            << QTransform::fromTranslate(40, 30).scale(1.5, 1.5) << Paint([pen](QPainter& p) {
                   p.setPen(pen(20, Qt::FlatCap, Qt::MiterJoin));
                   p.drawRect(QRectF(20, 20, 120, 80));
               })
            << 24;
        QTest::newRow("a square-capped polyline, turned")
            << QTransform::fromTranslate(200, 40).rotate(30)
            << Paint([pen](QPainter& p) {
                   p.setPen(pen(12, Qt::SquareCap, Qt::BevelJoin));
                   QPainterPath path(QPointF(0, 0));
                   path.lineTo(120, 20);
                   path.lineTo(60, 140);
                   p.drawPath(path);
               })
            // The box of a turned box holds corners the line never reaches.
            << 60;
        QTest::newRow("an ellipse filled without a pen, at 2")
            << QTransform::fromScale(2, 2) << Paint([](QPainter& p) {
                   p.setPen(Qt::NoPen);
                   p.setBrush(Qt::blue);
                   p.drawEllipse(QRectF(30, 20, 90, 60));
               })
            << 3;
        QTest::newRow("italic text at 1.3")
            << QTransform::fromScale(1.3, 1.3) << Paint([](QPainter& p) {
                   QFont font;
                   font.setPixelSize(30);
                   font.setItalic(true);
                   p.setFont(font);
                   p.setPen(Qt::black);
                   p.drawText(QPointF(20, 80), QStringLiteral("Wjg fly AV"));
               })
            << 40;
        QTest::newRow("an image into a target")
            << QTransform::fromTranslate(13.5, 7.25) << Paint([](QPainter& p) {
                   QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
                   image.fill(Qt::red);
                   p.drawImage(QRectF(100, 60, 125, 100), image);
               })
            << 3;
        QTest::newRow("a cosmetic pen, scaled by 4")
            << QTransform::fromScale(4, 4) << Paint([](QPainter& p) {
                   QPen cosmetic(Qt::darkGreen, 5);
                   cosmetic.setCosmetic(true);
                   p.setPen(cosmetic);
                   p.drawLine(QPointF(10, 10), QPointF(70, 10));
               })
            << 4;
        QTest::newRow("a filled rectangle and points") << QTransform() << Paint([](QPainter& p) {
            p.fillRect(QRectF(10, 10, 30, 20), Qt::magenta);
            p.setPen(QPen(Qt::black, 9, Qt::SolidLine, Qt::SquareCap));
            const QPointF points[] = {{300, 200}, {350, 250}};
            p.drawPoints(points, 2);
        }) << 6;
        QTest::newRow("nothing") << QTransform() << Paint([](QPainter&) {}) << 0;
    }

    void paintedBoundsHoldWhatIsPainted() {
        QFETCH(QTransform, xf);
        QFETCH(Paint, draw);
        QFETCH(int, slack);
        // Measured in the painter's points on a device of one, 1.3 or 2 pixels to a point.
        for (const double ratio : {1.0, 1.3, 2.0}) {
            QImage image((QSizeF(480, 360) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.setTransform(xf);
                draw(p);
            }
            const QRect pixels = paintedPixels(image);
            const QRectF painted(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
            const QRect measured = paintedBounds(image, xf, draw);
            const QString seen =
                QStringLiteral("at %1: painted (%2,%3 %4x%5), measured (%6,%7 %8x%9)")
                    .arg(ratio)
                    .arg(painted.x())
                    .arg(painted.y())
                    .arg(painted.width())
                    .arg(painted.height())
                    .arg(measured.x())
                    .arg(measured.y())
                    .arg(measured.width())
                    .arg(measured.height());
            if (pixels.isEmpty()) {
                QVERIFY2(measured.isEmpty(), qPrintable(seen));
                continue;
            }
            QVERIFY2(QRectF(measured).contains(painted), qPrintable(seen));
            QVERIFY2(painted.adjusted(-slack, -slack, slack, slack).contains(QRectF(measured)),
                     qPrintable(seen));
        }
    }

    void reachIsThePixelsInThePaintersCoordinates_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QRectF>("area");
        QTest::newRow("image") << "image" << true << QRectF(0, 0, 200, 100);
        // Its width counts pixels, two to a point.
        QTest::newRow("image at a ratio of 2") << "image at 2" << true << QRectF(0, 0, 100, 50);
        QTest::newRow("pixmap at a ratio of 2") << "pixmap at 2" << true << QRectF(0, 0, 100, 50);
        QTest::newRow("band of a picture at 1.5")
            << "band at 1.5" << true << QRectF(0, 60, 200, 60);
        QTest::newRow("clipped, at a ratio of 2")
            << "clipped, at 2" << true << QRectF(10, 10, 90, 20);
        QTest::newRow("clipped to nothing") << "clipped to nothing" << true << QRectF();
        QTest::newRow("turned") << "turned" << false << QRectF();
        QTest::newRow("widget on screen") << "widget on screen" << true << QRectF(0, 0, 120, 80);
        // Its width counts points, at the ratio of its screen, not the image's.
        QTest::newRow("widget rendered into an image at 2")
            << "widget rendered at 2" << true << QRectF(0, 0, 120, 80);
        // Only the part asked for, in the painter's points.
        QTest::newRow("image, part asked") << "image, part asked" << true << QRectF(30, 20, 40, 30);
        QTest::newRow("image at a ratio of 2, part asked")
            << "image at 2, part asked" << true << QRectF(15, 10, 20, 15);
        QTest::newRow("clipped, part asked")
            << "clipped, part asked" << true << QRectF(50, 20, 20, 30);
        QTest::newRow("part asked beside the image")
            << "part asked beside the image" << true << QRectF();
        QTest::newRow("widget update") << "widget update" << true << QRectF(10, 20, 40, 30);
        QTest::newRow("widget rendered with a region at 2")
            << "widget rendered with a region at 2" << true << QRectF(10, 20, 40, 30);
    }

    void reachIsThePixelsInThePaintersCoordinates() {
        QFETCH(QString, device);
        QFETCH(bool, known);
        QFETCH(QRectF, area);
        const std::optional<QRectF> reach = reachOn(device);
        QCOMPARE(reach.has_value(), known);
        if (!known) return;
        if (area.isEmpty()) {
            QVERIFY2(
                reach->isEmpty(),
                qPrintable(QStringLiteral("%1 x %2").arg(reach->width()).arg(reach->height())));
            return;
        }
        QCOMPARE(*reach, area);
    }

    // A painter that draws only what reaches the area (a shadow here) leaves nothing out of a
    // widget drawn into an image at a ratio its screen does not have.
    void softShapeOnAWidgetRenderedAtTwoIsWhole() {
        const GaussianBlur::SoftShape shape = roundedShadow(QSizeF(80, 50), 8, 4);
        const QPointF at(20, 15);

        QImage straight(240, 160, QImage::Format_ARGB32_Premultiplied);
        straight.setDevicePixelRatio(2);
        straight.fill(Qt::transparent);
        {
            QPainter painter(&straight);
            GaussianBlur::paintSoftShape(painter, at, shape);
        }
        PaintedWidget widget(
            [&](QPainter& painter) { GaussianBlur::paintSoftShape(painter, at, shape); });
        widget.resize(120, 80);
        QImage rendered(240, 160, QImage::Format_ARGB32_Premultiplied);
        rendered.setDevicePixelRatio(2);
        rendered.fill(Qt::transparent);
        widget.render(&rendered, {}, {}, QWidget::DrawChildren); // no background

        QVERIFY(straight.pixel(200, 120) != 0); // the shape's lower right reaches the last quarter
        QCOMPARE(rendered, straight);
    }

    // A repaint of a small part of a large shadow resamples and draws no more than that part,
    // and the pixels it paints are those a paint of the whole gives.
    void softShapeDrawnForAPartStaysInIt_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("part"); // device pixels
        // Across the shadow's bottom edge, on a straight stretch; and across its corner.
        QTest::newRow("side at 1") << 1.0 << QRect(300, 315, 40, 30);
        QTest::newRow("corner at 1") << 1.0 << QRect(20, 15, 40, 30);
        QTest::newRow("side at 1.3") << 1.3 << QRect(300, 414, 40, 30);
        QTest::newRow("corner at 2") << 2.0 << QRect(60, 45, 40, 30);
    }

    void softShapeDrawnForAPartStaysInIt() {
        QFETCH(double, ratio);
        QFETCH(QRect, part);
        const GaussianBlur::SoftShape shape = roundedShadow(QSizeF(500, 300), 12, 6);
        const QPointF at(40, 30);
        const QSize pixels(int(600 * ratio), int(400 * ratio));
        const QColor untouched(10, 200, 30);
        const auto paint = [&](const std::optional<QRect>& asked) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(untouched);
            if (asked) image.paintEngine()->setSystemClip(QRegion(*asked));
            QPainter painter(&image);
            GaussianBlur::paintSoftShape(painter, at, shape);
            painter.end();
            image.paintEngine()->setSystemClip(QRegion());
            return image;
        };
        const QImage whole = paint(std::nullopt);
        const QImage repainted = paint(part);
        QVERIFY(whole.pixel(part.center()) != untouched.rgba()); // the part shows the shadow
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb expected = part.contains(x, y) ? whole.pixel(x, y) : untouched.rgba();
                if (repainted.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }

        ProbeImage probe(pixels.width(), pixels.height(), ratio);
        probe.paintEngine()->setSystemClip(QRegion(part));
        {
            QPainter painter(&probe);
            GaussianBlur::paintSoftShape(painter, at, shape);
        }
        QVERIFY(!probe.drawn().isEmpty());
        for (const ProbeImage::Drawn& drawn : probe.drawn()) {
            QVERIFY2(part.contains(drawn.device),
                     qPrintable(QStringLiteral("drawn at %1,%2 %3 x %4")
                                    .arg(drawn.device.x())
                                    .arg(drawn.device.y())
                                    .arg(drawn.device.width())
                                    .arg(drawn.device.height())));
            QVERIFY2(drawn.pixels.width() <= part.width() && drawn.pixels.height() <= part.height(),
                     qPrintable(QStringLiteral("%1 x %2 pixels resampled")
                                    .arg(drawn.pixels.width())
                                    .arg(drawn.pixels.height())));
        }
    }

    // A large shadow painted whole (a canvas repainted whole, or zoomed) resamples its rim
    // only: its middle, where every pixel is the same, costs no bitmap the size of the shape.
    void softShapePaintedWholeResamplesItsRim_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("at 1") << 1.0;
        QTest::newRow("at 1.3") << 1.3;
    }

    void softShapePaintedWholeResamplesItsRim() {
        QFETCH(double, ratio);
        const GaussianBlur::SoftShape shape = roundedShadow(QSizeF(1600, 1000), 12, 6);
        ProbeImage probe(int(1700 * ratio), int(1100 * ratio), ratio);
        {
            QPainter painter(&probe);
            GaussianBlur::paintSoftShape(painter, QPointF(50, 50), shape);
        }
        qint64 resampled = 0;
        QSet<qint64> seen;
        for (const ProbeImage::Drawn& drawn : probe.drawn())
            if (!seen.contains(drawn.image)) {
                seen.insert(drawn.image);
                resampled += qint64(drawn.pixels.width()) * drawn.pixels.height();
            }
        const qint64 shapePixels = qint64(1600 * ratio) * qint64(1000 * ratio);
        QVERIFY2(resampled > 0 && resampled < shapePixels / 4,
                 qPrintable(QStringLiteral("%1 pixels made for a shape of %2")
                                .arg(resampled)
                                .arg(shapePixels)));
    }
};

QTEST_MAIN(TestReach)
#include "tst_platform_reach.moc"
