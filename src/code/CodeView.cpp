#include "code/CodeView.h"

#include "backgrounds/BlurRegionPainter.h"
#include "backgrounds/NoDeviceView.h"
#include "canvas/InspectorSlots.h"
#include "code/CodeSource.h"
#include "code/CodeViewInspector.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "palette/CanvasRenderer.h"
#include "platform/DrawingInputs.h"
#include "platform/GaussianBlur.h"
#include "shared/ColorHex.h"
#include "shared/TextOnPixels.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// The advance every printable ASCII character takes in a face whose columns line up (the
// card counts such text by cells), or 0 in a face where they do not.
double asciiCell(const QFontMetricsF& metrics) {
    static const QString ascii = [] {
        QString text;
        for (char16_t c = 0x20; c < 0x7f; ++c)
            text.append(QChar(c));
        return text;
    }();
    const double space = metrics.horizontalAdvance(QLatin1Char(' '));
    return space > 0 && metrics.horizontalAdvance(ascii) == space * double(ascii.size()) ? space
                                                                                         : 0;
}

bool isLineBreak(char16_t u) {
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

double lineHeight() {
    return QFontMetricsF(codeCardFont()).lineSpacing();
}

// How far the ink of a card's lines leaves their boxes, each as tall as the card's line height
// from its top: the most above and the most below.
struct InkSpill {
    double above = 0, below = 0;

    void include(const QRectF& ink, double boxHeight) {
        if (ink.isNull()) return;
        above = std::max(above, -ink.top());
        below = std::max(below, ink.bottom() - boxHeight);
    }
};

// The widths of the card's font, measured without laying out a line. A tab moves to the next
// stop, every four cells, as the card's layout places it.
struct FontMeasure {
    QFont font;
    std::array<QFontMetricsF, 4> styles; // regular, bold, italic, bold italic
    double tabStop = 0;
    // The advance of each printable ASCII character when it is one cell wide in every style
    // (a true monospaced face): such text is measured by counting. 0 when it is not.
    double cell = 0;

    explicit FontMeasure(const QFont& f)
        : font(f), styles{QFontMetricsF(f), QFontMetricsF(styled(f, true, false)),
                          QFontMetricsF(styled(f, false, true)),
                          QFontMetricsF(styled(f, true, true))} {
        const double space = styles[0].horizontalAdvance(QLatin1Char(' '));
        tabStop = 4 * space;
        const bool uniform = std::all_of(styles.begin(), styles.end(),
                                         [&](const auto& m) { return asciiCell(m) == space; });
        cell = uniform ? space : 0;
        measureAsciiInk();
    }

    // Printable ASCII in any of the styles, on a line as tall as the card's: a line of nothing
    // else spills no more than this, so it needs no layout to know.
    InkSpill asciiSpill;

    void measureAsciiInk() {
        const QString ascii = [] {
            QString text;
            for (char16_t c = 0x21; c < 0x7f; ++c)
                text.append(QChar(c));
            return text;
        }();
        // A line's baseline lies at the highest ascent of the styles it holds: anywhere between
        // the lowest and the highest of them.
        double lowAscent = 1e9, highAscent = -1e9, inkTop = 0, inkBottom = 0;
        for (int style = 0; style < 4; ++style) {
            QTextLayout layout(ascii, styled(font, style & 1, style & 2));
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (!line.isValid()) continue;
            line.setLineWidth(1e9);
            line.setPosition({0, 0});
            layout.endLayout();
            const QRectF ink = lineInk(line);
            lowAscent = std::min(lowAscent, line.ascent());
            highAscent = std::max(highAscent, line.ascent());
            if (ink.isNull()) continue;
            inkTop = std::min(inkTop, ink.top() - line.ascent());
            inkBottom = std::max(inkBottom, ink.bottom() - line.ascent());
        }
        if (lowAscent > highAscent) return;
        asciiSpill.include(
            QRectF(QPointF(0, lowAscent + inkTop), QPointF(1, highAscent + inkBottom)),
            styles[0].lineSpacing());
    }

    static QFont styled(QFont f, bool bold, bool italic) {
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }

    // Where text that starts at `x` ends. Runs may make any part bold or italic, so a part
    // that is not counted by cells takes the widest of the four styles: the result is never
    // less than what the layout draws.
    double advance(QStringView text, double x) const {
        qsizetype start = 0;
        auto segment = [&](qsizetype end) {
            const QStringView part = text.mid(start, end - start);
            if (part.isEmpty()) return;
            const bool counted = cell > 0 && std::all_of(part.begin(), part.end(), [](QChar c) {
                                     return c.unicode() >= 0x20 && c.unicode() < 0x7f;
                                 });
            if (counted) {
                x += cell * double(part.size());
                return;
            }
            const QString owned = part.toString();
            double widest = 0;
            for (const QFontMetricsF& m : styles)
                widest = std::max(widest, m.horizontalAdvance(owned));
            x += widest;
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\t') continue;
            segment(i);
            x = (std::floor(x / tabStop) + 1) * tabStop;
            start = i + 1;
        }
        segment(text.size());
        return x;
    }
};

// Measuring the font's styles costs some shaping: the measure of the card's font is made once
// and shared, by any thread (an export may paint off the GUI thread).
std::shared_ptr<const FontMeasure> fontMeasure(const QFont& font) {
    static QMutex mutex;
    static std::shared_ptr<const FontMeasure> kept;
    QMutexLocker lock(&mutex);
    if (!kept || kept->font != font) kept = std::make_shared<const FontMeasure>(font);
    return kept;
}

// The card's text split into lines ("\r\n" is one break), with the size they take together.
// Measuring needs no layout; a line is laid out only when it is drawn, and for the ink it
// spills, which only a paint of part of the card needs.
struct CardText {
    AttributedString text;
    QFont font;
    std::shared_ptr<const FontMeasure> measure;
    std::vector<qsizetype> starts, ends; // line i is text.text[starts[i], ends[i])
    QSizeF size;
    // The text's hash, runs and colours included: bitmaps drawn from the text are known by it
    // without hashing a long text again at every paint.
    size_t hash = 0;

    qsizetype lineCount() const { return qsizetype(starts.size()); }
    QStringView line(qsizetype i) const {
        return QStringView(text.text).mid(starts[size_t(i)], ends[size_t(i)] - starts[size_t(i)]);
    }

    // Made once, by the first paint that wants it on whichever thread (an export's worker
    // draws the card too): see cardInkSpill.
    mutable std::once_flag spillMeasured;
    mutable InkSpill spill;
};

std::shared_ptr<const CardText> measureText(const AttributedString& text, const QFont& font) {
    auto card = std::make_shared<CardText>();
    card->text = text;
    card->font = font;
    card->measure = fontMeasure(font);
    card->hash = qHash(text.text);
    for (const TextRun& run : text.runs) {
        card->hash = qHashMulti(card->hash, run.start, run.length, run.style.bold,
                                run.style.italic,
                                run.style.foreground ? run.style.foreground->rgba() : 0u,
                                run.style.background ? run.style.background->rgba() : 0u);
    }
    if (text.isEmpty()) return card;
    const QString& s = text.text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isLineBreak(s[i].unicode())) continue;
        card->starts.push_back(start);
        card->ends.push_back(i);
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    card->starts.push_back(start);
    card->ends.push_back(s.size());
    const FontMeasure& measure = *card->measure;
    double width = 0;
    for (qsizetype i = 0; i < card->lineCount(); ++i)
        width = std::max(width, measure.advance(card->line(i), 0));
    card->size = QSizeF(std::ceil(width), double(card->lineCount()) * lineHeight());
    return card;
}

std::unique_ptr<QTextLayout> layoutLine(const CardText& card, qsizetype i) {
    const qsizetype start = card.starts[size_t(i)], end = card.ends[size_t(i)];
    auto layout = std::make_unique<QTextLayout>(card.text.text.mid(start, end - start), card.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(card.measure->tabStop);
    layout->setTextOption(option);
    layout->setFormats(card.text.formats(start, end));
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1e9);
        line.setPosition({0, 0});
    }
    layout->endLayout();
    return layout;
}

bool isPlainAscii(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) {
        return (c.unicode() >= 0x20 && c.unicode() < 0x7f) || c == u'\t';
    });
}

// How far the ink of the card's lines leaves their boxes: what a band of rows must look beyond
// to find every line that reaches it (a ring or stacked marks over a capital, marks below, a
// taller fallback face's glyph). Every line not of plain ASCII is laid out once for it.
InkSpill cardInkSpill(const CardText& card) {
    std::call_once(card.spillMeasured, [&] {
        const double step = lineHeight();
        InkSpill spill = card.measure->asciiSpill;
        for (qsizetype i = 0; i < card.lineCount(); ++i) {
            if (isPlainAscii(card.line(i))) continue;
            const std::unique_ptr<QTextLayout> layout = layoutLine(card, i);
            if (layout->lineCount() > 0) spill.include(lineInk(layout->lineAt(0)), step);
        }
        card.spill = spill;
    });
    return card.spill;
}

std::vector<std::shared_ptr<const CardText>>& recentTexts() {
    static std::vector<std::shared_ptr<const CardText>> recent;
    return recent;
}

bool onGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Every frame of a drag or a spring animation repaints the card: the last few measured texts
// are kept, found by their whole text (runs and colours included, so a new highlighting or
// theme starts afresh) and font.
std::shared_ptr<const CardText> cardText(const AttributedString& text) {
    const QFont font = codeCardFont();
    if (!onGuiThread()) return measureText(text, font);
    auto& recent = recentTexts();
    const auto hit = std::find_if(recent.begin(), recent.end(), [&](const auto& entry) {
        return entry->font == font && entry->text == text;
    });
    if (hit != recent.end()) {
        std::rotate(recent.begin(), hit, hit + 1);
        return recent.front();
    }
    auto card = measureText(text, font);
    recent.insert(recent.begin(), card);
    if (recent.size() > 4) recent.pop_back();
    return card;
}

// Laid-out lines of the text painted last, by line index: a screenful or two of a long card,
// however long it is. Laying out costs far more than drawing, and every frame repaints the
// lines in view. Only the GUI thread shares them; a layout is not safe to draw from two
// threads.
constexpr int cachedLines = 1024;

struct LineCache {
    std::shared_ptr<const CardText> owner;
    QCache<qsizetype, QTextLayout> lines{cachedLines};
};

LineCache& lineCache() {
    static LineCache cache;
    return cache;
}

// Lines of `card` for one paint: from the shared cache on the GUI thread, made for the paint
// alone elsewhere.
class LineSource {
public:
    explicit LineSource(const std::shared_ptr<const CardText>& card)
        : m_card(*card), m_shared(onGuiThread()) {
        if (m_shared && lineCache().owner != card) {
            lineCache().lines.clear();
            lineCache().owner = card;
        }
    }
    // Valid until the next call.
    QTextLayout* line(qsizetype i) {
        if (!m_shared) {
            m_own = layoutLine(m_card, i);
            return m_own.get();
        }
        QCache<qsizetype, QTextLayout>& lines = lineCache().lines;
        if (QTextLayout* hit = lines.object(i)) return hit;
        QTextLayout* made = layoutLine(m_card, i).release();
        lines.insert(i, made);
        return made;
    }

private:
    const CardText& m_card;
    bool m_shared;
    std::unique_ptr<QTextLayout> m_own;
};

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

// Below this many device pixels a line, glyphs are smudges: the card draws each line as
// strokes in its runs' colours where the text has ink, which needs no layout. A long snippet
// fitted into the palette has thousands of lines that small.
constexpr double strokedLinePixels = 3;

// One line as strokes over the x-height band, a stroke for each run (or unstyled stretch)
// from its first to its last visible character, at the part of a glyph cell ink covers.
void strokeLine(QPainter& painter, const CardText& card, qsizetype i, const QPointF& origin,
                const QColor& plain) {
    const QStringView line = card.line(i);
    const qsizetype lineStart = card.starts[size_t(i)];
    const FontMeasure& measure = *card.measure;
    const QFontMetricsF& metrics = measure.styles[0];
    const double top = origin.y() + metrics.ascent() - metrics.xHeight();
    const double height = metrics.xHeight();
    const QList<QTextLayout::FormatRange> formats =
        card.text.formats(lineStart, lineStart + line.size());
    double x = 0;
    qsizetype at = 0;
    auto stroke = [&](qsizetype end, const QColor& colour) {
        const QStringView piece = line.mid(at, end - at);
        qsizetype first = 0, last = piece.size();
        while (first < last && piece[first].isSpace())
            ++first;
        while (last > first && piece[last - 1].isSpace())
            --last;
        const double from = measure.advance(piece.left(first), x);
        const double to = measure.advance(piece.mid(first, last - first), from);
        x = measure.advance(piece.mid(last), to);
        at = end;
        if (to > from) {
            QColor ink = colour;
            ink.setAlphaF(ink.alphaF() * 0.45);
            painter.fillRect(QRectF(origin.x() + from, top, to - from, height), ink);
        }
    };
    for (const QTextLayout::FormatRange& range : formats) {
        if (range.start > at) stroke(range.start, plain);
        stroke(range.start + range.length, range.format.hasProperty(QTextFormat::ForegroundBrush)
                                               ? range.format.foreground().color()
                                               : plain);
    }
    if (at < line.size()) stroke(line.size(), plain);
}

// Whether every glyph of the text, with room for ink that overhangs its cell, lies inside the
// card's rounded shape.
bool textStaysInside(const CodeCardLook& look, const QSizeF& size) {
    constexpr double overhang = 3; // points
    return look.inset - overhang >=
           roundedCornerDepth(QRectF(QPointF(0, 0), size), look.topLeading, look.topTrailing,
                              look.btmTrailing, look.btmLeading);
}

// The card's lines, with its top-left corner at the painter's origin: only those that reach
// the painted area, since a long card is mostly out of view (an export is drawn a band of rows
// at a time the same way). `path` is the card's shape.
void paintLines(QPainter& painter, const CodeCardLook& look,
                const std::shared_ptr<const CardText>& card, const QSizeF& size,
                const QPainterPath& path) {
    painter.save();
    // The text keeps to the card's shape. A clip to a shape costs the painter work for every row
    // of its device at each paint: when the margin keeps all text well inside the rounded
    // shape, as it does unless the corners are far rounder than the margin is wide, clipping
    // changes no pixel and is left out.
    if (!textStaysInside(look, size)) painter.setClipPath(path, Qt::IntersectClip);
    const QColor plain = plainTextColor(look.background);
    painter.setPen(plain);
    const double step = lineHeight();
    const bool stroked = step * painterScale(painter) < strokedLinePixels;
    const std::optional<QRectF> visible = textReach(painter);
    const qsizetype count = card->lineCount();
    qsizetype first = 0, last = count;
    if (visible && visible->isEmpty()) {
        last = 0;
    } else if (visible && step > 0) {
        // The lines whose ink reaches the painted rows, and one more each way. Strokes keep to
        // their boxes; glyphs need their spill measured, unless every line is in view.
        const double top = visible->top() - look.inset, bottom = visible->bottom() - look.inset;
        const InkSpill spill = stroked || (top <= 0 && bottom >= double(count) * step)
                                   ? InkSpill()
                                   : cardInkSpill(*card);
        first = qsizetype(std::clamp((top - spill.below) / step - 1, 0.0, double(count)));
        last = qsizetype(std::clamp((bottom + spill.above) / step + 1, 0.0, double(count)));
    }
    if (stroked) {
        for (qsizetype i = first; i < last; ++i)
            strokeLine(painter, *card, i, QPointF(look.inset, look.inset + double(i) * step),
                       plain);
    } else {
        LineSource lines(card);
        for (qsizetype i = first; i < last; ++i)
            drawTextLayout(painter, *lines.line(i),
                           QPointF(look.inset, look.inset + double(i) * step));
    }
    painter.restore();
}

// The sharp card with its top-left corner at the painter's origin.
void paintCard(QPainter& painter, const CodeCardLook& look,
               const std::shared_ptr<const CardText>& card, const QSizeF& size) {
    const QPainterPath path = cardPath(QRectF(QPointF(0, 0), size), look);
    // The card's own hairline of shadow: only its antialiased rim shows.
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.33));
    painter.fillPath(path, look.background);
    paintLines(painter, look, card, size, path);
}

// Everything but the text that changes a card's picture at a scale.
QString frameKey(const CodeCardLook& look, const QSizeF& size, double scale) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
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

QString lookKey(const CardText& card, const CodeCardLook& look, const QSizeF& size,
                double scale) {
    return QString::number(card.hash) + u' ' + frameKey(look, size, scale);
}

// The card's shadow, in points from the card's top-left corner (it is drawn moved down).
GaussianBlur::SoftShape cardShadow(const CodeCardLook& look, const QSizeF& size) {
    GaussianBlur::SoftShape shadow;
    shadow.size = size;
    shadow.path = cardPath(QRectF(QPointF(0, 0), size), look);
    shadow.color = look.shadowColor();
    shadow.sigma = sigmaForBlurRadius(look.shadowRadius);
    shadow.bends = QMarginsF(
        std::max(look.topLeading, look.btmLeading), std::max(look.topLeading, look.topTrailing),
        std::max(look.topTrailing, look.btmTrailing), std::max(look.btmTrailing, look.btmLeading));
    return shadow;
}

// The pixels a card's bitmap is drawn in at a time: a few milliseconds of text.
constexpr int cardStripePixels = 256 * 1024;

// The sharp card drawn into a bitmap at `scale` pixels per point, with `margin` points of
// transparent room around it. `square`: without a margin, the card's background fills the
// whole bitmap, its corners and its last part-covered row and column included.
QImage cardImage(const CodeCardLook& look, const std::shared_ptr<const CardText>& card,
                 const QSizeF& size, double scale, double margin, bool square = false) {
    const QSize pixels(std::max(1, int(std::ceil((size.width() + 2 * margin) * scale))),
                       std::max(1, int(std::ceil((size.height() + 2 * margin) * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(square ? look.background : QColor(Qt::transparent));
    const auto start = [&](QPainter& p, int top) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(0, -top);
        p.scale(scale, scale);
        p.translate(margin, margin);
    };
    if (!square) {
        QPainter p(&image);
        start(p, 0);
        paintCard(p, look, card, size);
        return image;
    }
    // The bitmap a drawing's blur areas use, made on an export's worker: drawn a stripe of rows
    // at a time, each on a device of its own rows (as the renderer draws its bands), so an
    // export that is dropped stops its worker within a stripe, and the bitmap is whole or none.
    const QPainterPath path = cardPath(QRectF(QPointF(0, 0), size), look);
    const int stripe = std::max(1, cardStripePixels / image.width());
    for (int top = 0; top < image.height(); top += stripe) {
        if (DrawingInputs::stopRequested()) return {};
        QImage rows(image.scanLine(top), image.width(), std::min(stripe, image.height() - top),
                    image.bytesPerLine(), image.format());
        QPainter p(&rows);
        start(p, top);
        paintLines(p, look, card, size, path);
    }
    return image;
}

// The last small card: the text it was drawn from (held, so its identity stays unique), the
// rest of its look, and the bitmap.
struct SmallCard {
    std::shared_ptr<const CardText> text;
    QString look;
    QImage image;
};

SmallCard& lastSmallCard() {
    static SmallCard last;
    return last;
}

// A card drawn so small that its lines are a few pixels high (a long snippet fitted into the
// palette) would lay every glyph of every line on each repaint of a drag or an animation,
// though the lines are little more than grey strokes at that size: it is drawn once into a
// bitmap at the painter's scale and the bitmap is reused. Null when the card is drawn as
// usual: readable text, a painter that rotates or shears, a bitmap too big, or off the GUI
// thread; and when its lines are drawn as text but are more than the line cache holds: the
// bitmap would lay out every one of them again at each new scale of a zoom, where drawing
// the lines in view takes them from the cache.
QImage smallCard(const QPainter& painter, const CodeCardLook& look,
                 const std::shared_ptr<const CardText>& text, const QSizeF& size,
                 double deviceScale) {
    const double linePixels = lineHeight() * deviceScale;
    if (linePixels >= 8 || painter.deviceTransform().isRotating() || !onGuiThread()) return {};
    if (linePixels >= strokedLinePixels && text->lineCount() > cachedLines) return {};
    if (size.width() * size.height() * deviceScale * deviceScale > 4096.0 * 4096.0) return {};
    // The text is known by its shared measure, which the text cache found by the whole text:
    // no need to hash a long text again on every repaint.
    const QString key = frameKey(look, size, deviceScale);
    SmallCard& last = lastSmallCard();
    if (last.text != text || last.look != key) {
        last.image = cardImage(look, text, size, deviceScale, 0);
        last.text = last.image.isNull() ? nullptr : text;
        last.look = key;
    }
    return last.image;
}

QCache<QString, QImage>& cardBitmaps() {
    static QCache<QString, QImage> cache(64 * 1024); // kilobytes
    return cache;
}

// The whole card as a bitmap, for its blur areas to blur. Blurred detail needs little
// resolution; a bound keeps a long snippet's bitmap small.
QImage cardBitmap(const CodeCardLook& look, const std::shared_ptr<const CardText>& card,
                  const QSizeF& size, double deviceScale) {
    double scale = std::min(deviceScale, 3.0);
    const double limit = 4096.0 * 4096.0;
    if (size.width() * size.height() * scale * scale > limit)
        scale = std::sqrt(limit / (size.width() * size.height()));
    const QString key = QStringLiteral("card bitmap ") + lookKey(*card, look, size, scale);
    // No room around it, and square: the blur takes the card's edge pixels as going on beyond
    // it, so a line near the edge is blurred with itself, and a patch is as opaque as the card
    // up to its edge, not faded towards the transparent corners. Patches are drawn within the
    // card's shape.
    // Made from values alone (the measured text is never changed once made), so an export may
    // have it made on another thread while its interface goes on.
    const auto make = [look, card, size, scale] {
        return cardImage(look, card, size, scale, 0, true);
    };
    // A drawing in strips (an export) keeps the bitmap for all its strips, whatever its size:
    // a long card's is as large as the cache below, and made again for every strip it would
    // cost the whole card each time.
    if (DrawingInputs::current()) return DrawingInputs::image(key, make);
    QCache<QString, QImage>& cache = cardBitmaps();
    if (const QImage* hit = cache.object(key)) return *hit;
    QImage image = make();
    if (image.isNull()) return image;
    cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    return image;
}

} // namespace

namespace {
QFont cardFontOf(QFont font) {
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    // Unhinted, so the card has the same proportions on screen at any zoom and in a file.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The face "monospace" resolves to can have letters of several widths (a CJK face under a
// Japanese locale, say, with no fontconfig rule of its own), and a card set in it loses its
// columns. Then the card takes the first installed face that keeps them, fontconfig's
// fixed-pitch faces first. Empty when the system's fixed font will do.
QString replacementFamily() {
    const QFont system = cardFontOf(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (asciiCell(QFontMetricsF(system)) > 0) return {};
    QStringList fixed;
    QStringList others;
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (!QFontDatabase::isSmoothlyScalable(family)) continue;
        (QFontDatabase::isFixedPitch(family) ? fixed : others) << family;
    }
    for (const QString& family : fixed + others) {
        QFont face = system;
        face.setFamilies({family});
        if (QFontInfo(face).family() == family && asciiCell(QFontMetricsF(face)) > 0) return family;
    }
    return {};
}
} // namespace

QFont codeCardFont() {
    // Chosen once: every card of the run, and every export of one, uses the same face.
    static const QString replacement = replacementFamily();
    QFont font = cardFontOf(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!replacement.isEmpty()) font.setFamilies({replacement});
    return font;
}

QSizeF codeTextSize(const AttributedString& text) {
    return measureText(text, codeCardFont())->size;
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
    look.blurAreas = BlurRegion::areas(ctx, centre);
    return look;
}

void paintCodeCard(QPainter& painter, const QPointF& centre, const CodeCardLook& look) {
    const std::shared_ptr<const CardText> card = cardText(look.text);
    const QSizeF text = card->size;
    const QSizeF size(text.width() + 2 * look.inset, text.height() + 2 * look.inset);
    const QPointF topLeft(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    const double deviceScale = painterScale(painter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (look.shadowRadius > 0 && size.width() > 0 && size.height() > 0)
        GaussianBlur::paintSoftShape(painter, topLeft + QPointF(0, CodeCardLook::shadowOffsetY),
                                     cardShadow(look, size));
    BlurRegion::Content content;
    content.target = QRectF(topLeft, size);
    content.clip = cardPath(content.target, look);
    content.paintSharp = [&](QPainter& p) {
        // The small card's bitmap, scaled smoothly, would blend a pixel under an area into the
        // one beside it; with areas the lines are drawn as strokes, each pixel its own.
        const QImage small =
            look.blurAreas.isEmpty() ? smallCard(p, look, card, size, deviceScale) : QImage();
        if (!small.isNull()) {
            p.drawImage(content.target, small);
        } else {
            p.save();
            p.translate(topLeft);
            paintCard(p, look, card, size);
            p.restore();
        }
    };
    if (!look.blurAreas.isEmpty() && size.width() > 0 && size.height() > 0)
        content.pixels = cardBitmap(look, card, size, deviceScale);
    BlurRegion::paint(painter, content, look.blurAreas,
                      QTransform::fromTranslate(centre.x(), centre.y()));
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
        recentTexts().clear();
        lineCache().lines.clear();
        lineCache().owner.reset();
        lastSmallCard() = {};
        cardBitmaps().clear();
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
        paintCodeCard(painter, canvas.center(), CodeCardLook::of(ctx).withGeometry(geometry));
        return true;
    });
    // The card's view exists, and its first highlighting runs, from the moment a palette shows
    // it: a card too long to paint at full size, or never saved, still gets its colours.
    CanvasRenderer::registerPreviewShown([](Device& device) {
        if (qobject_cast<const NoDevice*>(&device)) CodeView::of(&device);
    });
    InspectorSlots::registerFactory(
        QStringLiteral("CodeViewInspector"), [](ImagePaletteContext* ctx, QWidget* parent) {
            auto* source = ctx ? qobject_cast<CodeSource*>(ctx->source()) : nullptr;
            return source ? new CodeViewInspector(ctx, source, parent) : nullptr;
        });
}

} // namespace CodeCard
