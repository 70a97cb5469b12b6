#pragma once

#include "annotation/core/ShapeView.h"
#include "annotation/tools/ArrowShape.h"
#include "annotation/tools/LineShape.h"
#include "annotation/tools/TextShape.h"
#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableLine.h"
#include "document/DrawableText.h"

#include "document/ImagePaletteContext.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class FrameController;

// The on-screen views of the annotation kinds: the parts that take the pointer, the overlays
// (frames, knobs, handles) and the shared select, move, nudge and delete behaviours. The
// shapes themselves are drawn by the renderer.

// A rectangle or an ellipse: its drawn area moves it, the selection frame around it selects,
// moves and reshapes it.
class BoxShapeView : public ShapeView {
    Q_OBJECT
public:
    enum class Outline { roundedRect, ellipse };
    BoxShapeView(ImagePaletteContext* ctx, const ShapePtr& shape, Outline outline);

    Memo* memo() const { return m_memo; }
    FrameController* frame() const { return m_frame; }
    // Whether the drawn area (not the frame) covers the point.
    bool contentContains(QPointF point) const;

private:
    Outline m_outline;
    Memo* m_memo;
    FrameController* m_frame = nullptr;
};

// A blur area: an invisible hit area and the selection frame. While another drawing tool is
// current and the area is not selected, the hit area lets the pointer through to the canvas,
// so that tool can draw over the blur.
class BlurShapeView : public ShapeView {
    Q_OBJECT
public:
    BlurShapeView(ImagePaletteContext* ctx, const ShapePtr& shape);

    Memo* memo() const { return m_memo; }
    FrameController* frame() const { return m_frame; }
    bool isInteractive() const;
    // While interactive, the frame lies above every other annotation, so the area stays
    // reachable where later annotations cover it.
    bool isRaised(int target) const override;

private:
    Memo* m_memo;
    FrameController* m_frame = nullptr;
};

// What the view of an arrow or a line owns: the drag memo it shares with its move behaviour,
// and the controller of its handles.
template <typename MemoType, typename Controller> class TwoPointViewParts {
public:
    MemoType* memo() const { return m_memo; }
    Controller& controller() { return *m_controller; }

protected:
    template <typename Shape>
    TwoPointViewParts(ImagePaletteContext* ctx, const std::shared_ptr<Shape>& shape, MemoType* memo)
        : m_memo(memo), m_controller(std::make_unique<Controller>(ctx, shape, memo)) {}

private:
    MemoType* m_memo;
    std::unique_ptr<Controller> m_controller;
};

// An arrow: its halo moves it; two knobs move its ends.
class ArrowShapeView : public ShapeView, public TwoPointViewParts<ArrowMemo, ArrowFrameController> {
    Q_OBJECT
public:
    ArrowShapeView(ImagePaletteContext* ctx, const std::shared_ptr<DrawableArrow>& arrow);
};

// A line: its halo moves it; start, curve and end handles reshape it.
class LineShapeView : public ShapeView, public TwoPointViewParts<LineMemo, LineFrameController> {
    Q_OBJECT
public:
    LineShapeView(ImagePaletteContext* ctx, const std::shared_ptr<DrawableLine>& line);
};

// A text label: the first click selects it, a click on the selected label opens the editor;
// the edit frame's two knobs change its width.
class TextShapeView : public ShapeView {
    Q_OBJECT
public:
    TextShapeView(ImagePaletteContext* ctx, const std::shared_ptr<DrawableText>& label);
    ~TextShapeView() override;

    TextShape* textShape() const { return m_text; }
    // The open editor, if any.
    QWidget* editor() const { return m_editor; }

private:
    void showEditor();

    TextShape* m_text;
    QPointer<QWidget> m_editor;
};
