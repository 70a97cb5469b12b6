#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <QWidget>
#include <functional>

#include "document/BackgroundManager.h"
class ImagePaletteContext;
class QScrollArea;

// One tile of the background picker: hover grows it to 1.05 with the shape spring, a click (or
// Space or Return once Tab has reached it) runs select(). No tile shows which background is
// selected; the canvas does.
class BackgroundTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit BackgroundTile(ImagePaletteContext* ctx, bool grows, QWidget* parent = nullptr);

    double scale() const { return m_scale; }
    void setHovered(bool hovered);
    virtual void select() = 0;

    static constexpr int tileSize = 24;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Draws the tile's face into a square of `side` points centred on (0, 0).
    virtual void paintFace(QPainter& painter, double side) = 0;
    virtual double faceSide() const = 0;
    virtual bool hasShadow() const { return true; }

    QPointer<ImagePaletteContext> m_ctx;

private:
    bool m_grows;
    double m_scale = 1.0;
    double m_shownScale = 1.0;
};

// A gradient or colour swatch from the catalogue's previews.
class BackgroundButton : public BackgroundTile {
    Q_OBJECT
public:
    BackgroundButton(ImagePaletteContext* ctx, const QString& backgroundId,
                     std::function<void()> onClick = {}, QWidget* parent = nullptr);

    QString backgroundId() const { return m_backgroundId; }
    void select() override;

protected:
    void paintFace(QPainter& painter, double side) override;
    double faceSide() const override { return 22.5; }

private:
    QString m_backgroundId;
    std::function<void()> m_onClick;
};

// A tile with a preview of its own: the drawn pattern or one of the pictures.
class CustomBackgroundButton : public BackgroundTile {
    Q_OBJECT
public:
    using Content = std::function<void(QPainter& painter, const QRectF& tile)>;
    CustomBackgroundButton(ImagePaletteContext* ctx, CustomBackground* background, Content content,
                           QWidget* parent = nullptr);

    CustomBackground* background() const { return m_background; }
    void select() override;

protected:
    void paintFace(QPainter& painter, double side) override;
    double faceSide() const override { return 21.5; }

private:
    QPointer<CustomBackground> m_background;
    Content m_content;
};

// The checkerboard that selects the empty background.
class NoBackgroundButton : public BackgroundTile {
    Q_OBJECT
public:
    explicit NoBackgroundButton(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    void select() override;

protected:
    void paintFace(QPainter& painter, double side) override;
    double faceSide() const override { return 24; }
    bool hasShadow() const override { return false; }
};

// The background picker of the inspector: one tab "Color" with six rows of six tiles in a
// 125-point scrolling area without scroll bars.
class Backgrounds : public QTabWidget {
    Q_OBJECT
public:
    explicit Backgrounds(ImagePaletteContext* ctx, QWidget* parent = nullptr);

    // The tiles row by row, left to right.
    QList<QList<BackgroundTile*>> rows() const { return m_rows; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QList<QList<BackgroundTile*>> m_rows;
    QScrollArea* m_scroll = nullptr;
};
