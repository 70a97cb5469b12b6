#pragma once

#include "shared/KeptPaint.h"

#include <QComboBox>
#include <QList>
#include <QPointer>

class ImagePaletteContext;

// The zoom picker over the palette's canvas: shows canvasScale as a percentage and offers
// twelve fixed levels. Choosing one animates the zoom there; no limits and no undo (the limits
// belong to CanvasManager::zoom, which the gestures use).
class ScaleCtrl : public QComboBox {
    Q_OBJECT
public:
    explicit ScaleCtrl(ImagePaletteContext* ctx, QWidget* parent = nullptr);

    // Labels and values of the fixed entries, in menu order; "100%" is the start value of a
    // canvas (1.000000000000001).
    static const QList<QPair<QString, double>>& fixedEntries();
    // The fixed entry a zoom of `scale` shows selected: the one labelled with its percentage;
    // -1 where none is, and the picker shows an entry of its own at the top.
    static int entryOf(double scale);
    // t with two decimals, trailing zeros dropped, no grouping: 150 -> "150", 137.5 -> "137.5".
    static QString percentText(double t);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void choose(int index);

    QPointer<ImagePaletteContext> m_ctx;
    bool m_rebuilding = false;
    KeptPaint m_kept;
};
