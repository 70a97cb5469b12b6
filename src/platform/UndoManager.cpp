/*
 * Records inverse closures in steps and replays them. registerUndo appends to the open step, or
 * during an undo or redo to the step being collected. A queued call, or the end of an explicit
 * grouping, moves the open step onto the undo stack. runGroup runs a step newest-first with
 * m_collecting pointing at a fresh step, so the registrations its handlers make become the
 * opposite stack's entry. HeldPlacement keeps the content placement of one moment and maps that
 * moment's geometry through the old placement's inverse, then today's placement.
 */
#include "platform/UndoManager.h"

#include <QMetaObject>

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(QObject* target, Handler handler) {
    if (!handler) return;
    // hadTarget tells a null target, whose handler always runs, from one that was set and has
    // since been destroyed, whose handler runGroup skips.
    Action action{QPointer<QObject>(target), target != nullptr, std::move(handler)};
    // While an undo or redo runs, registrations go to its inverse step and neither touch the open
    // step nor clear the redo history.
    if (m_collecting) {
        m_collecting->append(std::move(action));
        return;
    }
    if (!m_hasOpen) {
        m_hasOpen = true;
        m_open.clear();
        // A fresh edit makes the redo history unreachable.
        m_redoStack.clear();
    }
    m_open.append(std::move(action));
    // Inside an explicit grouping the step stays open until the outermost endUndoGrouping closes
    // it.
    if (m_explicitDepth == 0) scheduleClose();
    Q_EMIT changed();
}

void UndoManager::scheduleClose() {
    // Only one queued close is pending at a time, so every registration of one event shares it.
    if (m_closeScheduled) return;
    m_closeScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_closeScheduled = false;
            // A grouping begun after the close was queued keeps the step open, and its end closes
            // it instead.
            if (m_explicitDepth == 0) closeGroup();
        },
        Qt::QueuedConnection);
}

void UndoManager::closeGroup() {
    if (!m_hasOpen) return;
    m_hasOpen = false;
    // A step whose actions were all stripped by removeAllActions is dropped, not pushed.
    if (!m_open.isEmpty()) m_undoStack.append(std::move(m_open));
    m_open.clear();
    Q_EMIT changed();
}

void UndoManager::beginUndoGrouping() {
    if (m_explicitDepth == 0) closeGroup();
    ++m_explicitDepth;
}

void UndoManager::endUndoGrouping() {
    if (m_explicitDepth == 0) return;
    if (--m_explicitDepth == 0) closeGroup();
}

bool UndoManager::canUndo() const {
    return !m_undoStack.isEmpty() || (m_hasOpen && !m_open.isEmpty());
}

bool UndoManager::canRedo() const {
    return !m_redoStack.isEmpty();
}

int UndoManager::undoCount() const {
    return int(m_undoStack.size()) + ((m_hasOpen && !m_open.isEmpty()) ? 1 : 0);
}

void UndoManager::undo() {
    if (m_mode != Mode::Normal) return;
    // Undo right after an edit, before the event loop ran, undoes that edit as one step.
    m_explicitDepth = 0;
    closeGroup();
    if (m_undoStack.isEmpty()) return;
    runGroup(m_undoStack.takeLast(), Mode::Undoing);
}

void UndoManager::redo() {
    if (m_mode != Mode::Normal) return;
    m_explicitDepth = 0;
    closeGroup();
    if (m_redoStack.isEmpty()) return;
    runGroup(m_redoStack.takeLast(), Mode::Redoing);
}

void UndoManager::runGroup(Group group, Mode mode) {
    Group inverse;
    m_mode = mode;
    m_collecting = &inverse;
    // The newest registration is the last thing the edit did, so it is reverted first.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        if (it->hadTarget && !it->target) continue;
        it->handler();
    }
    m_collecting = nullptr;
    m_mode = Mode::Normal;
    // When no handler registered an inverse, the step leaves both stacks.
    if (!inverse.isEmpty()) {
        if (mode == Mode::Undoing)
            m_redoStack.append(std::move(inverse));
        else
            m_undoStack.append(std::move(inverse));
    }
    Q_EMIT changed();
}

void UndoManager::removeAllActions(QObject* target) {
    auto strip = [target](Group& g) {
        g.removeIf([target](const Action& a) { return a.hadTarget && a.target == target; });
    };
    for (Group& g : m_undoStack)
        strip(g);
    for (Group& g : m_redoStack)
        strip(g);
    strip(m_open);
    // Steps left empty are dropped so canUndo and undoCount count only steps that still do
    // something.
    m_undoStack.removeIf([](const Group& g) { return g.isEmpty(); });
    m_redoStack.removeIf([](const Group& g) { return g.isEmpty(); });
    Q_EMIT changed();
}

void UndoManager::removeAllActions() {
    m_undoStack.clear();
    m_redoStack.clear();
    m_open.clear();
    m_hasOpen = false;
    Q_EMIT changed();
}

void UndoManager::setContentPlacement(std::function<QTransform()> placement) {
    m_placement = std::move(placement);
}

QTransform UndoManager::contentPlacement() const {
    return m_placement ? m_placement() : QTransform();
}

HeldPlacement::HeldPlacement(const UndoManager* undoManager)
    : m_undoManager(undoManager),
      m_then(undoManager ? undoManager->contentPlacement() : QTransform()) {}

QTransform HeldPlacement::toNow() const {
    if (!m_undoManager) return {};
    bool invertible = false;
    // A placement that cannot be inverted gives the identity, so the geometry is used unchanged.
    // Example: scale 2 then, scale 3 now gives back = scale 0.5, times now = scale 1.5, so (10,0)
    // of then lands at (15,0).
    const QTransform back = m_then.inverted(&invertible);
    if (!invertible) return {};
    return back * m_undoManager->contentPlacement();
}

QRectF HeldPlacement::rect(const QRectF& then) const {
    const QTransform t = toNow();
    // Mapping the two corners rather than the whole rectangle is what keeps a negative width or
    // height negative.
    return {t.map(then.topLeft()), t.map(then.bottomRight())};
}

QPointF HeldPlacement::scaled(QPointF then) const {
    const QTransform t = toNow();
    // Only the scale factors apply; the translation is left out because the value is a size or
    // local offset. Example: scale 1.5 turns (4,6) into (6,9).
    return {then.x() * t.m11(), then.y() * t.m22()};
}
