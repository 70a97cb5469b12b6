/*
 * Holds a fixed table of platform image sizes and builds the widgets that pick from it. The table
 * is built once, on the first call of socialMediaSizes, in display order. makeSocialMediaForm
 * filters the table by platform, groups consecutive rows of one section under a header, and gives
 * each row a button that applies the row's proportion to the palette. MyPopover is a toggle
 * button; its frame, and the content its factory makes, are created only on the first open and
 * reused afterwards.
 */
#include "presets/SocialMediaSizes.h"

#include "document/ImagePaletteContext.h"
#include "presets/AspectRatioPanel.h"
#include "shared/PopoverFrame.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QList<SocialMediaSize> buildTable() {
    QList<SocialMediaSize> rows;
    // Each row keeps its platform, section and name as given. Only w:h matters to ratio(), so some
    // rows give bare proportions such as 2 by 3 instead of pixels.
    auto add = [&](const char* platform, const char* section, const char* name, double w,
                   double h) {
        rows.append({QString::fromUtf8(platform), QString::fromUtf8(section),
                     QString::fromUtf8(name), w, h});
    };
    // Profile sections are an avatar square and a banner.
    auto profile = [&](const char* platform, double avatar, double bannerW, double bannerH) {
        add(platform, "Profile", "Avatar", avatar, avatar);
        add(platform, "Profile", "Banner", bannerW, bannerH);
    };
    add("Twitter", "Tweets", "Single Image(Landscape)", 1200, 675);
    add("Twitter", "Tweets", "Single Image(Portrait)", 675, 1200);
    add("Twitter", "Tweets", "Two Images", 700, 800);
    add("Twitter", "Tweets", "Three Images(Left)", 700, 800);
    add("Twitter", "Tweets", "Three Images(Right)", 1200, 686);
    add("Twitter", "Tweets", "Four Images", 1200, 600);
    add("Twitter", "Ads", "Website Abstract Card Thumbnail", 400, 400);
    add("Twitter", "Ads", "Ad:Tweets", 600, 335);
    add("Twitter", "Ads", "Ad:Web Card Image", 800, 418);
    add("Twitter", "Ads", "Ad:App Card Image", 800, 800);
    // Adds Profile/Avatar at 400 by 400 and Profile/Banner at 1500 by 500.
    profile("Twitter", 400, 1500, 500);
    add("Facebook", "", "Timeline Image(Landscape)", 1200, 630);
    add("Facebook", "", "Timeline Image(Portrait)", 630, 1200);
    add("Facebook", "", "Highlighted Image", 1200, 717);
    add("Facebook", "", "Shared Link", 1200, 628);
    add("Facebook", "", "Shared Link(Square)", 154, 154);
    add("Facebook", "", "Event cover photo", 1920, 1080);
    add("Instagram", "", "Picture(Square)", 1080, 1080);
    add("Instagram", "", "Picture(Landscape)", 1350, 1080);
    add("Instagram", "", "Picture(Portrait)", 1080, 1350);
    add("Instagram", "", "Stories", 1080, 1920);
    add("Instagram", "", "Avatar", 320, 320);
    add("LinkedIn", "", "Single Image(Landscape)", 1200, 627);
    add("LinkedIn", "", "Single Image(Portrait)", 627, 1200);
    add("LinkedIn", "", "Shared Link", 552, 289);
    add("LinkedIn", "", "Blog Post", 1080, 1080);
    add("LinkedIn", "Comany", "Logo", 300, 300);
    add("LinkedIn", "Comany", "Cover", 1128, 191);
    add("LinkedIn", "Comany", "Life Tab(Main Image)", 1128, 376);
    add("LinkedIn", "Comany", "Life Tab(Modules Image)", 502, 282);
    add("LinkedIn", "Comany", "Life Tab(Photo)", 900, 600);
    add("YouTube", "", "Profile Banner", 2560, 1440);
    add("YouTube", "", "Video Thumbnail", 1280, 720);
    add("YouTube", "", "Community Post", 1, 1);
    add("Pinterest", "Pins", "Pin(1)", 2, 3);
    add("Pinterest", "Pins", "Pin(2)", 9, 16);
    add("Pinterest", "Pins", "Pin(3)", 600, 236);
    add("Pinterest", "Pins", "Pin(4)", 1000, 1500);
    add("Pinterest", "Pins", "Story Pins", 1080, 1920);
    add("Pinterest", "Pins", "Collection Pins(1)", 1000, 1000);
    add("Pinterest", "Pins", "Collection Pins(2)", 1000, 1500);
    add("Pinterest", "Ads", "App Install Ads", 1000, 1500);
    add("Pinterest", "Ads", "Carousel Pins and Ads(1)", 1000, 1000);
    add("Pinterest", "Ads", "Carousel Pins and Ads(2)", 1000, 1500);
    add("Pinterest", "Ads", "Shopping Ads", 1000, 1500);
    profile("Pinterest", 165, 800, 450);
    add("Reddit", "", "Picture(Square)", 606, 606);
    add("Reddit", "", "Post Cover", 4, 3);
    add("Snapchat", "", "Story", 1080, 1920);
    add("Snapchat", "", "Geofilter", 1080, 1920);
    return rows;
}
} // namespace

const QList<SocialMediaSize>& socialMediaSizes() {
    // A function-local static: built on the first call, then the same list is returned by
    // reference.
    static const QList<SocialMediaSize> table = buildTable();
    return table;
}

QList<QStringList> socialMediaPlatformRows() {
    return {{QStringLiteral("Twitter"), QStringLiteral("Facebook"), QStringLiteral("Instagram"),
             QStringLiteral("LinkedIn")},
            {QStringLiteral("YouTube"), QStringLiteral("Pinterest"), QStringLiteral("Reddit"),
             QStringLiteral("Snapchat")}};
}

MyPopover::MyPopover(const QString& text, ContentFactory content, QWidget* parent)
    : QToolButton(parent), m_content(std::move(content)) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    // Each click flips the popover between open and closed.
    connect(this, &QToolButton::clicked, this, [this] { setIsPresent(!isPresent()); });
}

bool MyPopover::isPresent() const {
    return m_popover && m_popover->isVisible();
}

void MyPopover::setIsPresent(bool value) {
    // Closing a popover that was never opened also returns here, since isPresent is then false.
    if (value == isPresent()) return;
    if (!value) {
        m_popover->hide();
        return;
    }
    if (!m_popover) {
        m_popover = new PopoverFrame(this);
        auto* layout = new QVBoxLayout(m_popover);
        // The factory runs once, with the frame as parent; without a factory the popover stays
        // empty.
        if (m_content) layout->addWidget(m_content(m_popover));
    }
    m_popover->popup(this);
}

QWidget* makeSocialMediaForm(ImagePaletteContext* ctx, const QString& platform, QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* column = new QVBoxLayout(form);
    QFormLayout* rows = nullptr;
    QString section = QStringLiteral("\x01"); // no section seen yet
    for (const SocialMediaSize& size : socialMediaSizes()) {
        if (size.platform != platform) continue;
        // The first row always opens a group. After that a group starts only where the section
        // changes, so a section split within the table would show up as two groups.
        if (!rows || size.section != section) {
            section = size.section;
            // Rows with an empty section get a group with no header.
            if (!section.isEmpty()) {
                auto* header = new QLabel(section, form);
                header->setStyleSheet(QStringLiteral("font-weight: 600;"));
                column->addWidget(header);
            }
            rows = new QFormLayout;
            column->addLayout(rows);
        }
        auto* button = new QToolButton(form);
        button->setText(size.ratio().text());
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        // For example, Twitter's 1200 by 675 row applies the proportion 1200:675, which is 16:9.
        const AspectRatio ratio = size.ratio();
        // Guarded, so a click after the palette is gone does nothing.
        QPointer<ImagePaletteContext> palette(ctx);
        QObject::connect(button, &QToolButton::clicked, button, [palette, ratio] {
            if (palette) selectAspectRatio(palette, ratio);
        });
        rows->addRow(size.name, button);
    }
    return form;
}
