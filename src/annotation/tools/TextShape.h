#pragma once

#include "document/DrawableShape.h"
#include "document/DrawableText.h"
#include "document/OnlySupportGesture.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class ImagePaletteContext;
class QPainter;

// The view logic of one text label: two-click editing (the first click selects, a click on
// the selected label opens the editor), an edit frame with two knobs that change the width,
// and a height that always follows the drawn label. Text edits and width drags register no
// undo.
class TextShape : public QObject {
    Q_OBJECT
public:
    static constexpr double knobSize = 12;
    static constexpr double labelPadding = 8;

    using HeightFunction = std::function<double()>;

    TextShape(
        ImagePaletteContext* ctx, std::shared_ptr<DrawableText> shape,
        HeightFunction currentHeight = [] { return 36.0; }, double operatorPadding = 10,
        QObject* parent = nullptr);

    const std::shared_ptr<DrawableText>& shape() const { return m_shape; }
    Memo* memo() const { return m_memo; }
    double operatorPadding() const { return m_operatorPadding; }
    bool isPopoved() const { return m_isPopoved; }
    void setIsPopoved(bool value);

    // From now on the height is the drawn label's, and rect takes it at once.
    void measureHeight();
    // Stores rect with a non-negative width and the current height; no undo, no animation.
    void updateHeight();

    // A click on the label.
    void handleTap();

    void handleDragStarted();
    void dragLeftKnob(const DragValue& drag);
    void dragRightKnob(const DragValue& drag);
    void handleDragEnded();
    OnlySupportGesture leftGesture;
    OnlySupportGesture rightGesture;

    // 1 while the label is selected, else 0 (the frame and its knobs then take no hits).
    double editOverlayOpacity() const;
    QRectF borderRect() const;
    QPointF leftKnobCentre() const;
    QPointF rightKnobCentre() const;
    void paintEditFrame(QPainter& painter) const;

    // The label's look, shared by the renderer and the measurement.
    static QFont labelFont();
    // `scale`: the label's textScale; the label is laid out at width / scale and drawn scaled.
    static double labelHeight(const QString& text, double width, double scale = 1);
    // The lines the label draws its text in, for a label of `width`.
    static QStringList labelLines(const QString& text, double width);
    static void paintLabel(QPainter& painter, const DrawableText& label);

Q_SIGNALS:
    void isPopovedChanged();

private:
    QPointer<ImagePaletteContext> m_ctx;
    std::shared_ptr<DrawableText> m_shape;
    Memo* m_memo;
    HeightFunction m_currentHeight;
    double m_operatorPadding;
    bool m_isPopoved = false;
};
