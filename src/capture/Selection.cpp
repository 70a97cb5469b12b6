#include "capture/Selection.h"

const QRectF& Selection::zeroArea() {
    static const QRectF zero(0, 0, 0, 0);
    return zero;
}

void Selection::setArea(const QRectF& value) {
    // QRectF's == compares with a fuzzy tolerance; a selection must report every real move.
    if (value.x() == m_area.x() && value.y() == m_area.y() && value.width() == m_area.width() &&
        value.height() == m_area.height())
        return;
    m_area = value;
    Q_EMIT areaChanged();
}

void Selection::setMode(Mode value) {
    if (m_mode == value) return;
    m_mode = value;
    Q_EMIT modeChanged();
}

void Selection::setState(State value) {
    if (m_state == value) return;
    m_state = value;
    Q_EMIT stateChanged();
}
