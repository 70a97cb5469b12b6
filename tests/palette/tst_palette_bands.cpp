// A save or copy draws its canvas in bands of rows, each on a device of its own rows. Whatever
// the content, the frame and the scale, the bands give the pixels of the canvas drawn once on
// one device: no glyph, edge or row moved where a band begins inside it.
#include "../common/OneDrawing.h"
#include "../common/Pixels.h"
#include "../common/Shots.h"
#include "annotation/tools/TextShape.h"
#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "document/BackgroundManager.h"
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
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "platform/Spring.h"

#include <QDateTime>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>
#include <memory>

namespace {

enum class Content {
    identicalLines,
    accentedLines,
    inkBeyondLines,
    cardWithShapes,
    shot,
    shotInLaptop,
    cardInLaptop
};

// Nine marks stacked over a letter and nine under one, of kinds only Noto Sans Mono has: on a
// card in DejaVu Sans Mono, and on a label, they are drawn in it as a fallback face and leave
// their line by more than a line, far beyond any glyph of the line's own face; measured in that
// face, they would seem to leave it by much less.
const QString fallbackAbove =
    QStringLiteral("x\u0363\u0364\u0365\u0366\u0367\u0368\u0369\u036A\u036B");
const QString fallbackBelow =
    QStringLiteral("q\u0359\u0354\u0355\u0356\u0359\u0354\u0355\u0356\u0359");
const QString fallbackFace = QStringLiteral("Noto Sans Mono");

// Text whose ink leaves its line's box, above and below: capitals with an accent or stacked
// accents, marks stacked over and under a letter, a glyph no monospaced face has, from a
// taller fallback face (which lowers its line's baseline too), and marks stacked from a
// fallback face.
QString inkBeyondLine(int i) {
    const QString above = QStringLiteral("A\u0303\u0303\u0303\u0303\u0303\u0303");
    const QString below = QStringLiteral("g\u0330\u0330\u0330\u0330\u0330\u0330");
    switch (i % 4) {
    case 0:
        return QStringLiteral(
                   "    \u1EDE \u1EAA \u1EAC \u1EAE = fig(\u1EB6, \u1EE2)  # \u1EEE\u1EE0 %1")
            .arg(i);
    case 1:
        return QStringLiteral("    %1 = %2(\"%1\")  # %2 %3").arg(above, below).arg(i);
    case 2:
        return QStringLiteral("    \u2230 \u1402 = volume(\u2230, %1)  # \u1402qpg").arg(i);
    default:
        return QStringLiteral("    %1 = %2(%3)  # %2").arg(fallbackAbove, fallbackBelow).arg(i);
    }
}

struct Canvas {
    std::unique_ptr<ImagePaletteContext> ctx;

    explicit Canvas(Content content) {
        Source* source = nullptr;
        QString code;
        switch (content) {
        case Content::identicalLines:
            for (int i = 0; i < 300; ++i)
                code += QStringLiteral("    gjpqy = fig(gjpqy, \"jig\")  # qpg\n");
            break;
        case Content::accentedLines:
            for (int i = 0; i < 400; ++i)
                code += QStringLiteral("    \u00C5gjpqy = fig(gjpqy, \"jig\")  # qpg\n");
            break;
        case Content::inkBeyondLines:
            for (int i = 0; i < 300; ++i)
                code += inkBeyondLine(i) + u'\n';
            break;
        case Content::cardWithShapes:
        case Content::cardInLaptop:
            for (int i = 0; i < 100; ++i)
                code += QStringLiteral("const value%1 = compute(%1, \"%1\"); // Ågjy\n").arg(i);
            break;
        case Content::shot:
        case Content::shotInLaptop:
            break;
        }
        source = code.isEmpty() ? static_cast<Source*>(detailedShot(1000, 3000))
                                : static_cast<Source*>(new CodeSource(code));
        ctx = std::make_unique<ImagePaletteContext>(QStringLiteral("bands test"), source,
                                                    QDateTime::currentDateTime());
        if (content == Content::shotInLaptop || content == Content::cardInLaptop)
            ctx->canvasManager()->setDevice(makeDevice(Devices::MacBookPro2023, ctx->source()));
        if (content != Content::identicalLines && content != Content::accentedLines) {
            // A background with a gradient and room for it, and a shadow. Around a shot, half a
            // point more: its rows begin half a pixel into a row at 1x, where the painter rounds
            // an image's place.
            ctx->canvasManager()->setPadding(code.isEmpty() ? 40.5 : 40);
            BackgroundManager* backgrounds = ctx->canvasManager()->backgroundManager();
            backgrounds->setBackgroundView(backgrounds->background(QStringLiteral("7")));
            ctx->device()->setShadowRadius(12);
            ctx->device()->setAllCornerRadii(18);
        }
    }

    bool highlighted() {
        auto* code = qobject_cast<CodeSource*>(ctx->source());
        if (!code) return true;
        CanvasRenderer::previewShown(ctx->device());
        CodeView* view = CodeView::of(ctx->device());
        if (!view) return true; // a frame that does not show code
        const QFuture<void> task = view->highlighting();
        return QTest::qWaitFor([&] { return task.isFinished(); }, 60000) &&
               !code->attributedText().isEmpty();
    }

    // One of every kind of annotation, each crossing many bands, and labels whose lines fall on
    // every sixty-fourth of a point: where a band begins inside a glyph, somewhere it begins at
    // each place a glyph's row can round. (Off exact halves of 1/64 of a pixel, where a corner
    // computed a hair below the half on one device rounds the other way on the other.)
    void annotate() {
        const CanvasManager* canvas = ctx->canvasManager();
        const double w = canvas->canvasWidth(), h = canvas->canvasHeight();
        UndoManager* undo = ctx->undoManager();
        const auto colour = [](QColor c) {
            return new DrawableColor(c, DrawableColorType::stroke);
        };
        const QRectF tall(w * 0.1 + 0.3, h * 0.08 + 0.6, w * 0.6, h * 0.8);
        auto curve = std::make_shared<DrawableLine>(colour(Qt::red), undo, Direction::left,
                                                    Direction::top, tall);
        curve->setDragPoint(true, QPointF(tall.width() * 0.9, tall.height() * 0.3));
        QList<ShapePtr> shapes{
            curve,
            std::make_shared<DrawableLine>(colour(Qt::blue), undo, Direction::right, Direction::top,
                                           tall.adjusted(20.2, 0, 0, 0)),
            std::make_shared<DrawableArrow>(colour(Qt::green), undo, Direction::left,
                                            Direction::top, tall.adjusted(0, 10.7, -30, 0)),
            std::make_shared<DrawableRect>(undo, tall.adjusted(3.3, 7.1, -3.3, -7.1),
                                           colour(Qt::magenta)),
            std::make_shared<DrawableCircle>(undo, tall, colour(Qt::cyan)),
            std::make_shared<DrawableBlur>(
                undo, QRectF(w * 0.55 + 0.45, h * 0.2 + 0.15, w * 0.3, h * 0.5), nullptr)};
        QString note;
        for (int i = 0; i < 6; ++i)
            note += QStringLiteral("Ågjy note %1\n").arg(i) + inkBeyondLine(i).trimmed() + u'\n';
        for (int i = 0; i < 64; ++i) {
            const QPointF at(w * 0.05 + (i % 8) * w * 0.11,
                             h * 0.05 + i * h * 0.013 + i / 64.0 + 0.0271);
            shapes << std::make_shared<DrawableText>(undo, QRectF(at, QSizeF(w * 0.1, 0)),
                                                     colour(Qt::darkRed), note);
        }
        for (const ShapePtr& shape : std::as_const(shapes))
            ctx->addShape(shape);
    }
};

} // namespace

class TestBands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        // Run once per common monospaced face: each run must really draw with its face.
        const QString face = qEnvironmentVariable("TESSARIN_TEST_MONOSPACE");
        if (!face.isEmpty()) QCOMPARE(QFontInfo(codeCardFont()).family(), face);
        // The stacked marks come from their face, whatever face the card or label falls back
        // from: without it they would be boxes in the line, and test nothing.
        for (const QFont& font : {codeCardFont(), TextShape::labelFont()}) {
            QTextLayout layout(fallbackAbove + fallbackBelow, font);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            qsizetype marks = 0;
            for (const QGlyphRun& run : line.glyphRuns())
                if (run.rawFont().familyName() == fallbackFace) marks += run.glyphIndexes().size();
            QVERIFY2(marks >= fallbackAbove.size() + fallbackBelow.size() - 2,
                     qPrintable(fallbackFace + QStringLiteral(" draws %1 marks").arg(marks)));
        }
    }

    // Three groups of compositions, each an entry of its own so that each counts against its
    // own limit on a loaded machine.
    void cardBandsGiveOneDrawing_data() {
        rows({{"card of identical lines", Content::identicalLines},
              {"card of accented lines", Content::accentedLines},
              {"card with ink beyond its lines", Content::inkBeyondLines}});
    }
    void cardBandsGiveOneDrawing() { bandsGiveOneDrawing(); }
    void annotatedCardBandsGiveOneDrawing_data() {
        rows({{"card with every shape", Content::cardWithShapes},
              {"card in the laptop", Content::cardInLaptop}});
    }
    void annotatedCardBandsGiveOneDrawing() { bandsGiveOneDrawing(); }
    void shotBandsGiveOneDrawing_data() {
        rows({{"shot with every shape", Content::shot},
              {"shot in the laptop", Content::shotInLaptop}});
    }
    void shotBandsGiveOneDrawing() { bandsGiveOneDrawing(); }

private:
    static void rows(const QList<QPair<const char*, Content>>& contents) {
        QTest::addColumn<int>("content");
        QTest::addColumn<double>("scale");
        for (const auto& [name, content] : contents)
            for (const double scale : {0.61, 1.0, 1.37, 1.5, 1.75, 2.0, 2.5, 3.0})
                QTest::addRow("%s at %g", name, scale) << int(content) << scale;
    }

    void bandsGiveOneDrawing() {
        QFETCH(int, content);
        QFETCH(double, scale);
        Canvas canvas{Content(content)};
        QVERIFY(canvas.highlighted());
        if (Content(content) != Content::identicalLines &&
            Content(content) != Content::accentedLines)
            canvas.annotate();

        const CanvasRenderer::Rendering bands =
            CanvasRenderer::renderImage(canvas.ctx.get(), scale);
        QVERIFY2(!bands.image.isNull(), qPrintable(bands.error));
        const int band = CanvasRenderer::bandRows(bands.image.size());
        QVERIFY(bands.image.height() > 4 * band);
        const QImage whole = oneDrawing(canvas.ctx.get(), bands.image.size());

        // The rasteriser may blend an edge a level or two differently, and where a corner falls
        // a hair from half of 1/64 of a pixel, a few levels on its pixel; nothing more. A glyph,
        // an image or an edge a row apart differs by far more, over many pixels.
        int differ = 0, worst = 0;
        QString first;
        for (int y = 0; y < whole.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(bands.image.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x) {
                if (near(a[x], b[x], 2)) continue;
                for (const int shift : {24, 16, 8, 0})
                    worst = std::max(
                        worst, std::abs(int((a[x] >> shift) & 0xff) - int((b[x] >> shift) & 0xff)));
                if (!differ++)
                    first =
                        QStringLiteral("(%1, %2), row %3 of its band").arg(x).arg(y).arg(y % band);
            }
        }
        QVERIFY2(differ <= 4 && worst <= 4,
                 qPrintable(QStringLiteral("%1 pixels differ by up to %2 levels, first at %3")
                                .arg(differ)
                                .arg(worst)
                                .arg(first)));
    }
};

QTEST_MAIN(TestBands)
#include "tst_palette_bands.moc"
