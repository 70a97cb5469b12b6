/*
 * Change-signalling setters for sources, and an ImageSource whose point size is its pixel size
 * divided by scaleFactor.
 */
#include "document/Source.h"

void Source::setScaleFactor(double value) {
    if (m_scaleFactor == value) return;
    m_scaleFactor = value;
    Q_EMIT scaleFactorChanged();
    // width() and height() divide by the scale factor, so a new factor also changes the size.
    Q_EMIT sizeChanged();
}

void Source::setThemeColor(std::optional<QColor> value) {
    if (m_themeColor == value) return;
    m_themeColor = value;
    Q_EMIT themeColorChanged();
}

ImageSource::ImageSource(const QImage& image, QObject* parent) : Source(parent), m_image(image) {}

void ImageSource::setImage(const QImage& image) {
    // QImage compares pixels; a cheap identity check first avoids that for the same data.
    if (m_image.cacheKey() == image.cacheKey()) return;
    m_image = image;
    Q_EMIT imageChanged();
    Q_EMIT sizeChanged();
}

double ImageSource::width() const {
    // A zero or negative factor gives 0 rather than a division. For example, 2880 pixels at factor
    // 2 is 1440 points.
    return scaleFactor() > 0 ? m_image.width() / scaleFactor() : 0;
}

double ImageSource::height() const {
    return scaleFactor() > 0 ? m_image.height() / scaleFactor() : 0;
}
