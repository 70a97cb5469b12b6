#pragma once

#include "document/ImagePaletteContext.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

class CanvasPanel;
class DragHandler;
class ImagePaletteContext;
class ImageView;
class PaletteHost;
class PinButton;
class QAbstractButton;
class QPainter;

// The bar at the top of the image area: close button, drag grip and pin button.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(ImagePaletteContext* ctx, QWidget* parent = nullptr);

    QAbstractButton* closeButton() const { return m_close; }

    // Closes this palette's own window, found by its identifier; nothing when it is gone.
    void close();

private:
    QPointer<ImagePaletteContext> m_ctx;
    QAbstractButton* m_close = nullptr;
    DragHandler* m_drag = nullptr;
    PinButton* m_pin = nullptr;
};

// The root of a palette window: the image area beside the inspector column, sized from
// paletteSize (+200 each way for the image area, +230 for the column, which hides while the
// palette is pinned), with rounded corners. It owns the palette context.
class ImagePalette : public QWidget {
    Q_OBJECT
public:
    ImagePalette(ImagePaletteContext* ctx, PaletteHost* host, QWidget* parent = nullptr);
    ~ImagePalette() override;

    ImagePaletteContext* ctx() const { return m_ctx; }
    ImageView* imageView() const { return m_imageView; }
    QWidget* inspectorColumn() const { return m_inspector; }

    // What the palette paints beneath its children: its rounded plate and the column's edge.
    // The image area keeps it in its kept layer, so it is drawn here and there alike.
    void paintBackdrop(QPainter& painter) const;

    // The root's size for a palette size and pin state.
    static QSizeF rootSize(QSizeF paletteSize, bool pinned);

    // What fills the inspector column; the column stays empty without one.
    using InspectorFactory = std::function<QWidget*(ImagePaletteContext*, QWidget* parent)>;
    static void setInspectorFactory(InspectorFactory factory);

protected:
    // Tab and Backtab go round the controls in reading order: the toolbar, the tool dock,
    // the zoom picker, then the inspector from top to bottom, whatever order its rows were
    // made in; the image area's controls show while one of them holds the focus.
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout();

    QPointer<ImagePaletteContext> m_ctx;
    ImageView* m_imageView = nullptr;
    QWidget* m_inspector = nullptr;
};

// Makes the window of a palette the active one, when it is not, after a press in it.
void activatePaletteWindow(QWidget* palette);

// The size rule of every new palette: the content's size limited to the wanted size (0.7 of
// the screen) but at least 550 x 460, zoomed out (to a whole percentage) when the content does
// not fit.
void fitPaletteSize(ImagePaletteContext* ctx, double wantedWidth, double wantedHeight);

// Makes a palette whose window (the palette plus the column and margins) would not fit in
// `room` smaller until it does, zooming the content out as far as it then has to.
void fitPaletteInto(ImagePaletteContext* ctx, QSizeF room);

// Hosts the palette in a new palette window, wholly on the screen under the pointer (centred
// there, made smaller when that screen is), and brings it up in front of our other windows
// but pinned palettes, focused. The window takes ownership of the context. Returns the window.
CanvasPanel* presentPalette(PaletteHost* host, ImagePaletteContext* ctx);
