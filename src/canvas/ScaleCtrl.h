#pragma once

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

    // The values that need no entry of their own; "100%" is the start value of a canvas
    // (1.000000000000001), and exactly 1.0 also counts as known.
    static const QList<double>& presetScales();
    // Labels and values of the fixed entries, in menu order.
    static const QList<QPair<QString, double>>& fixedEntries();
    // t with two decimals, trailing zeros dropped, no grouping: 150 -> "150", 137.5 -> "137.5".
    static QString percentText(double t);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void choose(int index);

    QPointer<ImagePaletteContext> m_ctx;
    bool m_rebuilding = false;
};
