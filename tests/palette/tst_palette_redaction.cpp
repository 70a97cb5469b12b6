// What the user hid stays hidden and every annotation stays on what it marked, in the exported
// image and on the screen, through any sequence of canvas changes and their undo and redo.
#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/DrawableBlur.h"
#include "document/DrawableRect.h"
#include "document/ImagePaletteContext.h"
#include "document/Preset.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"

#include <QPainter>
#include <QtTest>
#include <memory>

namespace {

// Rendered at 2 pixels a point, so every edge of the laptop's screen (which lies on half
// points) falls on a pixel boundary.
constexpr double renderScale = 2;

// The pictures the areas hide. Each is drawn from its shot points, one pixel a point.
enum class Fixture {
    // 4 x 4 squares of black and white: fine enough for the weakest blur to even out, coarse
    // enough to stay legible wherever a sharp pixel is left.
    checker,
    // The same squares of opaque white and nothing at all: a shot with transparency.
    transparentChecker,
    // The black and white squares under a red box that fills most of the shot, so that the box
    // is the shot's theme colour; the picture it is checked against has a blue box there.
    boxedChecker,
    // Two lines of 72-point bold lettering, drawn as strokes 12 points wide: wider than the
    // smallest blur spreads.
    largeText,
    // A code card whose first line holds a key.
    code,
};

} // namespace

Q_DECLARE_METATYPE(Fixture)

namespace {

QImage checkerImage(bool transparent, bool inverted) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    const QRgb ink = transparent ? 0xffffffff : 0xff000000;
    const QRgb paper = transparent ? 0x00000000 : 0xffffffff;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, ((x / 4 + y / 4) % 2 == 0) != inverted ? ink : paper);
    return image;
}

// Where the box lies, in shot points: inside the "box" layout's area wherever it moves.
const QRect boxArea(30, 25, 350, 210);

QImage boxedCheckerImage(bool inverted) {
    QImage image = checkerImage(false, inverted);
    QPainter(&image).fillRect(boxArea, inverted ? Qt::blue : Qt::red);
    return image;
}

// Letters like an E, 36 wide in a pitch of 48, strokes 12 wide, lines 72 tall.
constexpr int textTop = 40, textLineHeight = 72, secondLineTop = 160;
QImage largeTextImage() {
    QImage image(600, 260, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int top : {textTop, secondLineTop})
        for (int x = 20; x + 36 <= 580; x += 48) {
            p.fillRect(x, top, 12, textLineHeight, Qt::black);
            p.fillRect(x, top, 36, 12, Qt::black);
            p.fillRect(x, top + 30, 30, 12, Qt::black);
            p.fillRect(x, top + textLineHeight - 12, 36, 12, Qt::black);
        }
    return image;
}

const QString codeText = QStringLiteral("API_KEY = \"sk-live-4711-SECRET-0123456789abcdef\"\n"
                                        "def main():\n"
                                        "    client = connect(API_KEY, retries=3)\n"
                                        "    items = client.fetch(\"/v1/items?limit=100\")\n"
                                        "    return [item.name for item in items]\n");

// The same card with another key: what the area over the first line must not let out.
const QString otherCodeText = QString(codeText).replace(
    QStringLiteral("4711-SECRET-0123456789abcdef"), QStringLiteral("8356-SECRET-fedcba9876543210"));

struct Palette {
    std::unique_ptr<ImagePaletteContext> ctx;
    Fixture fixture = Fixture::checker;
    QList<ShapePtr> blurs;
    ShapePtr mark;
};

Palette makePalette(Fixture fixture, bool otherCode = false) {
    Palette palette;
    palette.fixture = fixture;
    Source* source = nullptr;
    switch (fixture) {
    case Fixture::checker:
        source = new ImageSource(checkerImage(false, false));
        break;
    case Fixture::transparentChecker:
        source = new ImageSource(checkerImage(true, false));
        break;
    case Fixture::boxedChecker:
        source = new ImageSource(boxedCheckerImage(false));
        break;
    case Fixture::largeText:
        source = new ImageSource(largeTextImage());
        break;
    case Fixture::code:
        source = new CodeSource(otherCode ? otherCodeText : codeText);
        break;
    }
    // As every palette opener does.
    if (const std::optional<QImage> image = source->image())
        source->setThemeColor(dominantColor(*image));
    palette.ctx = std::make_unique<ImagePaletteContext>(QStringLiteral("canvas redaction"), source,
                                                        QDateTime::currentDateTime());
    return palette;
}

bool isCode(const Palette& palette) {
    return palette.fixture == Fixture::code;
}

// The palette's shot replaced by another picture, with the theme colour a capture of that
// picture would have: pictures that differ only under the areas are to be drawn the same.
void showPicture(const ImagePaletteContext& ctx, const QImage& picture) {
    auto* shot = qobject_cast<ImageSource*>(ctx.source());
    shot->setImage(picture);
    shot->setThemeColor(dominantColor(picture));
}

// Where the content is drawn on the canvas: the shot, or the code card (centred in the
// content, its text plus the inset on every side).
QRectF contentOnCanvas(const Palette& palette) {
    const ImagePaletteContext& ctx = *palette.ctx;
    if (!isCode(palette)) return ctx.canvasManager()->shotRect();
    const auto* code = qobject_cast<const CodeSource*>(ctx.source());
    const QSizeF text = codeTextSize(code->attributedText());
    const double inset = ctx.device()->inset();
    const QPointF centre = ctx.canvasManager()->shotRect().center();
    const QSizeF size(text.width() + 2 * inset, text.height() + 2 * inset);
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

// A canvas rectangle in points of the shot (the source), wherever and however large the
// frame shows the shot; and back.
QRectF inShot(const ImagePaletteContext& ctx, const QRectF& r) {
    const QRectF shot = ctx.canvasManager()->shotRect();
    const double sx = ctx.source()->width() / shot.width();
    const double sy = ctx.source()->height() / shot.height();
    return {(r.x() - shot.x()) * sx, (r.y() - shot.y()) * sy, r.width() * sx, r.height() * sy};
}
QRectF onCanvas(const ImagePaletteContext& ctx, const QRectF& r) {
    const QRectF shot = ctx.canvasManager()->shotRect();
    const double sx = shot.width() / ctx.source()->width();
    const double sy = shot.height() / ctx.source()->height();
    return {shot.x() + r.x() * sx, shot.y() + r.y() * sy, r.width() * sx, r.height() * sy};
}

QRect toPixels(const QRectF& r) {
    return QRectF(r.topLeft() * renderScale, r.size() * renderScale).toAlignedRect();
}

// The picture in grey as it shows over black: a transparent shot's secrets are in its alpha.
QImage flattened(const QImage& image) {
    // A premultiplied pixel is its colour over black already.
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage flat(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        uchar* out = flat.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = uchar(qGray(in[x]));
    }
    return flat;
}

int grey(const QImage& image, int x, int y) {
    return image.constScanLine(y)[x];
}

// Largest grey difference in the `window` x `window` pixels around p.
int localContrast(const QImage& image, QPoint p, int window) {
    int lo = 255, hi = 0;
    const int half = window / 2;
    for (int y = p.y() - half; y <= p.y() + half; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = p.x() - half; x <= p.x() + half; ++x) {
            lo = std::min<int>(lo, line[x]);
            hi = std::max<int>(hi, line[x]);
        }
    }
    return hi - lo;
}

// The canvas as the palette's own view draws it at `scale`, crop mode included, and with
// `overlays` the selection's marks.
QImage renderView(const ImagePaletteContext& ctx, double scale, bool overlays) {
    const CanvasManager* canvas = ctx.canvasManager();
    QImage image(int(std::lround(canvas->canvasWidth() * scale)),
                 int(std::lround(canvas->canvasHeight() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    CanvasRenderer::Options options;
    options.cropping = canvas->isCropping();
    options.overlays = overlays;
    CanvasRenderer::render(painter, &ctx, options);
    painter.end();
    return image;
}

// A zoom at which the shot's pixels fall between the screen's, so smooth scaling blends
// neighbours: a pixel beside an area is drawn from pixels under it too, unless none is left.
constexpr double viewZoom = 1.37;

void endEvent(ImagePaletteContext& ctx) {
    QCoreApplication::processEvents();
    ctx.undoManager()->closeGroup();
}

void placeShapes(Palette& palette, const QString& layout) {
    ImagePaletteContext& ctx = *palette.ctx;
    QList<QRectF> areas; // in shot points; the code card's in canvas points
    if (layout == QLatin1String("overlapping")) {
        // Two blur areas whose overlap is hidden too.
        areas = {QRectF(40, 40, 120, 80), QRectF(100, 80, 120, 80)};
    } else if (layout == QLatin1String("corners")) {
        // One over each corner of the shot, reaching past it.
        const QSizeF size = QSizeF(ctx.source()->width(), ctx.source()->height());
        for (QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()),
                               QPointF(size.width(), size.height())})
            areas << QRectF(corner - QPointF(40, 40), QSizeF(80, 80));
    } else if (layout == QLatin1String("box")) {
        // Over the whole box with room to spare, so that it still covers the box once moved;
        // clear of the shot's lower left corner, which shows what is outside the areas.
        areas = {QRectF(10, 10, 380, 230)};
    } else if (layout == QLatin1String("first line") && !isCode(palette)) {
        areas = {QRectF(10, textTop - 4, 580, textLineHeight + 8)};
    } else if (layout == QLatin1String("first line")) {
        // The card's first line and the rim above it. The card is centred, so its text
        // starts at the same place at every inset.
        const auto* code = qobject_cast<const CodeSource*>(ctx.source());
        const QSizeF text = codeTextSize(code->attributedText());
        const double line =
            codeTextSize(AttributedString{codeText.section(u'\n', 0, 0), {}}).height();
        const QPointF centre = ctx.canvasManager()->shotRect().center();
        const QPointF textTopLeft = centre - QPointF(text.width() / 2, text.height() / 2);
        areas = {QRectF(textTopLeft - QPointF(10, 10), QSizeF(text.width() + 20, line + 10))};
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown layout ") + layout));
    }
    ShapeSet set;
    for (const QRectF& area : areas) {
        const QRectF r = isCode(palette) ? area : onCanvas(ctx, area);
        palette.blurs << std::make_shared<DrawableBlur>(ctx.undoManager(), r, nullptr);
        set.insert(palette.blurs.last()->id(), palette.blurs.last());
    }
    // A marked spot, clear of the areas.
    palette.mark =
        std::make_shared<DrawableRect>(ctx.undoManager(), onCanvas(ctx, QRectF(260, 180, 60, 50)),
                                       new DrawableColor(Qt::red, DrawableColorType::fill));
    set.insert(palette.mark->id(), palette.mark);
    ctx.shapeManager()->setShapeSet(set);
}

void apply(Palette& palette, const QString& op) {
    ImagePaletteContext& ctx = *palette.ctx;
    CanvasManager* canvas = ctx.canvasManager();
    UndoManager* undo = ctx.undoManager();
    const QSizeF size = canvas->canvasSize();
    if (op == QLatin1String("crop mode")) {
        canvas->setIsCropping(true);
    } else if (op == QLatin1String("laptop")) {
        ctx.chooseDevice(Devices::MacBookPro2023);
    } else if (op == QLatin1String("none")) {
        ctx.chooseDevice(Devices::None);
    } else if (op.startsWith(QLatin1String("inset "))) {
        ctx.setInset(ctx.shapePositions(), op.mid(6).toDouble(), ctx.device()->inset(),
                     size.width(), size.height());
    } else if (op.startsWith(QLatin1String("padding "))) {
        ctx.setPadding(ctx.shapePositions(), op.mid(8).toDouble(), canvas->padding(), size.width(),
                       size.height());
    } else if (op == QLatin1String("ratio 16:9")) {
        ctx.setAspectRatio(AspectRatio::custom(16, 9));
    } else if (op == QLatin1String("ratio 9:16")) {
        ctx.setAspectRatio(AspectRatio::custom(9, 16));
    } else if (op == QLatin1String("frame radii and shadow")) {
        Device* d = ctx.device();
        Device::setAllCornerRadiiWithUndo(d, undo, 40, d->topLeadingRadius());
        Device::setShadowRadiusWithUndo(d, undo, 20, d->shadowRadius());
        ctx.setInsetRadiusWithUndo(30, d->insetRadius());
    } else if (op == QLatin1String("radii 40")) {
        Device* d = ctx.device();
        Device::setAllCornerRadiiWithUndo(d, undo, 40, d->topLeadingRadius());
    } else if (op == QLatin1String("preset")) {
        Preset preset;
        preset.setPadding(30);
        preset.setInset(20);
        preset.setRadius(0);
        preset.setAspectRatio(AspectRatio::custom(1, 1));
        ctx.applyPreset(&preset);
    } else if (op == QLatin1String("move area")) {
        const ShapePtr& area = palette.blurs.first();
        area->setRectUndoable(area->rect().translated(15, 10));
    } else if (op == QLatin1String("nudge")) {
        // The arrow keys, on the marked spot and on an area.
        palette.mark->moveRight();
        palette.blurs.first()->moveDown();
    } else if (op == QLatin1String("delete area")) {
        ctx.removeShape(palette.blurs.first());
    } else if (op == QLatin1String("draw area")) {
        const ShapePtr area =
            std::make_shared<DrawableBlur>(undo, onCanvas(ctx, QRectF(300, 30, 70, 60)), nullptr);
        palette.blurs << area;
        ctx.addShape(area);
    } else if (op == QLatin1String("undo")) {
        undo->undo();
    } else if (op == QLatin1String("redo")) {
        undo->redo();
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + op));
    }
    endEvent(ctx);
}

using Positions = QHash<QString, QRectF>;

Positions positionsOnShot(const ImagePaletteContext& ctx) {
    Positions positions;
    for (const ShapePtr& shape : ctx.shapeManager()->shapeSet())
        positions.insert(shape->id(), inShot(ctx, shape->rect()));
    return positions;
}

QList<QRectF> blurAreasOnCanvas(const ImagePaletteContext& ctx) {
    QList<QRectF> areas;
    for (const auto& blur : collectBlurShapes(ctx.shapeManager()->shapeSet()))
        areas << blur->rect().normalized();
    return areas;
}

// A picture that differs from the fixture's everywhere.
QImage otherPicture(Fixture fixture) {
    if (fixture == Fixture::largeText) {
        QImage image = largeTextImage();
        image.invertPixels();
        return image;
    }
    if (fixture == Fixture::boxedChecker) return boxedCheckerImage(true);
    return checkerImage(fixture == Fixture::transparentChecker, true);
}

// The shot with every pixel an area touches taken from `other`: what lies outside the areas
// is the same.
QImage withOtherUnderAreas(const ImagePaletteContext& ctx, const QImage& shot,
                           const QImage& other) {
    QImage spliced = shot;
    const double pixelsPerPoint = shot.width() / ctx.source()->width();
    for (const QRectF& area : blurAreasOnCanvas(ctx)) {
        const QRectF r = inShot(ctx, area);
        // Off the area's very edge by a hair, so rounding cannot make a touching pixel out
        // of one the area only meets.
        const QRect pixels = QRectF(r.topLeft() * pixelsPerPoint, r.size() * pixelsPerPoint)
                                 .adjusted(0.01, 0.01, -0.01, -0.01)
                                 .toAlignedRect() &
                             shot.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                spliced.setPixel(x, y, other.pixel(x, y));
    }
    return spliced;
}

// Empty when the two pictures are the same to the pixel.
QString difference(const QImage& one, const QImage& other) {
    if (one.size() != other.size() || one.format() != other.format())
        return QStringLiteral("the pictures differ in size or format");
    int count = 0;
    QPoint first;
    for (int y = 0; y < one.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(one.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
        for (int x = 0; x < one.width(); ++x)
            if (a[x] != b[x] && count++ == 0) first = QPoint(x, y);
    }
    if (count == 0) return {};
    return QStringLiteral("%1 pixels differ, the first at %2,%3")
        .arg(count)
        .arg(first.x())
        .arg(first.y());
}

// Every pixel under an area must not depend on what the area covers: rendered over the
// inverted checker, the picture there is the same. `one` is the palette as `render` draws it.
QString checkerLeak(Palette& palette, const QImage& one, const std::function<QImage()>& render) {
    auto* shot = qobject_cast<ImageSource*>(palette.ctx->source());
    const QImage original = shot->bitmap();
    showPicture(*palette.ctx, checkerImage(palette.fixture == Fixture::transparentChecker, true));
    const QImage other = render();
    showPicture(*palette.ctx, original);
    const QRectF content = contentOnCanvas(palette);
    for (const QRectF& area : blurAreasOnCanvas(*palette.ctx)) {
        // The area's own antialiased border is allowed its one pixel.
        const QRect pixels = toPixels(area.intersected(content)).adjusted(1, 1, -1, -1);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const int difference = std::abs(grey(one, x, y) - grey(other, x, y));
                if (difference > 40)
                    return QStringLiteral("shows through at pixel %1,%2 (difference %3)")
                        .arg(x)
                        .arg(y)
                        .arg(difference);
            }
    }
    // Outside the areas the shot shows as it is, so the check above can fail.
    const QRect probe = toPixels(onCanvas(*palette.ctx, QRectF(40, 255, 10, 10)));
    int sharpest = 0;
    for (int y = probe.top(); y <= probe.bottom(); ++y)
        for (int x = probe.left(); x <= probe.right(); ++x)
            sharpest = std::max(sharpest, std::abs(grey(one, x, y) - grey(other, x, y)));
    if (sharpest < 200) return QStringLiteral("the shot outside the areas is not sharp");
    return {};
}

// No window of the text's stroke width under an area holds the contrast of a stroke.
QString contrastLeak(Palette& palette, const QImage& image) {
    const QRectF content = contentOnCanvas(palette);
    // A stroke of the large lettering, in pixels; the code card's glyphs are finer.
    const double strokePoints = isCode(palette) ? 2.5 : 12 * content.width() / 600;
    const int window = std::max(5, int(strokePoints * renderScale) | 1);
    const double radius = isCode(palette) ? palette.ctx->device()->topLeadingRadius() : 0;
    for (const QRectF& area : blurAreasOnCanvas(*palette.ctx)) {
        // Windows stay inside the area and off the card's rounded edge.
        const int margin = window / 2 + 2;
        const int step = std::max(2, window / 3);
        const QRect pixels = toPixels(area.intersected(content))
                                 .adjusted(margin + int(radius * renderScale), margin,
                                           -margin - int(radius * renderScale), -margin);
        for (int y = pixels.top(); y <= pixels.bottom(); y += step)
            for (int x = pixels.left(); x <= pixels.right(); x += step) {
                const int contrast = localContrast(image, QPoint(x, y), window);
                if (contrast > 40)
                    return QStringLiteral("legible at pixel %1,%2 (contrast %3 over %4 pixels)")
                        .arg(x)
                        .arg(y)
                        .arg(contrast)
                        .arg(window);
            }
    }
    // The second line (the card's lower lines) stays sharp, so the check above can fail.
    const QRectF probe = isCode(palette)
                             ? QRectF(content.left(), content.center().y(), content.width(),
                                      content.height() / 2 - 4)
                             : onCanvas(*palette.ctx, QRectF(20, secondLineTop, 100, 30));
    const QRect pixels = toPixels(probe).adjusted(window, window, -window, -window);
    for (int y = pixels.top(); y <= pixels.bottom(); y += 3)
        for (int x = pixels.left(); x <= pixels.right(); x += 3)
            if (localContrast(image, QPoint(x, y), window) > 100) return {};
    return QStringLiteral("the content outside the areas is not sharp");
}

// The rows, each in one group. A group is a test function of its own, so that the time a
// test function may take is spent on one group of rows, not on every row.
enum class Rows { frames, layouts, transparency, largeText, undoMoves, undoOthers, corners, code };

void addRows(Rows wanted) {
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("operations");
    const QString overlapping = QStringLiteral("overlapping");
    const auto row = [&](Rows group, const char* name, Fixture fixture, const QString& layout,
                         const QStringList& operations) {
        if (group == wanted) QTest::newRow(name) << fixture << layout << operations;
    };
    const Fixture checker = Fixture::checker;
    row(Rows::frames, "overlapping blur areas", checker, overlapping, {});
    row(Rows::frames, "crop mode on", checker, overlapping, {"crop mode"});
    row(Rows::frames, "laptop and back, inset 0", checker, overlapping, {"laptop", "none"});
    row(Rows::frames, "laptop and back, inset 15", checker, overlapping,
        {"inset 15", "laptop", "none"});
    row(Rows::frames, "laptop, cropping", checker, overlapping, {"crop mode", "laptop"});
    row(Rows::frames, "laptop with ratio", checker, overlapping, {"ratio 16:9", "laptop"});
    row(Rows::layouts, "inset, padding, ratio", checker, overlapping,
        {"inset 15", "padding 40", "ratio 9:16", "inset 0"});
    row(Rows::layouts, "inset with radii and shadow", checker, overlapping,
        {"inset 15", "frame radii and shadow"});
    row(Rows::layouts, "preset", checker, overlapping, {"preset"});
    row(Rows::layouts, "preset then crop mode", checker, overlapping,
        {"padding 5", "preset", "crop mode"});
    // The card's colour is taken from the shot as shown, wherever the area lies.
    row(Rows::layouts, "inset 10 over a hidden box, move, undo", Fixture::boxedChecker,
        QStringLiteral("box"), {"inset 10", "move area", "undo"});

    // A shot with transparency: its sharp pixels never blend into the blurred ones.
    row(Rows::transparency, "transparent shot", Fixture::transparentChecker, overlapping, {});
    row(Rows::transparency, "transparent shot on the laptop", Fixture::transparentChecker,
        overlapping, {"inset 15", "laptop"});
    row(Rows::transparency, "transparent shot, crop mode", Fixture::transparentChecker, overlapping,
        {"crop mode"});

    // Lettering wider than the smallest blur.
    row(Rows::largeText, "large text", Fixture::largeText, QStringLiteral("first line"), {});
    row(Rows::largeText, "large text on the laptop", Fixture::largeText,
        QStringLiteral("first line"), {"laptop"});
    row(Rows::largeText, "large text, crop mode", Fixture::largeText, QStringLiteral("first line"),
        {"padding 20", "crop mode"});

    // Undo and redo across a change of frame, which is no step of its own.
    row(Rows::undoMoves, "move, laptop, undo", checker, overlapping,
        {"move area", "laptop", "undo"});
    row(Rows::undoMoves, "laptop, move, none, undo", checker, overlapping,
        {"laptop", "move area", "none", "undo"});
    row(Rows::undoMoves, "move, delete, laptop, undo", checker, overlapping,
        {"move area", "delete area", "laptop", "undo"});
    row(Rows::undoMoves, "laptop, delete, none, undo", checker, overlapping,
        {"laptop", "delete area", "none", "undo"});
    row(Rows::undoOthers, "draw, undo, laptop, redo", checker, overlapping,
        {"draw area", "undo", "laptop", "redo"});
    row(Rows::undoOthers, "laptop, draw, undo, none, redo", checker, overlapping,
        {"laptop", "draw area", "undo", "none", "redo"});
    row(Rows::undoOthers, "nudge, laptop, undo", checker, overlapping, {"nudge", "laptop", "undo"});
    row(Rows::undoOthers, "laptop, nudge, none, undo", checker, overlapping,
        {"laptop", "nudge", "none", "undo"});
    row(Rows::undoOthers, "inset, laptop, undo", checker, overlapping,
        {"inset 15", "laptop", "undo"});
    row(Rows::undoOthers, "inset, undo, laptop, redo", checker, overlapping,
        {"inset 15", "undo", "laptop", "redo"});

    // Areas over the corners of the laptop's screen, whatever radii the frame holds.
    const QString corners = QStringLiteral("corners");
    row(Rows::corners, "corners on the laptop, radius 10", checker, corners, {"laptop"});
    row(Rows::corners, "corners on the laptop, radius 40", checker, corners,
        {"laptop", "radii 40"});
    row(Rows::corners, "corners, radius 40, crop mode", checker, corners,
        {"radii 40", "crop mode"});

    // The code card's first line, at the card's edge.
    row(Rows::code, "code card, inset 0", Fixture::code, QStringLiteral("first line"), {"inset 0"});
    row(Rows::code, "code card, inset 5", Fixture::code, QStringLiteral("first line"), {"inset 5"});
}

} // namespace

class TestRedaction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setSpringAnimationsEnabled(false); }

    void acrossFramesAndCropMode_data() { addRows(Rows::frames); }
    void acrossFramesAndCropMode() { keepsRedactionsAndAnnotations(); }
    void acrossInsetPaddingRatioAndPresets_data() { addRows(Rows::layouts); }
    void acrossInsetPaddingRatioAndPresets() { keepsRedactionsAndAnnotations(); }
    void overTransparentShots_data() { addRows(Rows::transparency); }
    void overTransparentShots() { keepsRedactionsAndAnnotations(); }
    void overLargeText_data() { addRows(Rows::largeText); }
    void overLargeText() { keepsRedactionsAndAnnotations(); }
    void undoOfMovesAcrossFrames_data() { addRows(Rows::undoMoves); }
    void undoOfMovesAcrossFrames() { keepsRedactionsAndAnnotations(); }
    void undoOfDrawingNudgingAndInsetAcrossFrames_data() { addRows(Rows::undoOthers); }
    void undoOfDrawingNudgingAndInsetAcrossFrames() { keepsRedactionsAndAnnotations(); }
    void overLaptopCorners_data() { addRows(Rows::corners); }
    void overLaptopCorners() { keepsRedactionsAndAnnotations(); }
    void overCodeCards_data() { addRows(Rows::code); }
    void overCodeCards() { keepsRedactionsAndAnnotations(); }

private:
    // Draws the row's palette after its sequence, after undoing it all and after redoing it all.
    void keepsRedactionsAndAnnotations() {
        QFETCH(Fixture, fixture);
        QFETCH(QString, layout);
        QFETCH(QStringList, operations);
        Palette palette = makePalette(fixture);
        ImagePaletteContext& ctx = *palette.ctx;
        // A card with another key under its area goes through the same steps beside it; a
        // shot gets other pixels under its areas when it is drawn.
        Palette twin;
        if (isCode(palette)) twin = makePalette(fixture, true);
        for (Palette* p : {&palette, &twin}) {
            if (!p->ctx) continue;
            if (isCode(*p)) {
                // Being shown starts the highlighting, as the palette's view does when it
                // appears.
                CanvasRenderer::previewShown(p->ctx->canvasManager()->device());
                const auto* code = qobject_cast<const CodeSource*>(p->ctx->source());
                QVERIFY(QTest::qWaitFor([&] { return !code->attributedText().isEmpty(); }, 60000));
            }
            placeShapes(*p, layout);
            if (QTest::currentTestFailed()) return;
        }

        // Where each shape lies on the shot after each step of the history; a change of frame
        // is no step and moves nothing off the shot.
        QList<Positions> history{positionsOnShot(ctx)};
        qsizetype current = 0;
        for (const QString& op : operations) {
            const int steps = ctx.undoManager()->undoCount();
            apply(palette, op);
            if (twin.ctx) apply(twin, op);
            if (QTest::currentTestFailed()) return;
            if (op == QLatin1String("undo")) {
                --current;
            } else if (op == QLatin1String("redo")) {
                ++current;
            } else if (ctx.undoManager()->undoCount() > steps) {
                history.resize(current + 1);
                history << positionsOnShot(ctx);
                ++current;
            }
        }

        const auto check = [&](const char* when, const Positions& expected) {
            const QString stage = QString::fromLatin1(when);
            const ShapeSet& shapes = ctx.shapeManager()->shapeSet();
            QVERIFY2(QSet<QString>(shapes.keyBegin(), shapes.keyEnd()) ==
                         QSet<QString>(expected.keyBegin(), expected.keyEnd()),
                     when);
            for (const ShapePtr& shape : shapes) {
                const QRectF now = inShot(ctx, shape->rect());
                const QRectF was = expected.value(shape->id());
                const double drift = std::max(
                    {std::abs(now.left() - was.left()), std::abs(now.top() - was.top()),
                     std::abs(now.right() - was.right()), std::abs(now.bottom() - was.bottom())});
                QVERIFY2(drift < 1e-6, qPrintable(stage + QStringLiteral(": a shape moved off "
                                                                         "what it marked")));
            }
            // The laptop has no inset of its own to show or change.
            if (ctx.deviceKind() == Devices::MacBookPro2023)
                QVERIFY2(ctx.device()->inset() == 0, when);

            const bool checker = fixture == Fixture::checker ||
                                 fixture == Fixture::transparentChecker ||
                                 fixture == Fixture::boxedChecker;
            using Draw = std::function<QImage(const ImagePaletteContext&)>;
            const Draw file = [](const ImagePaletteContext& c) {
                return CanvasRenderer::renderImage(&c, renderScale).image;
            };
            const Draw screen = [](const ImagePaletteContext& c) {
                return renderView(c, renderScale, false);
            };
            const Draw zoomed = [](const ImagePaletteContext& c) {
                return renderView(c, viewZoom, true);
            };
            // The palette as it is, drawn once for every check that reads it.
            const QImage fileNow = file(ctx);

            // The screen draws as a file does but in crop mode.
            QList<std::tuple<const char*, Draw, QImage>> leakChecks{{"export", file, fileNow}};
            if (ctx.canvasManager()->isCropping())
                leakChecks.append({"screen", screen, screen(ctx)});
            for (const auto& [name, draw, now] : leakChecks) {
                const QString leak = checker ? checkerLeak(palette, flattened(now),
                                                           [&] { return flattened(draw(ctx)); })
                                             : contrastLeak(palette, flattened(now));
                QVERIFY2(leak.isEmpty(),
                         qPrintable(stage + QStringLiteral(", ") + QLatin1String(name) +
                                    QStringLiteral(": ") + leak));
            }

            // Exactly: drawn over other content under the areas, the file and the screen
            // are the same to the pixel, inside the areas and out.
            const QList<std::tuple<const char*, Draw, QImage>> exactChecks{
                {"export", file, fileNow}, {"screen", zoomed, zoomed(ctx)}};
            for (const auto& [name, draw, now] : exactChecks) {
                QImage other;
                if (twin.ctx) {
                    other = draw(*twin.ctx);
                } else {
                    auto* shot = qobject_cast<ImageSource*>(ctx.source());
                    const QImage original = shot->bitmap();
                    const QImage spliced =
                        withOtherUnderAreas(ctx, original, otherPicture(fixture));
                    // The box row shows its fault only while the box is each picture's
                    // theme colour.
                    if (fixture == Fixture::boxedChecker)
                        QVERIFY2(dominantColor(spliced) != dominantColor(original), when);
                    showPicture(ctx, spliced);
                    other = draw(ctx);
                    showPicture(ctx, original);
                }
                const QString differs = difference(now, other);
                QVERIFY2(differs.isEmpty(),
                         qPrintable(stage + QStringLiteral(", ") + QLatin1String(name) +
                                    QStringLiteral(" over other content under the areas: ") +
                                    differs));
            }
            if (ctx.shapeManager()->shapeSet().contains(palette.mark->id())) {
                const QColor marked =
                    fileNow.pixelColor((palette.mark->rect().center() * renderScale).toPoint());
                QVERIFY2(marked.red() > 200 && marked.green() < 60, when);
            }
        };

        check("after the sequence", history.at(current));
        if (QTest::currentTestFailed()) return;
        const auto undoAll = [](Palette& p) {
            if (!p.ctx) return;
            while (p.ctx->undoManager()->canUndo())
                p.ctx->undoManager()->undo();
        };
        const auto redoAll = [](Palette& p) {
            if (!p.ctx) return;
            while (p.ctx->undoManager()->canRedo())
                p.ctx->undoManager()->redo();
        };
        undoAll(palette);
        undoAll(twin);
        check("after undo", history.first());
        if (QTest::currentTestFailed()) return;
        redoAll(palette);
        redoAll(twin);
        check("after redo", history.last());
    }
};

QTEST_MAIN(TestRedaction)
#include "tst_palette_redaction.moc"
