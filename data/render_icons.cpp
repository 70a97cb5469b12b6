// Renders the logo into a hicolor icon tree at build time: a scalable SVG and one PNG per
// size of the window icon. Both come from Logo's own geometry, so the installed icon cannot
// drift from the mark the app draws.
#include "app/Logo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainterPath>
#include <cstdio>

namespace {
QString number(qreal v) {
    return QString::number(v, 'g', 6);
}

// SVG path data for a path made of lines and cubic curves (what the rounded tiles are).
QString pathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.type == QPainterPath::LineToElement) {
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.type == QPainterPath::CurveToElement) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                          number(end.y));
            i += 2;
        }
    }
    return d + u'Z';
}

QByteArray svg(int side) {
    QString out = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                 "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(side);
    for (const Logo::Tile& tile : Logo::tiles(side / 2.0))
        out += QStringLiteral("  <path fill=\"%1\" d=\"%2\"/>\n")
                   .arg(tile.color.name(),
                        pathData(Logo::unevenRoundedRect(tile.rect, tile.topLeft, tile.topRight,
                                                         tile.bottomRight, tile.bottomLeft)));
    return (out + QStringLiteral("</svg>\n")).toUtf8();
}

bool write(const QString& path, const QByteArray& data) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(data) == data.size();
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HICOLOR_DIR\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = write(root + QStringLiteral("/scalable/apps/tessarin.svg"), svg(256));
    for (int side : Logo::iconSides()) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(side);
        ok = ok && QDir().mkpath(dir) &&
             Logo::image(side).save(dir + QStringLiteral("/tessarin.png"), "PNG");
    }
    if (!ok) std::fprintf(stderr, "could not write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
