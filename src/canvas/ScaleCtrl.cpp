/*
 * A zoom combo box bound to the canvas manager's scale. rebuild refills the items whenever the
 * scale changes: the twelve fixed levels, led by an extra entry for the current scale when no
 * level's label matches it, with the matching entry selected. m_rebuilding keeps choose from
 * acting while the items are replaced. choose animates the canvas to the picked item's stored
 * scale, and paintEvent replaces the combo's look with a rounded plate, the label and a chevron,
 * passed to m_kept under a key built from its inputs.
 */
#include "canvas/ScaleCtrl.h"

#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "shared/ChangeAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionComboBox>

ScaleCtrl::ScaleCtrl(ImagePaletteContext* ctx, QWidget* parent) : QComboBox(parent), m_ctx(ctx) {
    // Focus comes only from tabbing, so clicking the picker does not take focus from the canvas.
    setFocusPolicy(Qt::TabFocus);
    // The width follows the longest label, including an extra entry such as "137.5%"; rebuild
    // calls updateGeometry after changing the items.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFrame(false);
    // activated fires only on a user's choice, so setCurrentIndex inside rebuild never reaches
    // choose.
    connect(this, &QComboBox::activated, this, &ScaleCtrl::choose);
    if (ctx)
        connect(ctx->canvasManager(), &CanvasManager::canvasScaleChanged, this,
                &ScaleCtrl::rebuild);
    rebuild();
}

const QList<QPair<QString, double>>& ScaleCtrl::fixedEntries() {
    // Built once; the "100%" entry carries the canvas start scale, so picking it returns the
    // canvas exactly to its starting zoom.
    static const QList<QPair<QString, double>> entries{
        {"20%", 0.2},   {"30%", 0.3},  {"40%", 0.4},
        {"50%", 0.5},   {"60%", 0.6},  {"70%", 0.7},
        {"80%", 0.8},   {"90%", 0.9},  {"100%", CanvasManager::startScale()},
        {"125%", 1.25}, {"150%", 1.5}, {"200%", 2.0}};
    return entries;
}

int ScaleCtrl::entryOf(double scale) {
    // By what the picker shows rather than by the exact double: a canvas starts a hair above
    // 1 (see CanvasManager::startScale), a fit can land exactly on 1 or a rounding off a level,
    // and each of these is the level whose percentage it reads as.
    const QString shown = percentText(scale * 100) + u'%';
    const auto& entries = fixedEntries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].first == shown) return i;
    return -1;
}

QString ScaleCtrl::percentText(double t) {
    // Traces: 150.0 gives "150.00", then the loop chops to "150." and "150"; -0.001 gives "-0.00",
    // chopped to "-0", which is returned as "0".
    const double rounded = QString::number(t, 'f', 2).toDouble();
    QString text = QString::number(rounded, 'f', 2);
    // Chopping stops once no '.' remains, so the zeros of a whole number such as 100 are kept.
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

void ScaleCtrl::rebuild() {
    // Without a context the picker stays empty.
    if (!m_ctx) return;
    const double scale = m_ctx->canvasManager()->canvasScale();
    m_rebuilding = true;
    clear();
    const int entry = entryOf(scale);
    // The extra entry takes index 0 only when no level matches, so the index from entryOf needs no
    // shift in the other case.
    if (entry < 0) addItem(percentText(scale * 100) + u'%', scale);
    for (const auto& [label, value] : fixedEntries())
        addItem(label, value);
    // With the extra entry present, index 0 is that entry, holding the current scale.
    setCurrentIndex(entry < 0 ? 0 : entry);
    m_rebuilding = false;
    updateGeometry();
}

void ScaleCtrl::choose(int index) {
    // Ignores the items' own churn during rebuild and a choice without a context or item.
    if (m_rebuilding || !m_ctx || index < 0) return;
    const double value = itemData(index).toDouble();
    // The zoom uses its own spring rather than Springs::canvas, and sets the scale directly, with
    // no undo step.
    withAnimation(SpringSpec{0.5, 1.0, 0.0},
                  [&] { m_ctx->canvasManager()->setCanvasScale(value); });
}

void ScaleCtrl::paintEvent(QPaintEvent*) {
    // A quiet label on a translucent rounded plate rather than a raised combo box.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlpha(170);
    const QColor text = palette().color(QPalette::WindowText);
    const QString label = currentText();
    // The key joins the plate colour, text colour, font and label, every drawing input besides the
    // size, which is passed separately.
    const QByteArray look = QByteArray::number(fill.rgba64()) + ' ' +
                            QByteArray::number(text.rgba64()) + ' ' + font().key().toUtf8() +
                            ' ' + label.toUtf8();
    m_kept.paint(p, size(), look, [&](QPainter& kept) {
        QPainterPath plate;
        // Inset by half a pixel so the antialiased edge stays inside the widget.
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        kept.fillPath(plate, fill);
        kept.setFont(font());
        kept.setPen(text);
        // The text area leaves 5 px on the left and 14 px on the right, clear of the chevron
        // centred 9 px from the right edge.
        kept.drawText(rect().adjusted(5, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        QPainterPath chevron;
        // The chevron spans 6 px across and 3 px down from its centre.
        const QPointF c(width() - 9, height() / 2.0);
        chevron.moveTo(c + QPointF(-3, -1.5));
        chevron.lineTo(c + QPointF(0, 1.5));
        chevron.lineTo(c + QPointF(3, -1.5));
        kept.setPen(QPen(text, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        kept.drawPath(chevron);
    });
}
