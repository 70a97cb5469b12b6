#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <optional>

// What a palette shows: a shot (ImageSource) or a code card (CodeSource). Sizes are in
// points; scaleFactor is the pixels per point of the shown image.
class Source : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        double scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY scaleFactorChanged)
public:
    using QObject::QObject;

    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double value);

    std::optional<QColor> themeColor() const { return m_themeColor; }
    void setThemeColor(std::optional<QColor> value);

    // No image for the base and for code sources.
    virtual std::optional<QImage> image() const { return std::nullopt; }
    virtual double width() const { return 0; }
    virtual double height() const { return 0; }

Q_SIGNALS:
    void scaleFactorChanged();
    void themeColorChanged();
    // Emitted whenever width() or height() may have changed.
    void sizeChanged();

private:
    double m_scaleFactor = 1;
    std::optional<QColor> m_themeColor;
};

// A shot: a bitmap whose point size is its pixel size divided by scaleFactor.
class ImageSource : public Source {
    Q_OBJECT
public:
    explicit ImageSource(const QImage& image, QObject* parent = nullptr);

    std::optional<QImage> image() const override { return m_image; }
    void setImage(const QImage& image);
    const QImage& bitmap() const { return m_image; }

    double width() const override;
    double height() const override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};
