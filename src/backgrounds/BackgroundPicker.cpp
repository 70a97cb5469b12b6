#include "backgrounds/BackgroundPicker.h"

#include "backgrounds/BackgroundImages.h"
#include "backgrounds/BackgroundView.h"
#include "backgrounds/PatternBackground.h"
#include "document/BackgroundManager.h"
#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "platform/Spring.h"
#include "shared/NamedColors.h"
#include "shared/WindowPixels.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
const Spring shapeSpring{0.2, 1.0};

QPainterPath roundedSquare(double side, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(-side / 2, -side / 2, side, side), radius, radius);
    return path;
}

// The card the tiles scroll over: the window's colour within the tab's lighter frame. It paints
// its fill itself rather than filling its background, which would make it a widget that paints
// every pixel of itself, whose area its window's painting then leaves to it: where its edge
// ends on a half pixel (a fractional factor), that column would be left to neither. Painted
// over the frame, such a column shows the one or the other.
class SwatchCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
    }
};
} // namespace

BackgroundTile::BackgroundTile(ImagePaletteContext* ctx, bool grows, QWidget* parent)
    : QAbstractButton(parent), m_ctx(ctx), m_grows(grows) {
    setFixedSize(tileSize, tileSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &BackgroundTile::select);
}

void BackgroundTile::setHovered(bool hovered) {
    if (!m_grows) return;
    const double target = hovered ? 1.05 : 1.0;
    if (m_scale == target) return;
    m_scale = target;
    animateSpring(this, "scale", m_shownScale, target, shapeSpring, [this](double v) {
        m_shownScale = v;
        update();
    });
}

void BackgroundTile::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void BackgroundTile::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void BackgroundTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_shownScale, m_shownScale);
    const double side = faceSide();
    if (hasShadow()) {
        // A faint one-point rim of shadow all round.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 48));
        painter.drawPath(roundedSquare(side + 1, 8.5));
    }
    painter.save();
    painter.setClipPath(roundedSquare(side, 8));
    paintFace(painter, side);
    painter.restore();
}

BackgroundButton::BackgroundButton(ImagePaletteContext* ctx, const QString& backgroundId,
                                   std::function<void()> onClick, QWidget* parent)
    : BackgroundTile(ctx, true, parent), m_backgroundId(backgroundId),
      m_onClick(std::move(onClick)) {
    // Named by its colours ("Pink to orange"), not by its catalogue id.
    if (ctx)
        if (auto preview = ctx->canvasManager()->backgroundManager()->preview(backgroundId);
            preview && !preview->colors.isEmpty()) {
            const QString first = NamedColors::nameOf(preview->colors.front());
            const QString last = NamedColors::nameOf(preview->colors.back());
            setToolTip(first == last ? first : first + QStringLiteral(" to ") + last.toLower());
        }
}

void BackgroundButton::select() {
    if (m_onClick) {
        m_onClick();
        return;
    }
    if (!m_ctx) return;
    BackgroundManager* manager = m_ctx->canvasManager()->backgroundManager();
    m_ctx->selectBackground(manager->background(m_backgroundId));
}

void BackgroundButton::paintFace(QPainter& painter, double side) {
    MyBackground preview = BackgroundManager::clearGradientPreview();
    if (m_ctx)
        if (auto found = m_ctx->canvasManager()->backgroundManager()->preview(m_backgroundId))
            preview = *found;
    paintGradientBackground(painter, QRectF(-side / 2, -side / 2, side, side), preview.colors);
}

CustomBackgroundButton::CustomBackgroundButton(ImagePaletteContext* ctx,
                                               CustomBackground* background, Content content,
                                               QWidget* parent)
    : BackgroundTile(ctx, true, parent), m_background(background), m_content(std::move(content)) {
    if (!background) return;
    setToolTip(background->id() == QLatin1String("22") ? QStringLiteral("Pattern")
                                                       : QStringLiteral("Picture"));
}

void CustomBackgroundButton::select() {
    if (m_ctx) m_ctx->selectBackground(m_background);
}

void CustomBackgroundButton::paintFace(QPainter& painter, double side) {
    if (m_content) m_content(painter, QRectF(-side / 2, -side / 2, side, side));
}

NoBackgroundButton::NoBackgroundButton(ImagePaletteContext* ctx, QWidget* parent)
    : BackgroundTile(ctx, false, parent) {
    setToolTip(QStringLiteral("No background"));
}

void NoBackgroundButton::select() {
    if (!m_ctx) return;
    BackgroundManager* manager = m_ctx->canvasManager()->backgroundManager();
    // A fresh empty background, kept by the catalogue for the undo steps that point at it.
    m_ctx->selectBackground(new BgView(QStringLiteral("0"), manager));
}

void NoBackgroundButton::paintFace(QPainter& painter, double side) {
    const QColor text = palette().color(QPalette::WindowText);
    QColor strong = text;
    strong.setAlphaF(0.5);
    QColor faint = text;
    faint.setAlphaF(0.25);
    strong = strong.lighter(115);
    faint = faint.lighter(120);
    const double cell = side / 3;
    painter.save();
    painter.setClipPath(roundedSquare(21.5, 7));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const bool cornerOrCentre = (row + col) % 2 == 0;
            painter.fillRect(QRectF(-side / 2 + col * cell, -side / 2 + row * cell, cell, cell),
                             cornerOrCentre ? strong : faint);
        }
    painter.restore();
}

Backgrounds::Backgrounds(ImagePaletteContext* ctx, QWidget* parent) : QTabWidget(parent) {
    // The tab's page holds the area in a layout, so the page (and the frame round it) asks for
    // the area's 125 points, not for the whole grid the area scrolls over.
    auto* page = new SwatchCard(this);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(page);
    pageLayout->addWidget(m_scroll);
    m_scroll->setFixedHeight(125);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // Tab goes to the tiles, not to the area that holds them; the one tab has nothing to
    // choose between.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    // The 125-point area shows four whole rows and no sliver of a fifth, and the scroll stops
    // only at whole rows, so no position cuts a row in half.
    constexpr int rowGap = 8;
    constexpr int rowPitch = BackgroundTile::tileSize + rowGap;
    // Room above each row at its scroll stop for the tiles' rim and their growth on hover.
    constexpr int rim = 2;
    auto* grid = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(grid);
    column->setSpacing(rowGap);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    bar->setSingleStep(rowPitch);
    connect(bar, &QScrollBar::valueChanged, bar, [bar](int value) {
        const int snapped = (value + rowPitch / 2) / rowPitch * rowPitch;
        if (snapped != value) bar->setValue(std::min(snapped, bar->maximum()));
    });

    BackgroundManager* manager = ctx ? ctx->canvasManager()->backgroundManager() : nullptr;
    auto custom = [&](const char* id) {
        CustomBackground* background =
            manager ? manager->background(QString::fromLatin1(id)) : nullptr;
        CustomBackgroundButton::Content content;
        if (qstrcmp(id, "22") == 0)
            content = &paintPatternTile;
        else
            content = [name = QStringLiteral("bg") + QString::fromLatin1(id)](QPainter& painter,
                                                                              const QRectF& tile) {
                BackgroundImages::paintStretched(painter, tile, name);
            };
        return new CustomBackgroundButton(ctx, background, content, grid);
    };
    auto swatches = [&](std::initializer_list<const char*> ids) {
        QList<BackgroundTile*> tiles;
        for (const char* id : ids)
            tiles << new BackgroundButton(ctx, QString::fromLatin1(id), {}, grid);
        return tiles;
    };

    QList<BackgroundTile*> first{new NoBackgroundButton(ctx, grid), custom("22"), custom("23"),
                                 custom("24")};
    first << swatches({"19", "21"});
    m_rows << first << swatches({"13", "14", "15", "16", "17", "18"})
           << swatches({"1", "2", "3", "4", "5", "6"})
           << swatches({"7", "8", "9", "10", "11", "12"})
           << swatches({"101", "102", "103", "112", "104", "105"})
           << swatches({"106", "107", "108", "109", "110", "111"});
    for (const QList<BackgroundTile*>& tiles : m_rows) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(3, 0, 3, 0);
        row->setSpacing(6);
        row->addStretch(1);
        for (BackgroundTile* tile : tiles)
            row->addWidget(tile, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
    }
    // Room below the last row so that the last scroll stop is a whole row too.
    const int rows = int(m_rows.size());
    column->setContentsMargins(0, rim, 0,
                               125 + (rows - 4) * rowPitch - rim -
                                   rows * BackgroundTile::tileSize - (rows - 1) * rowGap);
    setContentPaintedBeneath(m_scroll, grid);
    addTab(page, QStringLiteral("Color"));
    tabBar()->setFocusPolicy(Qt::NoFocus);
    // As high as the tab, its frame and the swatch area: no empty band inside the frame.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}
