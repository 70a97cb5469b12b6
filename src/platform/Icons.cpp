/*
 * Looks up symbol icons by name: an SVG of that name compiled into the resources under ":/icons/"
 * is wrapped in an engine that recolours it from the current palette each time it paints, and a
 * name with no SVG falls back to a freedesktop theme icon from a small table. The resource
 * registration must run before the first lookup, which both public entry points ensure through a
 * function-local static.
 */
#include "platform/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

// The library is static: the resource's registration is only linked in when referenced.
static void initShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace {
QString resourcePath(const QString& name) {
    // "trash" becomes ":/icons/trash.svg".
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// Draws one of our symbol SVGs, replacing its colour placeholders at paint time so a theme
// change is followed without rebuilding the icon.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QByteArray svg, QColor tint) : m_svg(std::move(svg)), m_tint(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QGuiApplication::palette();
        // A valid tint overrides the palette's text colour, but the disabled mode still wins over
        // the tint.
        QColor ink = m_tint.isValid() ? m_tint : palette.color(QPalette::WindowText);
        if (mode == QIcon::Disabled) ink = palette.color(QPalette::Disabled, QPalette::WindowText);
        QColor hole = palette.color(QPalette::Window);
        // Works on a copy so the stored SVG keeps its placeholders and the next paint can recolour
        // it for a changed palette.
        QByteArray svg = m_svg;
        svg.replace("currentColor", ink.name().toLatin1());
        svg.replace("#fefefe", hole.name().toLatin1());
        QSvgRenderer renderer(svg);
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A new QPixmap holds undefined pixels, so it is cleared to transparent before the SVG is
        // drawn over it.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // The SVG scales freely, so every requested size is drawn as asked.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolIconEngine(m_svg, m_tint); }
    QString key() const override { return QStringLiteral("TessarinSymbol"); }

private:
    QByteArray m_svg;
    QColor m_tint;
};

// Freedesktop names tried for symbols we have not drawn.
QString themeNameFor(const QString& symbol) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("pin"), QStringLiteral("window-pin")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
    };
    return names.value(symbol);
}
} // namespace

bool Icons::hasSymbol(const QString& name) {
    // The static runs the registration only once, before the first resource lookup.
    static const bool ready = (initShellResources(), true);
    Q_UNUSED(ready);
    return QFile::exists(resourcePath(name));
}

QIcon Icons::symbol(const QString& name) {
    return symbol(name, QColor());
}

QIcon Icons::symbol(const QString& name, const QColor& tint) {
    static const bool ready = (initShellResources(), true);
    Q_UNUSED(ready);
    QFile file(resourcePath(name));
    if (file.open(QIODevice::ReadOnly)) return QIcon(new SymbolIconEngine(file.readAll(), tint));
    const QString themeName = themeNameFor(name);
    // An unknown name yields an empty QIcon instead of a theme lookup with an empty name.
    return themeName.isEmpty() ? QIcon() : QIcon::fromTheme(themeName);
}
