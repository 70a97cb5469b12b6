// Renders the logo into a hicolor icon tree at build time: a scalable SVG and one PNG per
// size of the window icon. Both come from Logo's own geometry, so the installed icon cannot
// drift from the mark the app draws.
#include "shared/Logo.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

namespace {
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
    bool ok = write(root + QStringLiteral("/scalable/apps/tessarin.svg"), Logo::svg(256));
    for (int side : Logo::iconSides()) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(side);
        ok = ok && QDir().mkpath(dir) &&
             Logo::image(side).save(dir + QStringLiteral("/tessarin.png"), "PNG");
    }
    if (!ok) std::fprintf(stderr, "could not write the icons into %s\n", argv[1]);
    return ok ? 0 : 1;
}
