#pragma once

#include "document/DrawableShape.h"
#include "document/OnlySupportGesture.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ImagePaletteContext;
class ShapeView;

// Drag to move a shape with one undo step, arrow keys to nudge it, and keyboard focus that
// follows the selection. The drag is an OnlySupportGesture: a press without motion only
// restamps the shape's time and clears the memo.
class MovableModifier : public QObject {
    Q_OBJECT
public:
    using MaskDeterminer = std::function<GestureMask(bool isSelected)>;
    // This drag only while the shape is selected, every gesture otherwise.
    static GestureMask defaultMask(bool isSelected);

    MovableModifier(ShapeView* view, Memo* memo, MaskDeterminer maskDeterminer = defaultMask);

    ShapeView* view() const { return m_view; }
    Memo* memo() const { return m_memo; }
    bool isFocused() const { return m_isFocused; }
    GestureMask mask() const { return m_gesture.mask; }
    OnlySupportGesture* gesture() { return &m_gesture; }

    // Arrow keys (down and auto-repeat); true when handled.
    bool keyPress(int key);

Q_SIGNALS:
    void isFocusedChanged();

private:
    void onStarted(const DragValue& drag);
    void onChanged(const DragValue& drag);
    void onEnded(const DragValue& drag);
    void selectionChanged();
    bool canMoveShape() const;

    ShapeView* m_view;
    QPointer<Memo> m_memo;
    MaskDeterminer m_maskDeterminer;
    OnlySupportGesture m_gesture;
    bool m_isFocused = false;
};

// A single tap selects the shape (and brings it to the top). A pinned palette's view takes
// no hits at all.
struct SelectableModifier {
    static void apply(ShapeView* view);
};

// The delete command, sent to the focused view, removes the shape with undo.
struct DeletableModifier {
    static void apply(ShapeView* view);
};
