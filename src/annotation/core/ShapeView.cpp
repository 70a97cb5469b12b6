/*
 * Holds one shape view's hit parts, its tap, delete and hit-test rules, its movable modifiers and
 * its overlay painters. Hit tests scan the parts from the last added to the first and skip parts
 * drawn at zero opacity. Tap and delete copy the stored callback before calling it. Focus and key
 * presses are answered through the movable modifiers, whose focus changes are forwarded as
 * needsRepaint.
 */
#include "annotation/core/ShapeView.h"

#include "annotation/core/ShapeModifiers.h"
#include "document/ImagePaletteContext.h"

#include <QPainter>

ShapeView::ShapeView(ImagePaletteContext* ctx, ShapePtr shape, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_shape(std::move(shape)) {}

ShapeView::~ShapeView() = default;

void ShapeView::addTarget(ShapeTarget target) {
    m_targets.append(std::move(target));
}

// With no rule set the view takes hits; otherwise the rule is asked again on every test.
bool ShapeView::isHitTestable() const {
    return !m_hitTestable || m_hitTestable();
}

int ShapeView::hitTest(QPointF point) const {
    if (!isHitTestable()) return -1;
    for (int i = int(m_targets.size()) - 1; i >= 0; --i) {
        const ShapeTarget& target = m_targets.at(i);
        // Written as !(opacity > 0), so a negative or NaN opacity is skipped like 0. A part
        // without an opacity function counts as fully opaque.
        if (target.opacity && !(target.opacity() > 0)) continue;
        // A part with no contains function never hits.
        if (target.contains && target.contains(point)) return i;
    }
    return -1;
}

bool ShapeView::isRaised(int) const {
    return false;
}

// The same scan as hitTest, limited to the parts isRaised reports. The base reports none, so this
// returns -1 unless a subclass overrides isRaised.
int ShapeView::hitTestRaised(QPointF point) const {
    if (!isHitTestable()) return -1;
    for (int i = int(m_targets.size()) - 1; i >= 0; --i) {
        if (!isRaised(i)) continue;
        const ShapeTarget& t = m_targets.at(i);
        if (t.opacity && !(t.opacity() > 0)) continue;
        if (t.contains && t.contains(point)) return i;
    }
    return -1;
}

void ShapeView::tap(int target) {
    if (target >= 0 && target < m_targets.size() && m_targets.at(target).onTap) {
        // Copy: the tap may change the view's parts.
        const auto onTap = m_targets.at(target).onTap;
        onTap();
        return;
    }
    if (m_tapAction) {
        // Copied like onTap, so the call is unaffected if the action replaces m_tapAction while it
        // runs.
        const auto action = m_tapAction;
        action();
    }
}

bool ShapeView::deleteCommand() {
    if (!m_deleteAction) return false;
    const auto action = m_deleteAction;
    action();
    return true;
}

void ShapeView::addMovable(MovableModifier* movable) {
    m_movables.append(movable);
    // A focus change of the modifier is passed on as a repaint request for the overlay.
    connect(movable, &MovableModifier::isFocusedChanged, this, &ShapeView::needsRepaint);
}

bool ShapeView::isFocused() const {
    for (const auto& movable : m_movables)
        if (movable && movable->isFocused()) return true;
    return false;
}

bool ShapeView::keyPress(int key) {
    for (const auto& movable : m_movables)
        if (movable && movable->isFocused() && movable->keyPress(key)) return true;
    return false;
}

void ShapeView::paintOverlay(QPainter& painter) const {
    for (const auto& overlay : m_overlays) {
        painter.save();
        overlay(painter);
        painter.restore();
    }
}

MovableModifier* ShapeView::movable(Memo* memo) {
    return movable(memo, MovableModifier::defaultMask);
}

MovableModifier* ShapeView::movable(Memo* memo, std::function<GestureMask(bool)> maskDeterminer) {
    // Each call makes and registers a new modifier, so two calls give the view two independent
    // modifiers.
    auto* modifier = new MovableModifier(this, memo, std::move(maskDeterminer));
    addMovable(modifier);
    return modifier;
}

void ShapeView::selectable() {
    SelectableModifier::apply(this);
}

void ShapeView::deletable() {
    DeletableModifier::apply(this);
}
