// The code card as the canvas draws it: size, colours, corners, shadow, blur areas, and the
// first highlighting that showing it starts.
#include "../common/Pixels.h"
#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "palette/CanvasExport.h"
#include "palette/CanvasRenderer.h"
#include "platform/DrawingInputs.h"
#include "platform/GaussianBlur.h"
#include "platform/Spring.h"
#include "shared/ColorHex.h"

#include <QDateTime>
#include <QPainter>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

struct CodePalette {
    std::unique_ptr<ImagePaletteContext> ctx;
    CodeSource* source = nullptr;

    explicit CodePalette(const QString& text) {
        source = new CodeSource(text);
        ctx = std::make_unique<ImagePaletteContext>(QStringLiteral("canvas test"), source,
                                                    QDateTime::currentDateTime());
        // No expansion: the canvas has no background, so whatever is not card is transparent.
        ctx->canvasManager()->setPadding(0);
        Device* device = ctx->device();
        device->setInset(20);
        device->setShadowRadius(0);
        device->setAllCornerRadii(0);
    }
    QImage render() const { return CanvasRenderer::renderImage(ctx.get(), 1).image; }
    // The card's rectangle on the canvas, from the text's own size.
    QRectF card() const {
        const QSizeF text = codeTextSize(source->attributedText());
        const double inset = ctx->device()->inset();
        const QSizeF size(text.width() + 2 * inset, text.height() + 2 * inset);
        const QPointF centre(ctx->canvasManager()->canvasWidth() / 2,
                             ctx->canvasManager()->canvasHeight() / 2);
        return {centre - QPointF(size.width() / 2, size.height() / 2), size};
    }
    // The palette's view announces the card when it shows it, whatever the card's size or
    // the view's zoom; that starts the first highlighting.
    void show() const { CanvasRenderer::previewShown(ctx->device()); }
    bool highlighted() {
        show();
        const QFuture<void> task = CodeView::of(ctx->device())->highlighting();
        return QTest::qWaitFor([&] { return task.isFinished(); }, 60000) &&
               !source->attributedText().isEmpty();
    }
};

QRgb at(const QImage& image, QPointF p) {
    return image.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
}

} // namespace

class TestCodeCardView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        // The suite runs these tests once per common monospaced face; each run must really
        // draw with the face it is named for, or a missing font would go unnoticed.
        const QString face = qEnvironmentVariable("TESSARIN_TEST_MONOSPACE");
        if (!face.isEmpty()) QCOMPARE(QFontInfo(codeCardFont()).family(), face);
    }

    void showingTheCardHighlightsItWithItsLeadingWhitespace() {
        CodePalette p(QStringLiteral("\n\n  x = 1"));
        QVERIFY(p.source->attributedText().isEmpty());
        QVERIFY(p.highlighted());
        QVERIFY(p.source->attributedText().text.startsWith(QStringLiteral("\n\n  x")));
        // The card is the text's size plus the inset, in the theme's background colour.
        const QImage image = p.render();
        const QRectF card = p.card();
        QVERIFY(card.width() > 40 && card.height() > 40);
        const QColor background = colorFromHex(p.source->colors().background);
        QCOMPARE(QColor(at(image, card.topLeft() + QPointF(2, 2))), background);
        QCOMPARE(QColor(at(image, card.bottomRight() - QPointF(2, 2))), background);
        QCOMPARE(qAlpha(at(image, card.topLeft() - QPointF(2, 2))), 0);
        QCOMPARE(qAlpha(at(image, card.bottomRight() + QPointF(2, 2))), 0);
    }

    // The canvas is sized from the source; the card from its laid-out text. Every line must
    // fit the canvas, whatever its characters take on the card.
    void cardHoldsEveryLine_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("tab indented") << QStringLiteral("if (a) {\n\t\t\treturn b;\n}");
        QTest::newRow("tabs inside") << QStringLiteral("x\t\t\t\t\t\t= 1;\ny\t= 2;");
        QTest::newRow("wide characters")
            << QStringLiteral("s = \"\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57\"");
    }
    void cardHoldsEveryLine() {
        QFETCH(QString, text);
        CodePalette p(text);
        QVERIFY(p.highlighted());
        const QSizeF laidOut = codeTextSize(p.source->attributedText());
        QVERIFY2(p.source->width() >= laidOut.width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(p.source->width()).arg(laidOut.width())));
        QVERIFY(p.source->height() >= laidOut.height());
        const QImage image = p.render();
        const QRectF card = p.card();
        QVERIFY(QRectF(image.rect()).contains(card));
        const QColor background = colorFromHex(p.source->colors().background);
        QCOMPARE(QColor(at(image, card.topLeft() + QPointF(2, 2))), background);
        QCOMPARE(QColor(at(image, card.topRight() + QPointF(-2, 2))), background);
    }

    // A card longer than the view keeps laid out: every line, however its tabs and wide
    // characters fall, fits the card's measured width, and the export draws the last line
    // (here the widest) to its end.
    void longCardHoldsAndDrawsEveryLine() {
        QString text;
        for (int i = 0; i < 2000; ++i) {
            text += QString(i % 7, u' ') + QStringLiteral("x%1").arg(i) + QString(i % 5, u'\t') +
                    QStringLiteral("= f(\"%1\");\n").arg(QString(i % 11, QChar(0x6f22)));
        }
        text += QStringLiteral("\t\tlast(") + QString(60, u'w') + QStringLiteral(");");
        CodePalette p(text);
        QVERIFY(p.highlighted());
        const AttributedString highlighted = p.source->attributedText();
        const QSizeF measured = codeTextSize(highlighted);
        QVERIFY(p.source->width() >= measured.width());

        // Each line as a layout of its own, with its runs, in the card's font and tab stops.
        const QFont font = codeCardFont();
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(u' '));
        const QStringList lines = text.split(u'\n');
        double widestBeforeLast = 0;
        qsizetype start = 0;
        for (const QString& line : lines) {
            QTextLayout layout(line, font);
            layout.setTextOption(option);
            layout.setFormats(highlighted.formats(start, start + line.size()));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const double width = layout.lineAt(0).naturalTextWidth();
            QVERIFY2(width <= measured.width(),
                     qPrintable(
                         QStringLiteral("%1 > %2: %3").arg(width).arg(measured.width()).arg(line)));
            if (&line != &lines.back()) widestBeforeLast = std::max(widestBeforeLast, width);
            start += line.size() + 1;
        }

        // Half scale keeps the lines readable and the picture within a bitmap's bounds.
        const QImage image = CanvasRenderer::renderImage(p.ctx.get(), 0.5).image;
        QVERIFY(!image.isNull());
        const QRectF card = p.card();
        const double inset = p.ctx->device()->inset();
        const double step = measured.height() / double(lines.size());
        const QColor background = colorFromHex(p.source->colors().background);
        // Ink on the last line where no other line reaches, up to its last character.
        auto inkIn = [&](double from, double to) {
            int ink = 0;
            for (double y = card.bottom() - inset - step; y < card.bottom() - inset; y += 1)
                for (double x = card.left() + inset + from; x < card.left() + inset + to; x += 1)
                    ink += QColor(at(image, QPointF(x, y) * 0.5)) != background;
            return ink;
        };
        QVERIFY(inkIn(widestBeforeLast + 5, measured.width() - 30) > 0);
        QVERIFY(inkIn(measured.width() - 12, measured.width()) > 0); // the closing ");"
    }

    void beforeColoursArriveTheCardShowsItsPlainText() {
        CodePalette p(QStringLiteral("int x;"));
        QVERIFY(p.source->attributedText().isEmpty());
        p.show();
        const QImage image = p.render();
        // The very first frame already holds the code, sized to it, in the theme's text colour.
        QCOMPARE(p.source->attributedText(),
                 SyntaxHighlighter::plainText(p.source->text(), p.source->colors()));
        const QPointF centre(image.width() / 2.0, image.height() / 2.0);
        const QColor background = colorFromHex(p.source->colors().background);
        QCOMPARE(QColor(at(image, centre + QPointF(-30, -14))), background);
        QCOMPARE(qAlpha(at(image, centre + QPointF(-22, 0))), 255);
    }

    void darkSchemeChangesTheBackgroundBeforeTheNewText() {
        CodePalette p(QStringLiteral("let a = 1"));
        QVERIFY(p.highlighted());
        const AttributedString lightText = p.source->attributedText();
        p.source->setScheme(CodeViewScheme::dark);
        p.source->setTheme(p.source->theme());
        QCOMPARE(p.source->attributedText(), lightText); // the new text is still on its way
        const QImage image = p.render();
        const QColor dark =
            colorFromHex(p.source->highlighter()->darkColors(p.source->theme()).background);
        QVERIFY(dark !=
                colorFromHex(p.source->highlighter()->lightColors(p.source->theme()).background));
        QCOMPARE(QColor(at(image, p.card().topLeft() + QPointF(2, 2))), dark);
    }

    void shadow_data() {
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("casts");
        QTest::newRow("none at radius 0") << 0.0 << false;
        QTest::newRow("radius 5") << 5.0 << true;
    }
    void shadow() {
        QFETCH(double, radius);
        QFETCH(bool, casts);
        CodePalette p(QStringLiteral("a\nb\nc"));
        QVERIFY(p.highlighted());
        p.ctx->device()->setShadowRadius(radius);
        const QImage image = p.render();
        const QRectF card = p.card();
        const QPointF below(card.center().x(), card.bottom() + 8);
        const QPointF above(card.center().x(), card.top() - 8);
        if (!casts) {
            QCOMPARE(qAlpha(at(image, below)), 0);
            QCOMPARE(qAlpha(at(image, above)), 0);
            return;
        }
        // Black, moved 10 points down: heavier below the card than above it.
        const QRgb under = at(image, below);
        QVERIFY2(qAlpha(under) > 60, qPrintable(QString::number(qAlpha(under))));
        QCOMPARE(qRed(under), 0);
        QVERIFY(qAlpha(at(image, above)) < qAlpha(under) / 4);
    }

    void cornersFollowTheFrame() {
        CodePalette p(QStringLiteral("fn main() {}\n// two lines"));
        QVERIFY(p.highlighted());
        Device* device = p.ctx->device();
        device->setTopLeadingRadius(0);
        device->setTopTrailingRadius(0);
        device->setBtmLeadingRadius(20);
        device->setBtmTrailingRadius(20);
        const QImage image = p.render();
        const QRectF card = p.card();
        QCOMPARE(qAlpha(at(image, card.topLeft() + QPointF(1.5, 1.5))), 255);
        QCOMPARE(qAlpha(at(image, card.topRight() + QPointF(-2.5, 1.5))), 255);
        QCOMPARE(qAlpha(at(image, card.bottomLeft() + QPointF(1, -1.5))), 0);
        QCOMPARE(qAlpha(at(image, card.bottomRight() + QPointF(-1.5, -1.5))), 0);
    }

    void blurAreas_data() {
        QTest::addColumn<bool>("beingDrawn");
        QTest::newRow("in the shape set") << false;
        QTest::newRow("being dragged out") << true;
    }
    void blurAreas() {
        QFETCH(bool, beingDrawn);
        CodePalette p(QStringLiteral("const answer = 42;\nconsole.log(answer);"));
        QVERIFY(p.highlighted());
        const QImage sharp = p.render();
        // The left half of the text lines; the canvas rect is the annotation's own.
        const QRectF card = p.card();
        const QRectF area(card.left() + 20, card.top() + 20, (card.width() - 40) / 2,
                          card.height() - 40);
        auto blur = std::make_shared<DrawableBlur>(p.ctx->undoManager(), area, nullptr);
        ShapeManager* shapes = p.ctx->shapeManager();
        if (beingDrawn)
            shapes->setDrawingShape(blur);
        else
            shapes->setShapeSet({{blur->id(), blur}});
        const QImage blurred = p.render();
        int changedInside = 0;
        for (int y = int(area.top()) + 1; y < int(area.bottom()) - 1; ++y)
            for (int x = int(area.left()) + 1; x < int(area.right()) - 1; ++x)
                changedInside += sharp.pixel(x, y) != blurred.pixel(x, y);
        QVERIFY2(changedInside > 20, qPrintable(QString::number(changedInside)));
        // Outside the area the card stays sharp.
        for (int y = int(card.top()); y < int(card.bottom()); ++y)
            for (int x = int(area.right()) + 2; x < int(card.right()); ++x)
                QCOMPARE(blurred.pixel(x, y), sharp.pixel(x, y));
    }

    // A save draws the card in strips between events. Whatever the strips and the scale, with
    // blur areas inside the card, over its side and across many strips, and a long annotation
    // of each kind, the pixels are those of one drawing, and every pixel the card covers
    // opaquely stays opaque: an area's patch and the sharp card beside it never share a pixel,
    // which would leave it partly see-through.
    void stripsGiveThePixelsOfOneDrawing_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("strips"); // heights in rows, repeated to the end
        QTest::addColumn<double>("radius");     // of every corner
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("shadow");
        QTest::newRow("1x, a row at a time") << 1.0 << QList<int>{1} << 0.0 << 20.0 << 0.0;
        QTest::newRow("0.61x, uneven") << 0.61 << QList<int>{5, 50, 1} << 12.0 << 20.0 << 5.0;
        QTest::newRow("1x, round, shadow")
            << 1.0 << QList<int>{7, 64, 3, 129} << 25.0 << 30.0 << 12.0;
        QTest::newRow("1.37x, uneven") << 1.37 << QList<int>{3, 17} << 12.0 << 20.0 << 5.0;
        QTest::newRow("1.37x, no inset") << 1.37 << QList<int>{300, 1} << 40.0 << 0.0 << 0.0;
        QTest::newRow("2x, round, shadow")
            << 2.0 << QList<int>{7, 64, 3, 129} << 25.0 << 20.0 << 5.0;
    }
    void stripsGiveThePixelsOfOneDrawing() {
        QFETCH(double, scale);
        QFETCH(QList<int>, strips);
        QFETCH(double, radius);
        QFETCH(double, inset);
        QFETCH(double, shadow);
        QString code;
        for (int i = 0; i < 100; ++i)
            code += QStringLiteral("const value%1 = compute(%1, \"%1\");\n").arg(i);
        CodePalette p(code);
        QVERIFY(p.highlighted());
        p.ctx->canvasManager()->setPadding(30);
        Device* device = p.ctx->device();
        device->setInset(inset);
        device->setAllCornerRadii(radius);
        device->setShadowRadius(shadow);
        const QImage bare = CanvasRenderer::renderImage(p.ctx.get(), scale).image;
        QCOMPARE(qAlpha(bare.pixel(0, 0)), 0); // no background: the card's edge is its own

        // One across most of the card's height, one over its side, one smaller than the
        // weakest blur, all on fractions of a point.
        const QRectF card = p.card();
        for (const QRectF& area : {QRectF(card.left() + 41.3, card.top() + 33.7, card.width() * 0.4,
                                          card.height() * 0.7),
                                   QRectF(card.right() - 30.6, card.center().y() - 70.2, 55, 90),
                                   QRectF(card.center().x() + 20.45, card.top() + 15.15, 6, 5)})
            p.ctx->addShape(std::make_shared<DrawableBlur>(p.ctx->undoManager(), area, nullptr));
        const QRectF tall(card.left() + 10.3, card.top() + 50.6, card.width() * 0.7,
                          card.height() - 100.2);
        UndoManager* undo = p.ctx->undoManager();
        const auto red = [] { return new DrawableColor(Qt::red, DrawableColorType::stroke); };
        auto curve =
            std::make_shared<DrawableLine>(red(), undo, Direction::left, Direction::top, tall);
        curve->setDragPoint(true, QPointF(tall.width() * 0.9, tall.height() * 0.3));
        QString note;
        for (int i = 0; i < 40; ++i)
            note += QStringLiteral("note %1\n").arg(i);
        for (const ShapePtr& shape : QList<ShapePtr>{
                 curve,
                 std::make_shared<DrawableArrow>(red(), undo, Direction::right, Direction::top,
                                                 tall),
                 std::make_shared<DrawableRect>(undo, tall.adjusted(3.3, 7.1, -3.3, -7.1), red()),
                 std::make_shared<DrawableCircle>(undo, tall, red()),
                 std::make_shared<DrawableText>(undo, QRectF(tall.center().x(), tall.top(), 90, 0),
                                                red(), note)})
            p.ctx->addShape(shape);
        const CanvasRenderer::Rendering whole = CanvasRenderer::renderImage(p.ctx.get(), scale);
        QVERIFY(whole.image.height() > 3 * CanvasRenderer::bandRows(whole.image.size()));
        CanvasRenderer::Rendering pieces = CanvasRenderer::blankImage(p.ctx.get(), scale);
        pieces.image.fill(Qt::red); // whatever was there: a strip clears its rows first
        DrawingInputs inputs;       // as an export keeps them from strip to strip
        int row = 0;
        for (int i = 0; row < pieces.image.height(); ++i) {
            const int height = strips[i % strips.size()];
            QCOMPARE(
                CanvasRenderer::renderRows(pieces.image, p.ctx.get(), row, row + height, &inputs),
                QString());
            row += height;
        }
        QVERIFY(pieces.image == whole.image);
        // And the bands draw what one device draws (the screen's way): no painter leaves out of
        // a band what reaches it from beyond, and no glyph or edge lands a row apart. To a level
        // or two, and a few levels on a pixel or so where a corner falls a hair from half of
        // 1/64 of a pixel.
        QImage direct(whole.image.size(), QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        QPainter painter(&direct);
        painter.scale(direct.width() / p.ctx->canvasManager()->canvasWidth(),
                      direct.height() / p.ctx->canvasManager()->canvasHeight());
        CanvasRenderer::render(painter, p.ctx.get());
        painter.end();
        int differ = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                QVERIFY2(near(direct.pixel(x, y), whole.image.pixel(x, y), 4),
                         qPrintable(QStringLiteral("(%1, %2) differs").arg(x).arg(y)));
                differ += !near(direct.pixel(x, y), whole.image.pixel(x, y), 2);
            }
        QVERIFY2(differ <= 4, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));

        int opaque = 0, translucent = 0;
        QString first;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x) {
                if (qAlpha(bare.pixel(x, y)) != 255) continue;
                ++opaque;
                const int alpha = qAlpha(whole.image.pixel(x, y));
                if (alpha != 255 && !translucent++)
                    first = QStringLiteral("(%1, %2) alpha %3").arg(x).arg(y).arg(alpha);
            }
        QVERIFY(opaque > card.width() * card.height() * scale * scale * 0.9);
        QVERIFY2(
            translucent == 0,
            qPrintable(
                QStringLiteral("%1 translucent pixels, first %2").arg(translucent).arg(first)));
    }

    // A save has what its strips need of the whole card (the card's bitmap, its redaction)
    // made aside before its first strip: its picture is still the card drawn once, and once it
    // is delivered nothing of it stays in the blur's process-wide cache, where no paint would
    // ever ask for it again.
    void exportWithAnAreaIsTheCardDrawnOnceAndLeavesNothingBehind() {
        QString code;
        for (int i = 0; i < 300; ++i)
            code += QStringLiteral("const value%1 = compute(%1, \"%1\");\n").arg(i);
        CodePalette p(code);
        QVERIFY(p.highlighted());
        const QRectF card = p.card();
        p.ctx->addShape(std::make_shared<DrawableBlur>(
            p.ctx->undoManager(),
            QRectF(card.left() + 40.3, card.top() + 30.6, card.width() * 0.5, card.height() * 0.6),
            nullptr));
        GaussianBlur::clearCache();
        std::optional<CanvasRenderer::Rendering> delivered;
        new CanvasExport(
            p.ctx.get(), ImageCodecs::Format::png,
            [&](CanvasRenderer::Rendering r) { delivered = std::move(r); }, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return delivered.has_value(); }, 60000));
        QCOMPARE(GaussianBlur::redactionsKept(), 0);
        const QImage once = CanvasRenderer::renderExport(p.ctx.get()).image;
        QVERIFY(!once.isNull());
        QVERIFY(delivered->image == once);
    }

    void blurAreaFollowsTheContentOrigin() {
        // With expansions of 0 and an inset of 20, canvas point (20, 20) is the content's
        // corner: an area there of the content's size covers the card's middle.
        CodePalette p(QStringLiteral("abc\ndef"));
        QVERIFY(p.highlighted());
        const QImage sharp = p.render();
        const Device* device = p.ctx->device();
        const QRectF content(20, 20, device->width(), device->height());
        auto blur = std::make_shared<DrawableBlur>(p.ctx->undoManager(), content, nullptr);
        p.ctx->shapeManager()->setShapeSet({{blur->id(), blur}});
        const QImage blurred = p.render();
        const QRectF card = p.card();
        QVERIFY(content.contains(card.center()));
        QVERIFY(sharp.copy(card.toAlignedRect()) != blurred.copy(card.toAlignedRect()));
    }

    void easingLayoutDrawsTheCardWithItsNumbers() {
        // While the canvas eases to a new inset, the card follows the numbers being drawn.
        CodePalette p(QStringLiteral("a line of code long enough to leave room"));
        QVERIFY(p.highlighted());
        const QRectF card = p.card();
        CanvasRenderer::Geometry geometry = CanvasRenderer::Geometry::of(p.ctx.get());
        geometry.inset = 30;
        QImage image(p.render().size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CanvasRenderer::render(painter, p.ctx.get(), {0.5, false, geometry});
        painter.end();
        // Same centre, 10 points more card on each side.
        const QColor background = colorFromHex(p.source->colors().background);
        QCOMPARE(QColor(at(image, card.topLeft() - QPointF(8, 8))), background);
        QVERIFY(QColor(at(image, card.topLeft() - QPointF(12, 12))) != background);
    }

    void leavingTheFrameDropsItsHighlighting() {
        CodePalette p(QStringLiteral("x"));
        CodeView* view = CodeView::of(p.ctx->device());
        QVERIFY(view);
        QCOMPARE(CodeView::of(p.ctx->device()), view); // once per appearance
        QFuture<void> task = view->highlighting();
        delete view;
        QVERIFY(task.isCanceled());
        QVERIFY(QTest::qWaitFor([&] { return task.isFinished(); }, 60000));
        QCOMPARE(p.source->attributedText(),
                 SyntaxHighlighter::plainText(p.source->text(), p.source->colors()));
    }
};

QTEST_MAIN(TestCodeCardView)
#include "tst_code_card_view.moc"
