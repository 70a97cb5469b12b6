/*
 * Builds the parts of an inspector column: number fields and sliders, small painted glyphs,
 * captions, section plates, row layouts and a stepper. The model pushes values in through
 * showValue, which raises m_showing so that no commit or move goes out. User input leaves as
 * NumberField::committed, or as InspectorSlider's dragBegan, moved and dragEnded. Fields and
 * sliders take the wheel only once focused, so scrolling the column changes no value. Every row
 * shares one label-column width, so fields and sliders line up from row to row.
 */
#include "shared/InspectorRow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>
#include <cmath>
#include <limits>

namespace {
// Slider positions are hundredths, so a drag yields fractions as well as whole numbers.
constexpr double kSliderSteps = 100;
// Every value field has one width, so the values' right edges line up down the column.
constexpr int kValueWidth = 52;
// The label column of every row, the icon over its caption: at least this wide, and as wide
// as the longest caption of the inspector, on one line.
constexpr int kLabelColumn = 44;
// labelColumnWidth measures this text in the caption font, and the column is made wide enough to
// hold it on one line.
const QString kLongestCaption = QStringLiteral("Inset Radius");

// Captions are 80% of the given font's point size, so a 10 pt font gives 8 pt.
QFont captionFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.8);
    return font;
}

// Takes the wider of 44 pixels and the longest caption's advance plus 2 pixels: a 50-pixel caption
// gives 52. Each row is measured with its own font, so rows sharing a font get equal columns.
int labelColumnWidth(const QWidget* row) {
    const QFontMetrics metrics(captionFont(row->font()));
    return std::max(kLabelColumn, metrics.horizontalAdvance(kLongestCaption) + 2);
}
// The section plates' distance from the column's edges, and the titles' indent beyond it.
constexpr int kColumnMargin = 10;
constexpr int kTitleIndent = 4;

// One filter is shared by every control passed to wheelOnlyWithFocus. A wheel over an unfocused
// control is refused, so the scroll area around it scrolls instead of the value changing.
class WheelNeedsFocus : public QObject {
public:
    using QObject::QObject;

protected:
    // Only wheel events are looked at, and every other event passes untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* control = static_cast<QWidget*>(watched);
        // A focused child counts as focus too, such as the line edit inside a spin box.
        if (control->hasFocus() || control->isAncestorOf(QApplication::focusWidget())) return false;
        // Ignored and filtered: the event goes on to the parents, up to the scroll area.
        event->ignore();
        return true;
    }
};
} // namespace

// Turns always-on bars into as-needed bars and leaves other policies alone. Both bars become
// 7-pixel strips with a rounded grey handle and no arrow buttons.
void useThinScrollBars(QAbstractScrollArea* area) {
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QString sheet = QStringLiteral(
        "QScrollBar { background: transparent; border: none; margin: 0; }"
        "QScrollBar:vertical { width: 7px; }"
        "QScrollBar:horizontal { height: 7px; }"
        "QScrollBar::handle { background: rgba(128, 128, 128, 0.55); border-radius: 3px;"
        " margin: 1px; }"
        "QScrollBar::handle:vertical { min-height: 24px; }"
        "QScrollBar::handle:horizontal { min-width: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    // The sheet is set on each bar rather than on the area, so the widgets shown inside the area
    // keep their own styling.
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}

// StrongFocus lets a click or Tab give the control the focus, after which the wheel works on it.
// The filter is made once, on the first call, as a child of the application object.
void wheelOnlyWithFocus(QWidget* control) {
    control->setFocusPolicy(Qt::StrongFocus);
    static auto* filter = new WheelNeedsFocus(QCoreApplication::instance());
    control->installEventFilter(filter);
}

namespace {
// What a field takes from typed text: a finite number around which the user may leave spaces.
std::optional<double> typedNumber(const QString& text) {
    // Surrounding spaces are trimmed before parsing, and infinities and NaN are refused, so " 12.5
    // " reads as 12.5.
    const std::optional<double> value = parseDecimal(text.trimmed());
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}
} // namespace

// A frameless spin box that reports user edits through committed and stays quiet when showValue
// sets it.
NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent) {
    // No bounds: out-of-range values reach the row, which clamps them its own way.
    setRange(-1e9, 1e9);
    // Values are shown and rounded to three decimals, and one step moves by 1.
    setDecimals(3);
    setSingleStep(1);
    // Without keyboard tracking, typing changes no value until editing finishes or a step happens.
    setKeyboardTracking(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // When the text is invalid, the field falls back to its previous value.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // Quiet until the pointer or the keyboard is on it; the frame's width never changes, so
    // showing it moves no text.
    setStyleSheet(QStringLiteral(
        "NumberField { border: 2px solid transparent; border-radius: 5px;"
        " background: transparent; padding: 0 2px; }"
        "NumberField:hover { border-color: rgba(128, 128, 128, 0.55); background: palette(base); }"
        "NumberField:focus { border-color: palette(highlight); background: palette(base); }"));
    setFixedWidth(kValueWidth);
    wheelOnlyWithFocus(this);
    // Typed text commits through finishTyping; value changes commit only when they come from
    // stepping.
    connect(this, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // m_showing mutes changes made by showValue. While m_typed holds pending text, the change
        // that interpretText causes is committed once, by finishTyping, and not here.
        if (!m_showing && !m_typed) Q_EMIT committed(value);
    });
    // textEdited fires only for the user's edits, never for setText, so m_typed records only what
    // was typed.
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_typed = text; });
    connect(this, &QAbstractSpinBox::editingFinished, this, &NumberField::finishTyping);
}

// Overrides the spin box's step, which the arrow keys and the Stepper's arrows both call.
void NumberField::stepBy(int steps) {
    if (m_typed) {
        // What was typed first counts on its own, then the step.
        interpretText();
        finishTyping();
    }
    QDoubleSpinBox::stepBy(steps);
}

// Takes and clears the pending text. A number commits the value interpretText has already set.
// Anything else emits nothing and puts back the text of the unchanged value, so typing "abc" shows
// the old number again.
void NumberField::finishTyping() {
    const std::optional<QString> typed = std::exchange(m_typed, std::nullopt);
    if (!typed) return;
    if (typedNumber(*typed)) {
        Q_EMIT committed(value());
        return;
    }
    lineEdit()->setText(textFromValue(value()));
}

// Sets the value from the model without emitting committed, by raising m_showing around setValue.
void NumberField::showValue(double value) {
    m_showing = true;
    setValue(value);
    m_showing = false;
    // setValue keeps the old text when the value rounds to the same three decimals.
    if (!lineEdit()->hasFocus()) lineEdit()->setText(textFromValue(value));
}

// Commits the given text as if the user had typed it, so committed fires once when the text is a
// number.
void NumberField::commitText(const QString& text) {
    lineEdit()->setText(text);
    m_typed = text;
    interpretText();
    finishTyping();
}

QString NumberField::textFromValue(double value) const {
    return formatDecimal(value);
}

// Text that reads as no finite number keeps the current value.
double NumberField::valueFromText(const QString& text) const {
    return typedNumber(text).value_or(value());
}

// Never returns Invalid, so no keystroke is refused while the user types.
QValidator::State NumberField::validate(QString& text, int&) const {
    // Text on its way to a number, or not one at all, is judged when editing finishes.
    return typedNumber(text) ? QValidator::Acceptable : QValidator::Intermediate;
}

// Left empty on purpose: the text stays exactly as the user typed it.
void NumberField::fixup(QString&) const {
    // QDoubleSpinBox would drop the group separators here and read what is left.
}

// Positions are hundredths of the value, so a 0 to 1 range becomes positions 0 to 100. A single
// step is 1.0 and a page step is 10.0.
InspectorSlider::InspectorSlider(double minimum, double maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_minimum(minimum), m_maximum(maximum) {
    setRange(int(std::lround(minimum * kSliderSteps)), int(std::lround(maximum * kSliderSteps)));
    setSingleStep(int(kSliderSteps));
    setPageStep(int(kSliderSteps * 10));
    setTracking(true);
    wheelOnlyWithFocus(this);
    connect(this, &QSlider::sliderPressed, this, &InspectorSlider::dragBegan);
    connect(this, &QSlider::sliderReleased, this, &InspectorSlider::dragEnded);
    connect(this, &QSlider::valueChanged, this, &InspectorSlider::onValueChanged);
}

// Position 150 reads as 1.5.
double InspectorSlider::currentValue() const {
    return value() / kSliderSteps;
}

void InspectorSlider::showValue(double value) {
    if (isSliderDown()) return; // the handle follows the pointer, not the model, mid-drag
    m_showing = true;
    // The value is clamped before scaling, so showing 12 on a 0 to 10 slider puts the handle at
    // position 1000.
    setValue(int(std::lround(std::clamp(value, m_minimum, m_maximum) * kSliderSteps)));
    m_showing = false;
}

// During a drag each new position only emits moved. A change outside a drag, from the keyboard,
// the wheel or a click on the groove, emits a full dragBegan, moved, dragEnded sequence, so
// listeners always see moves inside such a pair.
void InspectorSlider::onValueChanged(int position) {
    if (m_showing) return;
    const double v = position / kSliderSteps;
    if (isSliderDown()) {
        Q_EMIT moved(v);
        return;
    }
    Q_EMIT dragBegan();
    Q_EMIT moved(v);
    Q_EMIT dragEnded();
}

// The widget has a fixed size, and its drawing is handed to the painter callback.
GlyphWidget::GlyphWidget(QSize size, Painter painter, QWidget* parent)
    : QWidget(parent), m_painter(std::move(painter)) {
    setFixedSize(size);
}

void GlyphWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter gets an antialiased QPainter and this widget. An empty callback draws nothing.
    if (m_painter) m_painter(p, *this);
}

namespace InspectorGlyphs {
namespace {
// Every glyph colour comes from the palette's window text, so glyphs follow the palette. withAlpha
// replaces the alpha rather than scaling it.
QColor primary(const QWidget& w) {
    return w.palette().color(QPalette::WindowText);
}
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
QColor secondary(const QWidget& w) {
    return withAlpha(primary(w), 0.5);
}
QColor quaternary(const QWidget& w) {
    return withAlpha(primary(w), 0.12);
}
} // namespace

// Draws a faint 20-point rounded box, centred one pixel left of the middle.
void padding(QPainter& p, const QWidget& w) {
    const QRectF box =
        QRectF(0, 0, 20, 20).translated((w.width() - 20) / 2.0 - 1, (w.height() - 20) / 2.0);
    QPainterPath outer;
    outer.addRoundedRect(box, 6, 6);
    p.fillPath(outer, quaternary(w));
    // The border lies inside the shape.
    QPen pen(withAlpha(secondary(w), 0.5 * 0.9), 2.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The box is inset by 1.25, half the 2.5 pen, and the corner radius shrinks from 6 to 4.75 to
    // match.
    p.drawRoundedRect(box.adjusted(1.25, 1.25, -1.25, -1.25), 4.75, 4.75);
}

// Draws a dashed rounded outline 4 pixels inside the widget, with a solid block a further 4 pixels
// in.
void insetDashed(QPainter& p, const QWidget& w) {
    const QRectF box = QRectF(0, 0, w.width(), w.height()).adjusted(4, 4, -4, -4);
    QPen pen(primary(w), 1.5, Qt::DashLine, Qt::RoundCap);
    // Dash lengths are counted in pen widths, so with a 1.5 pen this gives 3-pixel dashes and
    // 3-pixel gaps.
    pen.setDashPattern({2.0, 2.0});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(secondary(w));
    p.drawRoundedRect(box.adjusted(4, 4, -4, -4), 2, 2);
}

// Shows only a corner. A 20 by 15 clip at (3, 6) reveals the top-left of a 30-point rounded square
// outline, over a darker-filled inner square set 3 points into it.
void insetRadius(QPainter& p, const QWidget& w) {
    p.save();
    p.translate(3, 6);
    p.setClipRect(QRectF(0, 0, 20, 15));
    QPainterPath inner;
    inner.addRoundedRect(QRectF(5, 5, 30, 30), 5, 5);
    p.fillPath(inner, quaternary(w).darker(110));
    p.setPen(QPen(primary(w), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, 30, 30), 8, 8);
    p.restore();
}

// Draws the same outlined corner as insetRadius, without the fill, inside an 18-point rounded
// frame centred in the widget.
void radius(QPainter& p, const QWidget& w) {
    p.save();
    p.translate(-1 + (w.width() - 18) / 2.0, (w.height() - 18) / 2.0);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, 18, 18), 8, 8);
    p.setClipPath(frame);
    p.translate(5 - 6, 8 - 6); // the 30-point glyph, offset (5, 8), centred in 18 points
    // IntersectClip keeps the frame clip as well, so the stroke stays inside both the frame and
    // the corner window.
    p.setClipRect(QRectF(0, 0, 20, 15), Qt::IntersectClip);
    p.setPen(QPen(primary(w), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, 30, 30), 8, 8);
    p.restore();
}

// Draws a circle with eight rays 45 degrees apart. In a 24-pixel widget, r is 12, so the circle's
// radius is 4.56 and each ray runs from 7.2 to 10.8 from the centre.
void shadow(QPainter& p, const QWidget& w) {
    const QPointF c(w.width() / 2.0, w.height() / 2.0);
    const double r = std::min(w.width(), w.height()) / 2.0;
    p.setPen(QPen(primary(w), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.38, r * 0.38);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(c + d * r * 0.6, c + d * r * 0.9);
    }
}

// Drawn on a 24-unit grid, scaled by the smaller side and centred. A 48 by 36 widget gives a scale
// of 1.5 and a 6-pixel left offset.
void device(QPainter& p, const QWidget& w) {
    const double s = std::min(w.width() / 24.0, w.height() / 24.0);
    p.save();
    p.translate((w.width() - 24 * s) / 2, (w.height() - 24 * s) / 2);
    p.scale(s, s);
    p.setPen(QPen(primary(w), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 5, 15, 10), 1.5, 1.5); // lid
    p.drawLine(QPointF(0.5, 17.5), QPointF(15, 17.5)); // base
    p.drawRoundedRect(QRectF(18, 8, 5, 10), 1.2, 1.2); // phone
    p.restore();
}
} // namespace InspectorGlyphs

// Makes a caption label in the smaller caption font, centred under its icon.
QLabel* inspectorCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont(label->font()));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The indent lines the title up slightly inside its plate's edge.
QLabel* inspectorSectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(kTitleIndent, 0, 0, 0);
    return label;
}

// Returns the whole section. rows is written without a check and receives the plate's layout,
// where callers add their rows.
QWidget* inspectorSection(const QString& title, QVBoxLayout** rows, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(kColumnMargin, 0, kColumnMargin, 0);
    v->setSpacing(4);
    v->addWidget(inspectorSectionTitle(title, box));
    auto* plate = new QFrame(box);
    plate->setObjectName(QStringLiteral("inspectorPlate"));
    // The object-name selector keeps the rounded background on the plate alone, not on the widgets
    // inside it.
    plate->setStyleSheet(
        QStringLiteral("#inspectorPlate { background: palette(base); border-radius: 8px; }"));
    *rows = new QVBoxLayout(plate);
    (*rows)->setContentsMargins(8, 6, 8, 6);
    (*rows)->setSpacing(6);
    v->addWidget(plate);
    return box;
}

// Puts the icon over its caption in column 0, which spans both grid rows when there is a slider.
// The values go on row 0 and the slider under them in column 1. The grid becomes row's layout, so
// row must not already have one.
void layoutInspectorRow(QWidget* row, QWidget* icon, QLabel* caption, const QList<QWidget*>& values,
                        QSlider* slider) {
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    // The label column has one width in every row, so every slider and every field starts
    // at the same x.
    auto* label = new QWidget(row);
    label->setFixedWidth(labelColumnWidth(row));
    auto* stack = new QVBoxLayout(label);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addWidget(caption);
    grid->addWidget(label, 0, 0, slider ? 2 : 1, 1, Qt::AlignVCenter);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // The leading stretch pushes the values to the right edge, where their fixed widths line them
    // up.
    line->addStretch(1);
    for (QWidget* value : values)
        line->addWidget(value, 0, Qt::AlignVCenter);
    grid->addLayout(line, 0, 1);
    if (slider) grid->addWidget(slider, 1, 1);
    // Column 1 takes all spare width, so the slider runs from the label column to the row's right
    // edge.
    grid->setColumnStretch(1, 1);
}

namespace {
// One of the stepper's arrows, drawn as a small chevron.
class StepArrow : public QAbstractButton {
public:
    // Auto-repeat makes a held arrow keep firing clicked, so the target keeps stepping.
    StepArrow(bool up, QWidget* parent) : QAbstractButton(parent), m_up(up) {
        setFixedSize(14, 10);
        setAutoRepeat(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::WindowText);
        // The ink is fully opaque while pressed, 0.85 under the pointer, and 0.6 otherwise.
        ink.setAlphaF(isDown() ? 1.0f : underMouse() ? 0.85f : 0.6f);
        p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() / 2.0, height() / 2.0);
        // For the up arrow, the chevron's ends sit 1.5 below the centre and its tip 1.5 above it.
        // The sign flips for the down arrow.
        const double dy = m_up ? -1.5 : 1.5;
        QPainterPath chevron;
        chevron.moveTo(c + QPointF(-3, -dy));
        chevron.lineTo(c + QPointF(0, dy));
        chevron.lineTo(c + QPointF(3, -dy));
        p.drawPath(chevron);
    }

private:
    bool m_up;
};
} // namespace

// Two arrows are stacked with no gaps, and each click steps the target spin box up or down by one.
Stepper::Stepper(QAbstractSpinBox* target, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_up = new StepArrow(true, this);
    m_down = new StepArrow(false, this);
    m_up->setToolTip(QStringLiteral("Increase"));
    m_down->setToolTip(QStringLiteral("Decrease"));
    v->addWidget(m_up);
    v->addWidget(m_down);
    // The QPointer means clicks do nothing once the field has been deleted.
    QPointer<QAbstractSpinBox> field(target);
    connect(m_up, &QAbstractButton::clicked, this, [field] {
        // stepBy is virtual, so on a NumberField any typed text is committed first and then the
        // step is taken.
        if (field) field->stepBy(1);
    });
    connect(m_down, &QAbstractButton::clicked, this, [field] {
        if (field) field->stepBy(-1);
    });
}
