/*
 * Changes a palette's canvas aspect ratio from a compact button, a popover and a swap icon. One
 * undoable path carries the changes: selectAspectRatio records the old ratio and applies the new
 * one in the canvas spring. The swap icon, the quick-ratio buttons and the custom entry all go
 * through it, and the entry's text is first read by parseAspectRatioText. The button only toggles
 * the popover. The button's and the entry's text follow the canvas through its aspectRatioChanged
 * signal, not through what the user typed.
 */
#include "presets/AspectRatioPanel.h"

#include "document/CanvasManager.h"
#include "document/ImagePaletteContext.h"
#include "platform/Icons.h"
#include "platform/UndoManager.h"
#include "presets/SocialMediaSizes.h"
#include "shared/ChangeAnimation.h"
#include "shared/NumberText.h"
#include "shared/PopoverFrame.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// A null context does nothing. The old ratio is read inside the animation block, before
// applyAspectRatio runs, so the undo closure holds the ratio that was in effect at the call.
void selectAspectRatio(ImagePaletteContext* ctx, const AspectRatio& ratio) {
    if (!ctx) return;
    withAnimation(Springs::canvas, [&] {
        const AspectRatio old = ctx->canvasManager()->aspectRatio();
        ctx->undoManager()->registerUndo(ctx, [ctx, old] { ctx->setAspectRatio(old); });
        ctx->applyAspectRatio(ratio);
    });
}

void swapAspectRatio(ImagePaletteContext* ctx) {
    if (!ctx) return;
    // Auto has no sides to swap, so it goes back through selectAspectRatio unchanged. For example,
    // custom(16, 9) becomes custom(9, 16).
    const AspectRatio current = ctx->canvasManager()->aspectRatio();
    selectAspectRatio(ctx,
                      current.isAuto() ? current : AspectRatio::custom(current.h(), current.w()));
}

namespace {
// Beyond the signed 64-bit range the text form has no meaning.
bool hasTextForm(double v) { return v < 9.2e18; }
} // namespace

std::optional<AspectRatio> parseAspectRatioText(const QString& text) {
    // SkipEmptyParts drops the empty pieces that extra colons make, so "::16::9:" splits into "16"
    // and "9" just as "16:9" does.
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() == 2) {
        const auto w = parseDecimal(pieces[0]);
        const auto h = parseDecimal(pieces[1]);
        // If either side fails to parse, the whole text is rejected.
        if (!w || !h) return std::nullopt;
        const AspectRatio ratio = AspectRatio::custom(*w, *h);
        // Parsing alone is not enough. "0:5" parses but is not usable, and a side at or above
        // 9.2e18 fails hasTextForm.
        if (ratio.isUsable() && hasTextForm(*w) && hasTextForm(*h)) return ratio;
        return std::nullopt;
    }
    // The whole text, lowercased, must equal "auto". "auto:" also splits into one piece, but the
    // colon stays in the text, so it gives nothing.
    if (pieces.size() == 1 && text.toLower() == QLatin1String("auto")) return AspectRatio();
    return std::nullopt;
}

AspectRatioPanel::AspectRatioPanel(ImagePaletteContext* ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    // As wide as its text: a long custom ratio ("1200:675") must not run into the swap icon.
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The label font is 85% of the button's default size.
    QFont footnote = m_button->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    m_button->setFont(footnote);
    // The filter only tracks Enter and Leave, for isHovering.
    m_button->installEventFilter(this);
    m_button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 4px; padding: 1px 4px; text-align: left; }"
        "QToolButton:hover { background: rgba(128, 128, 128, 0.12); }"));
    // A click while the popover is showing hides it.
    connect(m_button, &QToolButton::clicked, this, [this] { setIsPresent(!isPresent()); });
    row->addWidget(m_button);

    m_swap = new QToolButton(this);
    m_swap->setAutoRaise(true);
    m_swap->setIcon(Icons::symbol(QStringLiteral("arrow.left.arrow.right.circle")));
    m_swap->setIconSize(QSize(10, 10));
    m_swap->setFixedWidth(14);
    m_swap->setFocusPolicy(Qt::NoFocus);
    m_swap->setToolTip(QStringLiteral("Swap width and height"));
    // m_ctx is a QPointer, so once the context is gone, swapAspectRatio gets null and does
    // nothing.
    connect(m_swap, &QToolButton::clicked, this, [this] { swapAspectRatio(m_ctx); });
    row->addSpacing(2);
    row->addWidget(m_swap);

    // Must run before anything calls isPresent or setIsPresent, which dereference m_popover and
    // m_entry.
    buildPopover();
    m_button->setText(currentLabel());
    // Without a context the label is never updated and stays at the default ratio's text.
    if (m_ctx)
        connect(m_ctx->canvasManager(), &CanvasManager::aspectRatioChanged, this,
                &AspectRatioPanel::canvasRatioChanged);
}

AspectRatioPanel::~AspectRatioPanel() = default;

QString AspectRatioPanel::currentLabel() const {
    return m_ctx ? m_ctx->canvasManager()->aspectRatio().text() : AspectRatio().text();
}

bool AspectRatioPanel::isPresent() const {
    // The popover's visibility is the only open or closed state; nothing else records it.
    return m_popover->isVisible();
}

void AspectRatioPanel::setIsPresent(bool value) {
    // Asking for the current state does nothing, so a second open does not reset text the user is
    // typing.
    if (value == isPresent()) return;
    if (!value) {
        m_popover->hide();
        return;
    }
    // The entry shows the ratio of the moment each time the popover opens.
    m_entry->setText(currentLabel());
    m_popover->popup(m_button);
}

QString AspectRatioPanel::aspectRatio() const {
    return m_entry->text();
}

void AspectRatioPanel::setAspectRatioText(const QString& text) {
    m_entry->setText(text);
}

void AspectRatioPanel::submitCustom() {
    const std::optional<AspectRatio> ratio = parseAspectRatioText(m_entry->text());
    if (!ratio) {
        // An unparsable entry is put back to the canvas ratio instead of being left showing.
        m_entry->setText(currentLabel());
        return;
    }
    // The text then follows the canvas through canvasRatioChanged, not the typing.
    selectAspectRatio(m_ctx, *ratio);
}

void AspectRatioPanel::canvasRatioChanged() {
    m_button->setText(currentLabel());
    // Text typed but not yet submitted is replaced whenever the canvas ratio changes.
    m_entry->setText(currentLabel());
}

bool AspectRatioPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_button) {
        if (event->type() == QEvent::Enter) m_isHovering = true;
        if (event->type() == QEvent::Leave) m_isHovering = false;
    }
    // The filter observes only; it never consumes the event.
    return QWidget::eventFilter(watched, event);
}

void AspectRatioPanel::buildPopover() {
    m_popover = new PopoverFrame(this);
    auto* stack = new QVBoxLayout(m_popover);

    auto* custom = new QHBoxLayout;
    custom->setContentsMargins(5, 0, 5, 0);
    auto* label = new QLabel(QStringLiteral("Custom"), m_popover);
    label->setForegroundRole(QPalette::PlaceholderText);
    custom->addWidget(label);
    m_entry = new QLineEdit(m_popover);
    connect(m_entry, &QLineEdit::returnPressed, this, &AspectRatioPanel::submitCustom);
    custom->addWidget(m_entry, 1);
    stack->addLayout(custom);

    auto* quick = new QHBoxLayout;
    const QList<std::pair<QString, AspectRatio>> quickRatios{
        {QStringLiteral("Auto"), AspectRatio()},
        {QStringLiteral("1:1"), AspectRatio::custom(1, 1)},
        {QStringLiteral("2:1"), AspectRatio::custom(2, 1)},
        {QStringLiteral("3:2"), AspectRatio::custom(3, 2)},
        {QStringLiteral("4:3"), AspectRatio::custom(4, 3)},
        {QStringLiteral("5:4"), AspectRatio::custom(5, 4)},
        {QStringLiteral("16:9"), AspectRatio::custom(16, 9)},
    };
    for (const auto& [text, ratio] : quickRatios) {
        auto* button = new QToolButton(m_popover);
        button->setText(text);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        // The object names ("quick 16:9", and "platform …" below) let a button be found by name.
        button->setObjectName(QStringLiteral("quick ") + text);
        connect(button, &QToolButton::clicked, this,
                [this, ratio = ratio] { selectAspectRatio(m_ctx, ratio); });
        quick->addWidget(button);
    }
    stack->addLayout(quick);

    for (const QStringList& platforms : socialMediaPlatformRows()) {
        auto* line = new QHBoxLayout;
        for (const QString& platform : platforms) {
            // The factory keeps a QPointer, so if the context has gone by the time the factory
            // runs, it hands makeSocialMediaForm a null palette.
            QPointer<ImagePaletteContext> palette = m_ctx;
            auto* button = new MyPopover(
                platform,
                [palette, platform](QWidget* parent) {
                    return makeSocialMediaForm(palette, platform, parent);
                },
                m_popover);
            button->setObjectName(QStringLiteral("platform ") + platform);
            line->addWidget(button);
        }
        stack->addLayout(line);
    }
}
