/*
 * Holds one annotation's state and colour. Plain setters signal only on a real change. Undoable
 * forms register the reverse step on the undo manager first, then apply the change inside the
 * shape spring. Undo steps hold a shared pointer to the shape, and rect steps map the old rect
 * through HeldPlacement. Memo carries a view's drag state.
 */
#include "document/DrawableShape.h"

#include "platform/UndoManager.h"
#include "shared/ChangeAnimation.h"
#include "shared/NamedColors.h"

#include <QUuid>
#include <chrono>
#include <cmath>
#include <limits>

DrawableColor::DrawableColor(const QColor& color, DrawableColorType type, QObject* parent)
    : QObject(parent), m_color(color.isValid() ? color : NamedColors::red()), m_type(type) {}

void DrawableColor::setColor(const QColor& value) {
    if (m_color == value) return;
    m_color = value;
    Q_EMIT colorChanged();
}

void DrawableColor::setType(DrawableColorType value) {
    if (m_type == value) return;
    m_type = value;
    Q_EMIT typeChanged();
}

DrawableShape::DrawableShape(UndoManager* undoManager, const QRectF& rect, DrawableColor* color)
    : m_undoManager(undoManager),
      m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()), m_rect(rect),
      m_updatedTime(now()), m_drawableColor(color ? color : new DrawableColor()) {
    // Parenting the colour to the shape ties its lifetime to the shape; a colour that had another
    // parent leaves it.
    m_drawableColor->setParent(this);
}

DrawableShape::~DrawableShape() = default;

double DrawableShape::now() {
    // The stamp decides which shape draws on top, so two stamps in a row must differ even
    // within one clock tick: a later stamp is always strictly larger.
    static double last = 0;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    double value = double(micros) / 1e6;
    // Two calls within the same microsecond: the second returns the next representable double
    // above the first, not an equal value.
    if (value <= last) value = std::nextafter(last, std::numeric_limits<double>::infinity());
    last = value;
    return value;
}

void DrawableShape::setUpdatedTime(double value) {
    if (m_updatedTime == value) return;
    m_updatedTime = value;
    Q_EMIT updatedTimeChanged();
}

void DrawableShape::setRect(const QRectF& rect) {
    if (m_rect == rect) return;
    m_rect = rect;
    Q_EMIT rectChanged();
}

void DrawableShape::setRectScaled(const QRectF& rect, double, double) {
    setRect(rect);
}

void DrawableShape::applyColor(const QColor& color) {
    m_drawableColor->setColor(color);
}

void DrawableShape::setColor(const QColor& color) {
    const QColor old = m_drawableColor->color();
    if (m_undoManager) {
        // The step holds the shape so that an undo can still reach a shape removed meanwhile.
        std::shared_ptr<DrawableShape> self = weak_from_this().lock();
        // The step calls setColor itself, so running it registers the opposite step with the
        // colour being replaced.
        m_undoManager->registerUndo(this, [this, self, old] { setColor(old); });
    }
    withAnimation(Springs::shape, [&] { applyColor(color); });
}

void DrawableShape::registerRectUndo(const QRectF& old) {
    if (!m_undoManager) return;
    std::shared_ptr<DrawableShape> self = weak_from_this().lock();
    const HeldPlacement held(m_undoManager);
    m_undoManager->registerUndo(this, [this, self, old, held] { setRectUndoable(held.rect(old)); });
}

void DrawableShape::setRectUndoable(const QRectF& rect) {
    // The current rect is registered before the change, so undoing returns here, and that call
    // registers the redo.
    registerRectUndo(m_rect);
    withAnimation(Springs::shape, [&] { setRect(rect); });
}

void DrawableShape::nudge(double dx, double dy) {
    const QRectF old = m_rect;
    registerRectUndo(old);
    // Translates the rect captured before registering: (10,10,50,20) nudged by (0,-1) becomes
    // (10,9,50,20).
    withAnimation(Springs::shape, [&] { setRect(old.translated(dx, dy)); });
}

void DrawableShape::moveUp() {
    nudge(0, -1);
}

void DrawableShape::moveDown() {
    nudge(0, 1);
}

void DrawableShape::moveLeft() {
    nudge(-1, 0);
}

void DrawableShape::moveRight() {
    nudge(1, 0);
}

void Memo::setLastRect(const QRectF& value) {
    if (m_lastRect == value) return;
    m_lastRect = value;
    Q_EMIT lastRectChanged();
}

void Memo::setOffset(const QSizeF& value) {
    if (m_offset == value) return;
    m_offset = value;
    Q_EMIT offsetChanged();
}

void Memo::reset() {
    // Both setters signal only if the value differs, so resetting a memo that is already reset
    // emits nothing.
    setLastRect(QRectF());
    setOffset(QSizeF(0, 0));
}
