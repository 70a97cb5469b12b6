#include "palette/PaletteWindow.h"

#include "canvas/PropertiesInspector.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "palette/DragHandler.h"
#include "shared/FocusRing.h"
#include "shared/KeptPaint.h"
#include "palette/ImageView.h"
#include "palette/PaletteSymbols.h"
#include "palette/PinButton.h"
#include "shared/Panels.h"
#include "shared/WindowPixels.h"
#include "shared/WindowPlacement.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

ImagePalette::InspectorFactory& inspectorFactory() {
    static ImagePalette::InspectorFactory factory = [](ImagePaletteContext* ctx,
                                                       QWidget* parent) -> QWidget* {
        return new PropertiesInspector(ctx, parent);
    };
    return factory;
}

class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(22, 22);
        // Reached with Tab; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QObject::tr("Close"));
        setAccessibleName(QObject::tr("Close"));
        // Everything its painting reads besides its size.
        auto* shadow = new KeptDropShadow(
            [this] {
                return QByteArray::number(isDown()) + ' ' +
                       QByteArray::number(palette().color(QPalette::Window).rgba()) + ' ' +
                       QByteArray::number(palette().color(QPalette::WindowText).rgba());
            },
            this);
        shadow->setBlurRadius(4);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.33));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        p.fillPath(plate, PaletteSymbols::material(palette().color(QPalette::Window),
                                                   isDown() ? 255 : 215));
        PaletteSymbols::xmark(p, QRectF(rect()).adjusted(2, 2, -2, -2),
                              palette().color(QPalette::WindowText));
    }
};

} // namespace

Toolbar::Toolbar(ImagePaletteContext* ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(5);
    m_close = new CloseButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_drag = new DragHandler(ctx, this);
    m_pin = new PinButton(ctx, this);
    row->addWidget(m_close);
    row->addStretch(1);
    row->addWidget(m_drag);
    row->addWidget(m_pin);
    row->addStretch(1);
    setFixedHeight(48);
    connect(m_close, &QAbstractButton::clicked, this, &Toolbar::close);
}

void Toolbar::close() {
    // The palette's window listens to its own context; no lookup by the window's name.
    if (m_ctx) m_ctx->requestClose();
}

ImagePalette::ImagePalette(ImagePaletteContext* ctx, PaletteHost* host, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    ctx->setParent(this);
    setFocusPolicy(Qt::NoFocus);
    showKeyboardFocus(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_imageView = new ImageView(ctx, host, this);
    // Where the keyboard goes when a control that held it goes away: Return there never
    // closes the palette.
    setFocusRest(m_imageView);
    row->addWidget(m_imageView);
    connect(ctx, &ImagePaletteContext::isPinnedChanged, this, &ImagePalette::applyLayout);
    connect(ctx, &ImagePaletteContext::paletteSizeChanged, this, &ImagePalette::applyLayout);
    applyLayout();
}

ImagePalette::~ImagePalette() = default;

void ImagePalette::setInspectorFactory(InspectorFactory factory) {
    inspectorFactory() = std::move(factory);
}

QSizeF ImagePalette::rootSize(QSizeF paletteSize, bool pinned) {
    return {paletteSize.width() + (pinned ? 200 : 430), paletteSize.height() + 200};
}

void ImagePalette::applyLayout() {
    if (!m_ctx) return;
    const bool pinned = m_ctx->isPinned();
    const QSizeF palette = m_ctx->paletteSize();
    // Pinning drops the column; unpinning brings back a fresh inspector.
    if (pinned && m_inspector) {
        delete m_inspector;
        m_inspector = nullptr;
    } else if (!pinned && !m_inspector) {
        m_inspector = new QWidget(this);
        m_inspector->setObjectName(QStringLiteral("inspectorColumn"));
        auto* column = new QVBoxLayout(m_inspector);
        column->setContentsMargins(0, 0, 0, 0);
        if (inspectorFactory()) {
            // The inspector fills the column's height; its form scrolls inside it.
            if (QWidget* inspector = inspectorFactory()(m_ctx, m_inspector))
                column->addWidget(inspector, 1);
        }
        layout()->addWidget(m_inspector);
        m_inspector->show();
    }
    m_imageView->setFixedSize(QSizeF(palette.width() + 200, palette.height() + 200).toSize());
    if (m_inspector) m_inspector->setFixedSize(QSizeF(230, palette.height() + 200).toSize());
    // The palette paints its whole area, and a point more where its size would leave the last
    // pixel row or column of its window to no painter at this factor.
    const QScreen* screen = this->screen();
    setFixedSize(paintedWindowSize(rootSize(palette, pinned).toSize(),
                                   screen ? screen->devicePixelRatio() : 1.0));
    if (QWidget* w = window(); w != this) {
        w->setFixedSize(size());
    }
    update();
}

bool ImagePalette::focusNextPrevChild(bool next) {
    m_imageView->setControlsReachable(true);
    const bool moved = focusNextInLayoutOrder(this, next);
    m_imageView->setControlsReachable(false);
    return moved;
}

void ImagePalette::mousePressEvent(QMouseEvent* event) {
    // A press in an empty part of the palette (the column below the inspector, the margin of a
    // pinned palette) makes it the window the keyboard works in, whatever the window manager
    // does with clicks; the window may still take the press to move.
    activatePaletteWindow(this);
    event->ignore();
}

void activatePaletteWindow(QWidget* palette) {
    if (palette && !palette->isActiveWindow()) palette->window()->activateWindow();
}

void ImagePalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBackdrop(p);
}

void ImagePalette::paintBackdrop(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    drawInWindowPixels(p);
    p.fillPath(outlineInWindowPixels(this, 10),
               PaletteSymbols::material(palette().color(QPalette::Window), 250));
    p.restore();
    if (m_inspector) {
        // The column's edge against the image area.
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.1);
        p.setPen(QPen(edge, 1));
        const double x = m_inspector->geometry().left() + 0.5;
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    p.restore();
}

void fitPaletteSize(ImagePaletteContext* ctx, double wantedWidth, double wantedHeight) {
    if (!ctx) return;
    const Device* device = ctx->canvasManager()->device();
    const double w = device->width();
    const double h = device->height();
    const double width = std::max(w > wantedWidth ? wantedWidth : w, 550.0);
    const double height = std::max(h > wantedHeight ? wantedHeight : h, 460.0);
    ctx->setPaletteSize({width, height});
    if (height < h || width < w)
        ctx->canvasManager()->setCanvasScale(CanvasManager::fittingScale({w, h}, {width, height}));
}

void fitPaletteInto(ImagePaletteContext* ctx, QSizeF room) {
    if (!ctx) return;
    const QSizeF chrome = ImagePalette::rootSize(QSizeF(0, 0), ctx->isPinned());
    const QSizeF palette = ctx->paletteSize();
    const double width = std::max(1.0, std::min(palette.width(), room.width() - chrome.width()));
    const double height =
        std::max(1.0, std::min(palette.height(), room.height() - chrome.height()));
    if (width >= palette.width() && height >= palette.height()) return;
    ctx->setPaletteSize({width, height});
    const Device* device = ctx->canvasManager()->device();
    const double fit = std::min(width / device->width(), height / device->height());
    if (fit < ctx->canvasManager()->canvasScale()) ctx->canvasManager()->setCanvasScale(fit);
}

CanvasPanel* presentPalette(PaletteHost* host, ImagePaletteContext* ctx) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Within the screen's available pixels as the X server has them: its size in points is
    // rounded, and a palette as large may be a pixel wider or taller than the screen.
    if (screen) fitPaletteInto(ctx, largestPaintedWithin(pixelArea(screen)).size());
    auto* root = new ImagePalette(ctx, host);
    CanvasPanel* window = makeCanvasWindow(ctx->windowID(), root);
    QObject::connect(ctx, &ImagePaletteContext::closeRequested, window, &QWidget::close);
    window->setFixedSize(root->size());
    // The canvas holds the keyboard when the window opens (its keys edit the shapes); Tab
    // goes on from there to the toolbar.
    root->imageView()->setFocus(Qt::OtherFocusReason);
    // Where the window manager would put it, a large palette may hang off the screen.
    centreWindow(window, nullptr);
    // The new palette is what the user works on now: in front of the guide too.
    stepBackFloatingWindows();
    presentWindow(window);
    setCollectionBehavior(window, CollectionBehavior::palette);
    return window;
}
