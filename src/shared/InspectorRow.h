#pragma once

#include "shared/NumberText.h"

#include <QDoubleSpinBox>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractScrollArea;
class QAbstractSpinBox;
class QLabel;
class QPainter;
class QVBoxLayout;

// Lets the wheel over `control` scroll whatever holds it (the inspector's column) unless the
// control has the keyboard focus: a user scrolling the column past a slider must not change
// it. Focus comes from a click or Tab, never from the wheel.
void wheelOnlyWithFocus(QWidget* control);

// Scroll bars as the inspector's column and popovers show them: only while the content does
// not fit, thin, without arrow buttons.
void useThinScrollBars(QAbstractScrollArea* area);

// The inspector's number field, reading and showing numbers as formatDecimal and parseDecimal
// do (the user's locale). Typing commits on Return or when the field loses focus, even when the
// typed number equals the one shown (the shown one may be rounded); text that is not a number
// leaves the value alone and the field shows the value again. Until then the text stays as
// typed: no keystroke is dropped and no separator removed, since either could join two numbers
// into another ("2,5" read as 25 where "," only groups thousands). It steps by 1 without bounds
// (arrow keys, or a Stepper beside it). Values shown by the program never come back as a
// commit. Its frame shows while the pointer is over it and while it has the focus.
class NumberField : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr);

    // Shows a value without reporting it.
    void showValue(double value);
    // What the user typing `text` and pressing Return does.
    void commitText(const QString& text);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    void stepBy(int steps) override;

Q_SIGNALS:
    void committed(double value);

private:
    void finishTyping();

    bool m_showing = false;
    // Text typed since the last commit; it commits once, when editing finishes.
    std::optional<QString> m_typed;
};

// A slider over a range of real numbers, without step or labels. A press on the handle starts
// a drag and its release ends it; a change that comes from the keyboard, the wheel or a click
// on the groove is reported as a drag of its own (began, moved, ended), so it too becomes one
// undo step and keeps the annotations in place.
class InspectorSlider : public QSlider {
    Q_OBJECT
public:
    InspectorSlider(double minimum, double maximum, QWidget* parent = nullptr);

    double currentValue() const;
    // Moves the handle without reporting anything.
    void showValue(double value);

Q_SIGNALS:
    void dragBegan();
    void moved(double value);
    void dragEnded();

private:
    void onValueChanged(int position);

    double m_minimum;
    double m_maximum;
    bool m_showing = false;
};

// A small square that draws one of the inspector's glyphs.
class GlyphWidget : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QWidget&)>;
    GlyphWidget(QSize size, Painter painter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter m_painter;
};

namespace InspectorGlyphs {
// The padding icon: a 20 x 20 rounded square with an inner border.
void padding(QPainter& p, const QWidget& w);
// A dashed rounded square (the inset).
void insetDashed(QPainter& p, const QWidget& w);
// The top-left corner of two nested rounded cards.
void insetRadius(QPainter& p, const QWidget& w);
// One rounded corner.
void radius(QPainter& p, const QWidget& w);
// A sun with rays (the shadow).
void shadow(QPainter& p, const QWidget& w);
// A laptop with a phone beside it (the device frame).
void device(QPainter& p, const QWidget& w);
} // namespace InspectorGlyphs

// The caption of an inspector row ("Inset", "Padding"), under its icon in the small size.
QLabel* inspectorCaption(const QString& text, QWidget* parent = nullptr);

// The section title of an inspector form ("Background", "Image", "Effect").
QLabel* inspectorSectionTitle(const QString& text, QWidget* parent = nullptr);

// A titled section of the inspector column: the title over a rounded plate that holds the
// rows. Every section (and the background picker's title) starts at the same indent. `rows`
// receives the plate's layout.
QWidget* inspectorSection(const QString& title, QVBoxLayout** rows, QWidget* parent = nullptr);

// The one shape of every inspector row, so icons, captions, sliders and values line up down
// the column: at the left, in a column of one width for all rows, the icon over its caption;
// beside it, flush right, the row's values (a number field, a picker, a button) and, below
// them for the slider rows, the slider across the rest of the row.
void layoutInspectorRow(QWidget* row, QWidget* icon, QLabel* caption, const QList<QWidget*>& values,
                        QSlider* slider = nullptr);

// Two small arrow buttons that step a spin box by one, up or down (the inset radius). A
// separate control rather than the spin box's own arrows, so the field keeps the width and
// the right edge of every other value in the column.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QAbstractSpinBox* target, QWidget* parent = nullptr);

    QAbstractButton* upButton() const { return m_up; }
    QAbstractButton* downButton() const { return m_down; }

private:
    QAbstractButton* m_up = nullptr;
    QAbstractButton* m_down = nullptr;
};
