#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The About page: the logo mark over a soft glow of itself, the name, the version line, a
// copyright line and a contact line.
class About : public QWidget {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);

    // "Version " followed by the short version string (nothing after it when there is none).
    static QString versionLine(const QString& shortVersion);
    static QString copyrightLine();
    static QString contactLine();

    // The About page's own mark: tile size 50, tile C with radius 27.
    static constexpr qreal markTileSize = 50;
    static constexpr qreal markTileCRadius = 27;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_mark;
    QImage m_glow;
};
