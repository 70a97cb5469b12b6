#include "code/CodeView.h"

#include "annotation/core/ShapeManager.h"
#include "backgrounds/BlurRegion.h"
#include "app/ColorHex.h"
#include "backgrounds/Device.h"
#include "backgrounds/NoDeviceView.h"
#include "canvas/CanvasManager.h"
#include "canvas/InspectorSlots.h"
#include "code/CodeSource.h"
#include "code/CodeViewInspector.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImagePaletteContext.h"
#include "platform/GaussianBlur.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <cmath>
#include <memory>
#include <vector>

namespace {

bool isLineBreak(char16_t u) {
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

double lineHeight() {
    return QFontMetricsF(codeCardFont()).lineSpacing();
}

// The text laid out in the card's font: one layout per line of the text, each with the runs
// that fall into it, and the size they take together.
struct LaidOutText {
    AttributedString text;
    QFont font;
    std::vector<std::unique_ptr<QTextLayout>> lines;
    QSizeF size;
};

std::shared_ptr<const LaidOutText> layoutText(const AttributedString& text, const QFont& font) {
    auto laidOut = std::make_shared<LaidOutText>();
    laidOut->text = text;
    laidOut->font = font;
    auto& lines = laidOut->lines;
    if (text.isEmpty()) return laidOut;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    const QList<QTextLayout::FormatRange> formats = text.formats();
    const QString& s = text.text;
    qsizetype nextFormat = 0; // the formats are sorted and do not overlap
    auto addLine = [&](qsizetype start, qsizetype end) {
        auto layout = std::make_unique<QTextLayout>(s.mid(start, end - start), font);
        layout->setTextOption(option);
        QList<QTextLayout::FormatRange> own;
        while (nextFormat < formats.size() &&
               formats[nextFormat].start + formats[nextFormat].length <= start)
            ++nextFormat;
        for (qsizetype k = nextFormat; k < formats.size() && formats[k].start < end; ++k) {
            const QTextLayout::FormatRange& f = formats[k];
            const qsizetype from = std::max<qsizetype>(f.start, start);
            const qsizetype to = std::min<qsizetype>(f.start + f.length, end);
            if (to > from) own.append({int(from - start), int(to - from), f.format});
        }
        layout->setFormats(own);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(1e9);
            line.setPosition({0, 0});
        }
        layout->endLayout();
        lines.push_back(std::move(layout));
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isLineBreak(s[i].unicode())) continue;
        addLine(start, i);
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    addLine(start, s.size());
    double width = 0;
    for (const auto& layout : lines)
        if (layout->lineCount() > 0) width = std::max(width, layout->lineAt(0).naturalTextWidth());
    laidOut->size = QSizeF(std::ceil(width), double(lines.size()) * lineHeight());
    return laidOut;
}

std::vector<std::shared_ptr<const LaidOutText>>& recentLayouts() {
    static std::vector<std::shared_ptr<const LaidOutText>> recent;
    return recent;
}

// Laying out a long card costs far more than drawing it, and every frame of a drag or a
// spring animation repaints it: the last few layouts are kept, found by their whole text
// (runs and colours included, so a new highlighting or theme lays out afresh) and font.
// Only the GUI thread shares them; a layout is not safe to draw from two threads.
std::shared_ptr<const LaidOutText> laidOutText(const AttributedString& text) {
    const QFont font = codeCardFont();
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return layoutText(text, font);
    auto& recent = recentLayouts();
    const auto hit = std::find_if(recent.begin(), recent.end(), [&](const auto& entry) {
        return entry->font == font && entry->text == text;
    });
    if (hit != recent.end()) {
        std::rotate(recent.begin(), hit, hit + 1);
        return recent.front();
    }
    auto laidOut = layoutText(text, font);
    recent.insert(recent.begin(), laidOut);
    if (recent.size() > 4) recent.pop_back();
    return laidOut;
}

using Lines = std::vector<std::unique_ptr<QTextLayout>>;

double painterScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return std::max(std::hypot(t.m11(), t.m12()), 1e-6);
}

QPainterPath cardPath(const QRectF& rect, const CodeCardLook& look) {
    return cornerRoundedRect(rect, look.topLeading, look.topTrailing, look.btmTrailing,
                             look.btmLeading);
}

// Text without a colour of its own (the leading whitespace) in a colour that reads on the card.
QColor plainTextColor(const QColor& background) {
    return background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// The sharp card with its top-left corner at the painter's origin.
void paintCard(QPainter& painter, const CodeCardLook& look, const Lines& lines,
               const QSizeF& size) {
    const QPainterPath path = cardPath(QRectF(QPointF(0, 0), size), look);
    // The card's own hairline of shadow: only its antialiased rim shows.
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.33));
    painter.fillPath(path, look.background);
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setPen(plainTextColor(look.background));
    const double step = lineHeight();
    // Only the lines that reach the painted area: a long card is mostly out of view.
    QRectF visible;
    if (const QPaintDevice* device = painter.device()) {
        const double dpr = device->devicePixelRatioF();
        visible = painter.deviceTransform().inverted().mapRect(
            QRectF(0, 0, device->width() * dpr, device->height() * dpr));
    }
    if (painter.hasClipping()) visible &= painter.clipBoundingRect();
    size_t first = 0, last = lines.size();
    if (!visible.isEmpty() && step > 0) {
        first = size_t(std::clamp((visible.top() - look.inset) / step - 1, 0.0, double(last)));
        last = size_t(std::clamp((visible.bottom() - look.inset) / step + 1, 0.0, double(last)));
    }
    for (size_t i = first; i < last; ++i)
        lines[i]->draw(&painter, QPointF(look.inset, look.inset + double(i) * step));
    painter.restore();
}

QString lookKey(const CodeCardLook& look, const QSizeF& size, double scale) {
    size_t h = qHash(look.text.text);
    for (const TextRun& run : look.text.runs) {
        h = qHashMulti(h, run.start, run.length, run.style.bold, run.style.italic,
                       run.style.foreground ? run.style.foreground->rgba() : 0u,
                       run.style.background ? run.style.background->rgba() : 0u);
    }
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(h)
        .arg(look.background.rgba())
        .arg(size.width())
        .arg(size.height())
        .arg(look.inset)
        .arg(look.topLeading)
        .arg(look.topTrailing)
        .arg(look.btmTrailing)
        .arg(look.btmLeading)
        .arg(scale);
}

struct Bitmap {
    QImage image;
    QRectF target; // relative to the card's top-left corner, in points
};

// The card's shadow, moved down, as a bitmap with the rectangle it covers.
Bitmap shadowBitmap(const CodeCardLook& look, const QSizeF& size, double deviceScale) {
    const QString key = QStringLiteral("card %1 %2 %3 %4 %5 %6 %7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(look.shadowRadius)
                            .arg(look.topLeading)
                            .arg(look.topTrailing)
                            .arg(look.btmTrailing)
                            .arg(look.btmLeading);
    const GaussianBlur::SoftShape soft = GaussianBlur::softShape(
        key, size, sigmaForBlurRadius(look.shadowRadius), deviceScale, [&](QPainter& p) {
            p.fillPath(cardPath(QRectF(QPointF(0, 0), size), look), look.shadowColor());
        });
    return {soft.image, soft.target.translated(0, CodeCardLook::shadowOffsetY)};
}

// The sharp card drawn into a bitmap at `scale` pixels per point, with `margin` points of
// transparent room around it.
QImage cardImage(const CodeCardLook& look, const Lines& lines, const QSizeF& size, double scale,
                 double margin) {
    const QSize pixels(std::max(1, int(std::ceil((size.width() + 2 * margin) * scale))),
                       std::max(1, int(std::ceil((size.height() + 2 * margin) * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.translate(margin, margin);
    paintCard(p, look, lines, size);
    return image;
}

std::pair<QString, QImage>& lastSmallCard() {
    static std::pair<QString, QImage> last;
    return last;
}

// A card drawn so small that its lines are a few pixels high (a long snippet fitted into the
// palette) would lay every glyph of every line on each repaint of a drag or an animation,
// though the lines are little more than grey strokes at that size: it is drawn once into a
// bitmap at the painter's scale and the bitmap is reused. Null when the card is drawn as
// usual: readable text, a painter that rotates or shears, a bitmap too big, or off the GUI
// thread.
QImage smallCard(const QPainter& painter, const CodeCardLook& look, const Lines& lines,
                 const QSizeF& size, double deviceScale) {
    if (lineHeight() * deviceScale >= 8 || painter.deviceTransform().isRotating() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return {};
    if (size.width() * size.height() * deviceScale * deviceScale > 4096.0 * 4096.0) return {};
    const QString key = QStringLiteral("sharp ") + lookKey(look, size, deviceScale);
    auto& [lastKey, last] = lastSmallCard();
    if (key != lastKey) {
        last = cardImage(look, lines, size, deviceScale, 0);
        lastKey = last.isNull() ? QString() : key;
    }
    return last;
}

QCache<QString, QImage>& blurredCards() {
    static QCache<QString, QImage> cache(64 * 1024); // kilobytes
    return cache;
}

// The whole card blurred, bleeding out past its edges (the blurred copy is not opaque).
Bitmap blurredCard(const CodeCardLook& look, const Lines& lines, const QSizeF& size,
                   double deviceScale) {
    const double sigma = sigmaForBlurRadius(CodeCardLook::blurRadius);
    const double margin = std::ceil(3 * sigma);
    const QRectF target(-margin, -margin, size.width() + 2 * margin, size.height() + 2 * margin);
    // Blurred detail needs little resolution; a bound keeps a long snippet's bitmap small.
    double scale = std::min(deviceScale, 3.0);
    const double limit = 4096.0 * 4096.0;
    if (target.width() * target.height() * scale * scale > limit)
        scale = std::sqrt(limit / (target.width() * target.height()));
    const QString key = lookKey(look, size, scale);
    QCache<QString, QImage>& cache = blurredCards();
    if (const QImage* hit = cache.object(key)) return {*hit, target};
    QImage image = cardImage(look, lines, size, scale, margin);
    if (image.isNull()) return {};
    image = GaussianBlur::blur(image, sigma * scale, GaussianBlur::Edges::transparent);
    cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    return {image, target};
}

} // namespace

QFont codeCardFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    // Unhinted, so the card has the same proportions on screen at any zoom and in a file.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QSizeF codeTextSize(const AttributedString& text) {
    return layoutText(text, codeCardFont())->size;
}

QSizeF CodeCardLook::cardSize() const {
    const QSizeF t = codeTextSize(text);
    return {t.width() + 2 * inset, t.height() + 2 * inset};
}

QColor CodeCardLook::shadowColor() const {
    return shadowRadius > 0 ? QColor::fromRgbF(0, 0, 0, 0.6) : QColor(Qt::transparent);
}

CodeCardLook CodeCardLook::of(const ImagePaletteContext* ctx) {
    CodeCardLook look;
    const CanvasManager* canvas = ctx->canvasManager();
    const Device* device = canvas->device();
    if (const auto* source = qobject_cast<const CodeSource*>(device->source())) {
        look.text = source->attributedText();
        look.background = colorFromHex(source->colors().background);
    }
    look.inset = device->inset();
    look.topLeading = device->topLeadingRadius();
    look.topTrailing = device->topTrailingRadius();
    look.btmTrailing = device->btmTrailingRadius();
    look.btmLeading = device->btmLeadingRadius();
    look.shadowRadius = device->shadowRadius();

    // The card is centred on the canvas, so the canvas centre is the common origin; this is
    // the content origin (expandWidth + inset, expandHeight + inset) moved by half the content.
    const QPointF centre(canvas->canvasWidth() / 2, canvas->canvasHeight() / 2);
    look.blurAreas = BlurRegion::areas(ctx, centre, false);
    return look;
}

void paintCodeCard(QPainter& painter, const QPointF& centre, const CodeCardLook& look) {
    const std::shared_ptr<const LaidOutText> laidOut = laidOutText(look.text);
    const Lines& lines = laidOut->lines;
    const QSizeF text = laidOut->size;
    const QSizeF size(text.width() + 2 * look.inset, text.height() + 2 * look.inset);
    const QPointF topLeft(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    const double deviceScale = painterScale(painter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (look.shadowRadius > 0 && size.width() > 0 && size.height() > 0) {
        const Bitmap shadow = shadowBitmap(look, size, deviceScale);
        if (!shadow.image.isNull())
            painter.drawImage(shadow.target.translated(topLeft), shadow.image);
    }
    if (const QImage small = smallCard(painter, look, lines, size, deviceScale); !small.isNull()) {
        painter.drawImage(QRectF(topLeft, size), small);
    } else {
        painter.save();
        painter.translate(topLeft);
        paintCard(painter, look, lines, size);
        painter.restore();
    }

    if (!look.blurAreas.isEmpty() && size.width() > 0 && size.height() > 0) {
        const Bitmap blurred = blurredCard(look, lines, size, deviceScale);
        if (!blurred.image.isNull()) {
            painter.save();
            painter.setClipPath(
                BlurRegion::region(look.blurAreas, QTransform::fromTranslate(centre.x(), centre.y())),
                Qt::IntersectClip);
            painter.drawImage(blurred.target.translated(topLeft), blurred.image);
            painter.restore();
        }
    }
    painter.restore();
}

namespace {
int liveViews = 0;
} // namespace

CodeView::CodeView(Device* device, CodeSource* source) : QObject(device) {
    ++liveViews;
    setObjectName(QStringLiteral("CodeView"));
    m_highlighting = source->highlight();
}

CodeView::~CodeView() {
    if (m_highlighting.isRunning()) m_highlighting.cancel();
    // With the last card gone, what its repaints kept goes too: the tray process returns to
    // its idle size.
    if (--liveViews == 0) {
        recentLayouts().clear();
        lastSmallCard() = {};
        blurredCards().clear();
    }
}

CodeView* CodeView::of(Device* device) {
    if (!device) return nullptr;
    auto* source = qobject_cast<CodeSource*>(device->source());
    if (!source) return nullptr;
    CodeView* view = device->findChild<CodeView*>(QString(), Qt::FindDirectChildrenOnly);
    return view ? view : new CodeView(device, source);
}

namespace CodeCard {

void ensureRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CanvasRenderer::registerPreviewPainter([](QPainter& painter, const Device& device,
                                              const ImagePaletteContext* ctx, const QRectF& canvas,
                                              const CanvasRenderer::Geometry& geometry) {
        if (!qobject_cast<const NoDevice*>(&device) ||
            !qobject_cast<const CodeSource*>(device.source()))
            return false;
        // Drawing the card is its being shown: that starts its first highlighting.
        if (QThread::currentThread() == device.thread()) CodeView::of(const_cast<Device*>(&device));
        paintCodeCard(painter, canvas.center(), CodeCardLook::of(ctx).withGeometry(geometry));
        return true;
    });
    InspectorSlots::registerFactory(
        QStringLiteral("CodeViewInspector"), [](ImagePaletteContext* ctx, QWidget* parent) {
            auto* source = ctx ? qobject_cast<CodeSource*>(ctx->source()) : nullptr;
            return source ? new CodeViewInspector(ctx, source, parent) : nullptr;
        });
}

} // namespace CodeCard
