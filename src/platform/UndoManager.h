#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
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
    bool isUndoing() const { return m_mode == Mode::Undoing; }
    bool isRedoing() const { return m_mode == Mode::Redoing; }
    int undoCount() const;
    int redoCount() const { return int(m_redoStack.size()); }

    // Ends the open step, if any. The event loop calls it after each event that registered
    // something; callers outside an event loop (tests, scripted edits) call it themselves.
    void closeGroup();
    // Brackets several events (a slider drag, say) into one step; nests.
    void beginUndoGrouping();
    void endUndoGrouping();

    // Forgets every action aimed at the target (when it is about to go away for good).
    void removeAllActions(QObject* target);
    void removeAllActions();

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
};
