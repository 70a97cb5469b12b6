#pragma once

#include "backgrounds/FrameLook.h"
#include "highlight/SyntaxHighlighter.h"

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

class CodeSource;
class Device;
class ImagePaletteContext;
class QPainter;

// Everything the code card draws, read from the palette's models at one moment. Sizes are in
// points. Blur areas are relative to the canvas centre, the point the card is centred on.
struct CodeCardLook {
    AttributedString text;
    QColor background;
    double inset = 0;
    double topLeading = 0, topTrailing = 0, btmTrailing = 0, btmLeading = 0;
    double shadowRadius = 0;
    QList<QRectF> blurAreas;

    static CodeCardLook of(const ImagePaletteContext* ctx);
    // The same look with the frame numbers of an easing canvas.
    template <class Geometry> CodeCardLook withGeometry(const Geometry& g) const {
        return withFrameGeometry(*this, g);
    }

    // The text's own size plus the inset on every side.
    QSizeF cardSize() const;
    // The frame's shadow: 60 % black under a card that casts one, none at radius 0.
    QColor shadowColor() const;
    static constexpr double shadowOffsetY = 10;
};

// The card's typeface: a monospaced face, 13 points; the system's fixed font when its letters
// are all one width, else an installed face whose letters are.
QFont codeCardFont();
// The size the text takes on the card, one line per line break ("\r\n" is one break), tabs
// every four columns. Measured from the characters alone, without laying a line out, and never
// less than a line takes in any mix of bold and italic runs: the same for plain and
// highlighted text, so a canvas sized from the plain text holds every highlighted line.
QSizeF codeTextSize(const AttributedString& text);

// Draws the card (shadow, card, blurred areas) centred on `centre`, in the painter's current
// coordinates (points).
void paintCodeCard(QPainter& painter, const QPointF& centre, const CodeCardLook& look);

// The card as the palette shows it: while it exists on a frame over a code source, the first
// highlighting has been asked for; when the frame goes away, a highlighting still running is
// dropped.
class CodeView : public QObject {
    Q_OBJECT
public:
    CodeView(Device* device, CodeSource* source);
    ~CodeView() override;

    // The view of a frame, made (and its highlighting started) the first time it is shown.
    static CodeView* of(Device* device);

    QFuture<void> highlighting() const { return m_highlighting; }

private:
    QFuture<void> m_highlighting;
};

namespace CodeCard {
// Puts the card into the canvas renderer and the inspector into the palette's inspector
// column. Called by every code source, so any palette that shows code can draw it.
void ensureRegistered();
} // namespace CodeCard
