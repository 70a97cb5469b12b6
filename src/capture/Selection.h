#pragma once

#include <QHashFunctions>
#include <QObject>
#include <QRectF>

// What a selection mask has selected. `area` is in the mask's own points, origin at its
// top-left corner; every writer stores a size that is not negative.
class Selection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRectF area READ area WRITE setArea NOTIFY areaChanged)
public:
    enum class Mode { window, area };
    Q_ENUM(Mode)
    enum class State { ready, selecting, finished };
    Q_ENUM(State)

    using QObject::QObject;

    // The process-wide zero rectangle, the area of a fresh selection.
    static const QRectF& zeroArea();

    QRectF area() const { return m_area; }
    void setArea(const QRectF& value);
    Mode mode() const { return m_mode; }
    void setMode(Mode value);
    State state() const { return m_state; }
    void setState(State value);

Q_SIGNALS:
    void areaChanged();
    void modeChanged();
    void stateChanged();

private:
    QRectF m_area = zeroArea();
    Mode m_mode = Mode::window;
    State m_state = State::ready;
};

inline size_t qHash(Selection::Mode v, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(v), seed);
}
inline size_t qHash(Selection::State v, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(v), seed);
}
