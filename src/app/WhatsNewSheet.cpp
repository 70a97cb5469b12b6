/*
 * Builds a window-modal dialog for one WhatsNew entry: a large bold centred title, one grid row
 * per feature with an accent-tinted 30-point icon beside a bold title and a wrapping subtitle, an
 * accent-filled default button that accepts the dialog, and a flat accent-coloured button that
 * hands the entry's URL to the opener. Once the widgets exist, the constructor measures the title
 * against the room that the parent window and the screen allow. It shrinks the title type a little
 * if needed, then fixes the dialog to the size its layout asks for.
 */
#include "app/WhatsNewSheet.h"

#include "platform/Icons.h"
#include "shared/DialogFrame.h"
#include "shared/FocusRing.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

WhatsNewSheet::WhatsNewSheet(const WhatsNew& whatsNew, AppServices::UrlOpener openUrl,
                             QWidget* parent)
    : QDialog(parent), m_primary(new QPushButton(whatsNew.primaryActionTitle, this)),
      m_secondary(new QPushButton(whatsNew.secondaryActionTitle, this)) {
    setWindowModality(Qt::WindowModal);
    showKeyboardFocus(this);
    setWindowTitle(whatsNew.title);
    // The palette's highlight colour is the one accent used for the icons, the filled primary
    // button and the secondary button's text.
    const QColor accent = palette().color(QPalette::Highlight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 16);
    layout->setSpacing(14);
    auto* title = new QLabel(whatsNew.title, this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* features = new QGridLayout;
    features->setHorizontalSpacing(16);
    features->setVerticalSpacing(8);
    int row = 0;
    for (const WhatsNewFeature& feature : whatsNew.features) {
        auto* icon = new QLabel(this);
        icon->setPixmap(Icons::symbol(feature.symbol, accent).pixmap(QSize(30, 30)));
        features->addWidget(icon, row, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* title = new QLabel(feature.title, this);
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto* subtitle = new QLabel(feature.subtitle, this);
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        text->addWidget(title);
        text->addWidget(subtitle);
        features->addLayout(text, row, 1);
        ++row;
    }
    // Only the text column stretches, so the icons keep their width and the subtitles take the
    // rest.
    features->setColumnStretch(1, 1);
    layout->addLayout(features);
    layout->addStretch();

    m_primary->setDefault(true);
    m_primary->setMinimumHeight(32);
    m_primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                            "border-radius: 6px; padding: 6px 12px; }")
                                 .arg(accent.name()));
    layout->addWidget(m_primary);
    m_secondary->setFlat(true);
    m_secondary->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(accent.name()));
    layout->addWidget(m_secondary, 0, Qt::AlignHCenter);

    connect(m_primary, &QPushButton::clicked, this, &QDialog::accept);
    // The lambda captures this local copy of the URL, so it never refers to the whatsNew reference
    // after the constructor returns; a null opener makes the click do nothing.
    const QUrl details = whatsNew.secondaryActionUrl;
    connect(m_secondary, &QPushButton::clicked, this, [openUrl, details] {
        if (openUrl) openUrl(details);
    });

    // As wide as its title on one line (at least 460), but no wider than the window it is shown
    // over (the sheet lies within it) or the screen, where a longer title wraps; the sheet
    // keeps the size its content asks for.
    const QMargins margins = layout->contentsMargins();
    int room = 0;
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        room = screen->availableGeometry().width() * 9 / 10;
    // Example: an available screen width of 1920 gives 1728, and a parent window 800 wide narrows
    // room to 800; if no screen is found, the parent window's width alone is used.
    if (parent) room = room > 0 ? std::min(room, parent->window()->width()) : parent->window()->width();
    int titleRoom = title->fontMetrics().horizontalAdvance(whatsNew.title) + 2;
    if (room > 0 && titleRoom > room - margins.left() - margins.right()) {
        // A little smaller type before a second line.
        const int fits = room - margins.left() - margins.right();
        // Example: with room 800 and margins 32 + 32, fits is 736, so a title 900 wide scales its
        // size by 736/900, about 0.82, which stays above the floor of 0.8 of the enlarged size; a
        // longer title stops at 0.8 and wraps.
        titleFont.setPointSizeF(std::max(titleFont.pointSizeF() * fits / titleRoom,
                                         title->font().pointSizeF() * 0.8));
        title->setFont(titleFont);
        titleRoom = std::min(title->fontMetrics().horizontalAdvance(whatsNew.title) + 2, fits);
    }
    title->setMinimumWidth(titleRoom);
    // With room 800 the minimum is 460; only a room narrower than 460 lowers it.
    setMinimumWidth(room > 0 ? std::min(460, room) : 460);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frameAsDialog(this);
}
