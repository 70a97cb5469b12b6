#include "app/About.h"

#include "app/AutoUpdateManager.h"
#include "shared/Logo.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Three box blurs approximate a Gaussian; enough for a decorative glow.
void boxBlur(QImage& image, int radius) {
    // Each direction keeps a sliding sum over 2*radius+1 pixels, with indices clamped so edge
    // pixels repeat. Results go to out, and the buffers are swapped so the next direction reads
    // the previous output. Pixels are read as 4 bytes each, which suits the 32-bit format of the
    // glow. With radius 17, each output averages 35 samples.
    if (radius < 1) return;
    const int w = image.width(), h = image.height();
    QImage out(image.size(), image.format());
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 1; horizontal >= 0; --horizontal) {
            const int outer = horizontal ? h : w, inner = horizontal ? w : h;
            for (int o = 0; o < outer; ++o) {
                int sum[4] = {0, 0, 0, 0};
                const auto at = [&](int i) -> const uchar* {
                    i = std::clamp(i, 0, inner - 1);
                    return horizontal ? image.constScanLine(o) + 4 * i
                                      : image.constScanLine(i) + 4 * o;
                };
                for (int i = -radius; i <= radius; ++i)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += at(i)[c];
                for (int i = 0; i < inner; ++i) {
                    uchar* dst = horizontal ? out.scanLine(o) + 4 * i : out.scanLine(i) + 4 * o;
                    for (int c = 0; c < 4; ++c) {
                        dst[c] = uchar(sum[c] / (2 * radius + 1));
                        // After pixel i is written, the window slides: pixel i+radius+1 enters and
                        // pixel i-radius leaves.
                        sum[c] += at(i + radius + 1)[c] - at(i - radius)[c];
                    }
                }
            }
            std::swap(image, out);
        }
    }
}
} // namespace

QString About::versionLine(const QString& shortVersion) {
    return QStringLiteral("Version ") + shortVersion;
}

QString About::copyrightLine() {
    // TESSARIN_COPYRIGHT: given by the build, which writes the same line into the package's
    // copyright notice.
    return QStringLiteral(TESSARIN_COPYRIGHT);
}

QString About::contactLine() {
    return QStringLiteral("Contact me: hello@tessarin.app");
}

About::About(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(50);
    // Room for the glow above the mark.
    outer->setContentsMargins(0, 70, 0, 20);
    // The stretches above and below the content keep it centred vertically.
    outer->addStretch(1);

    auto* first = new QVBoxLayout;
    first->setSpacing(15);
    m_mark = new LogoMark(markTileSize, this, markTileCRadius);
    m_mark->setObjectName(QStringLiteral("aboutMark"));
    first->addWidget(m_mark, 0, Qt::AlignHCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = new QLabel(QStringLiteral("Tessarin"), this);
    QFont titleFont = name->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    name->setFont(titleFont);
    name->setObjectName(QStringLiteral("productName"));
    auto* version = new QLabel(versionLine(Bundle::shortVersion()), this);
    version->setObjectName(QStringLiteral("versionLine"));
    names->addWidget(name, 0, Qt::AlignHCenter);
    names->addWidget(version, 0, Qt::AlignHCenter);
    first->addLayout(names);
    outer->addLayout(first);

    auto* second = new QVBoxLayout;
    second->setSpacing(4);
    for (const QString& text : {copyrightLine(), contactLine()}) {
        auto* line = new QLabel(text, this);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        second->addWidget(line, 0, Qt::AlignHCenter);
    }
    outer->addLayout(second);
    outer->addStretch(1);

    // The glow: the mark scaled 1.5 about its centre and blurred; painted behind the mark by
    // paintEvent, so it spills around the mark without taking layout room.
    const int margin = 110;
    // A margin of 110 on each side exceeds the 51 pixels that three radius-17 passes can spread
    // each way.
    m_glow = QImage(100 + 2 * margin, 100 + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    m_glow.fill(Qt::transparent);
    QPainter painter(&m_glow);
    painter.translate(margin + 50, margin + 50);
    painter.scale(1.5, 1.5);
    Logo::paintMark(painter, QPointF(-50, -50), markTileSize, markTileCRadius);
    painter.end();
    boxBlur(m_glow, 17);

    // Footnote size and the secondary colour for everything but the name.
    for (QLabel* label : findChildren<QLabel*>()) {
        // Every label, the name included, gets a fixed height, so spare room goes to the
        // stretches.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        if (label == name) continue;
        QFont footnote = label->font();
        footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
        label->setFont(footnote);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
}

void About::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Children paint after their parent, so the mark widget appears over the glow; the glow is
    // centred 5 pixels below the mark's centre.
    const QPointF centre = QRectF(m_mark->geometry()).center() + QPointF(0, 5);
    painter.drawImage(centre - QPointF(m_glow.width() / 2.0, m_glow.height() / 2.0), m_glow);
}
