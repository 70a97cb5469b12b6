#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTransform>
#include <functional>

// One palette's undo history. An edit registers the inverse of what it is about to do as a
// closure on a target; the closure usually calls the same undoable operation again, so:
//   - a registration made while undoing becomes the redo of that step,
//   - one made while redoing becomes an undo again (the redo history stays),
//   - any other registration starts or joins the open step and clears the redo history.
// All registrations of one user event form one step: the first registration opens a step
// and the event loop closes it once control returns to it (closeGroup() does the same at
// once). Undo or redo with nothing recorded does nothing.
class UndoManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // The handler is skipped when the target is gone by the time the step runs.
    void registerUndo(QObject* target, Handler handler);

    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    int undoCount() const;

    // Ends the open step, if any. The event loop calls it after each event that registered
    // something; callers outside an event loop (tests, scripted edits) call it themselves.
    void closeGroup();
    // Brackets several events (a slider drag, say) into one step; nests.
    void beginUndoGrouping();
    void endUndoGrouping();

    // Forgets every action aimed at the target (when it is about to go away for good).
    void removeAllActions(QObject* target);
    void removeAllActions();

    // Where the edited content lies in the coordinates the edits use (for a palette: from the
    // shot's own points to canvas points), asked for when wanted; the identity until set. A
    // step that holds geometry keeps the placement of its moment beside it and brings the
    // geometry to today's placement when it runs (see HeldPlacement), so it lands on the
    // same content after a change that is no step of its own moved the content (another
    // frame, which shows the shot elsewhere and larger).
    void setContentPlacement(std::function<QTransform()> placement);
    QTransform contentPlacement() const;

Q_SIGNALS:
    // Emitted after anything that changes canUndo()/canRedo() or the step counts.
    void changed();

private:
    struct Action {
        QPointer<QObject> target;
        bool hadTarget = false;
        Handler handler;
    };
    using Group = QList<Action>;
    enum class Mode { Normal, Undoing, Redoing };

    void runGroup(Group group, Mode mode);
    void scheduleClose();

    QList<Group> m_undoStack;
    QList<Group> m_redoStack;
    Group m_open;
    bool m_hasOpen = false;
    bool m_closeScheduled = false;
    int m_explicitDepth = 0;
    Mode m_mode = Mode::Normal;
    Group* m_collecting = nullptr; // the step being filled while an undo or redo runs
    std::function<QTransform()> m_placement;
};

// The content placement at one moment, kept by a step beside the canvas geometry it holds.
class HeldPlacement {
public:
    HeldPlacement() = default;
    explicit HeldPlacement(const UndoManager* undoManager);

    // From the coordinates of that moment to today's, for the same content.
    QTransform toNow() const;
    // A rectangle of that moment where it lies today; a negative width or height (a line
    // drawn leftwards) stays negative.
    QRectF rect(const QRectF& then) const;
    // A size or a rectangle-local point of that moment, scaled as the content was since.
    QPointF scaled(QPointF then) const;

private:
    QPointer<const UndoManager> m_undoManager;
    QTransform m_then;
};
