#include "platform/GaussianBlur.h"
#include "platform/PainterReach.h"

#include <QPainter>
#include <QPixmap>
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

// What the painter of each kind of device reaches, asked at the start of its painting.
std::optional<QRectF> reachOn(const QString& device) {
    std::optional<QRectF> area;
    const auto ask = [&](QPainter& painter) { area = reachableArea(painter); };
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    if (device == "image") {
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

} // namespace

class TestReach : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        GaussianBlur::SoftShape shape;
        shape.size = QSizeF(80, 50);
        shape.path.addRoundedRect(QRectF(QPointF(0, 0), shape.size), 8, 8);
        shape.color = QColor(0, 0, 0, 153);
        shape.sigma = 4;
        shape.bends = QMarginsF(8, 8, 8, 8);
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
};

QTEST_MAIN(TestReach)
#include "tst_platform_reach.moc"
