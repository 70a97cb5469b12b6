#include "app/WhatsNewSheet.h"

#include "platform/Icons.h"
#include "shared/DialogFrame.h"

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
    setWindowTitle(whatsNew.title);
    const QColor accent = palette().color(QPalette::Highlight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 20);
    layout->setSpacing(20);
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
    features->setVerticalSpacing(14);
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
    const QUrl details = whatsNew.secondaryActionUrl;
    connect(m_secondary, &QPushButton::clicked, this, [openUrl, details] {
        if (openUrl) openUrl(details);
    });

    // As wide as its title on one line (at least 460), up to the screen's width, where a
    // longer title wraps; the sheet keeps the size its content asks for.
    const QMargins margins = layout->contentsMargins();
    int titleRoom = title->fontMetrics().horizontalAdvance(whatsNew.title) + 2;
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        titleRoom = std::min(titleRoom, screen->availableGeometry().width() * 9 / 10 -
                                            margins.left() - margins.right());
    title->setMinimumWidth(titleRoom);
    setMinimumWidth(460);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frameAsDialog(this);
}
