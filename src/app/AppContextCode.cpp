// Code capture and opening an image from the clipboard.
#include "app/AppContext.h"

#include "app/Alert.h"
#include "backgrounds/Device.h"
#include "code/CodeSource.h"
#include "code/CommonIndentation.h"
#include "palette/DominantColor.h"
#include "palette/ImagePaletteContext.h"
#include "palette/PaletteWindow.h"
#include "palette/Source.h"
#include "platform/ScreenCapture.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QUuid>
#include <cmath>

namespace {

QString newWindowID() {
    return QStringLiteral("canvas ") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Points per pixel as an image file states it: a 144 DPI picture (what our own files carry)
// is shown at half its pixel size. Only a resolution that is the same in both directions and
// at least 72 DPI counts; anything else is one pixel per point.
double imageScale(const QImage& image) {
    const auto dpi = [](int dotsPerMeter) { return std::lround(dotsPerMeter * 0.0254); };
    const long x = dpi(image.dotsPerMeterX());
    const long y = dpi(image.dotsPerMeterY());
    if (x != y || x < 72) return 1;
    return double(x) / 72;
}

// Only files on this machine are read. A remote address would mean a network fetch on the
// interface thread with no bound on how long it blocks.
QImage loadImage(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(true);
    return reader.read();
}

ImageSource* makeImageSource(const QImage& image) {
    auto* source = new ImageSource(image);
    source->setScaleFactory(imageScale(image));
    source->setThemeColor(dominantColor(image));
    return source;
}

} // namespace

std::optional<QString> selectedTextOfFocusedElement() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection()) return std::nullopt;
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

void AppContext::captureCode() {
    QString text;
    QString informativeText;
    if (config() && config()->captureCodeSource() == CaptureCodeSource::clipboard) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (data && data->hasText()) text = data->text();
        informativeText = QStringLiteral("Please copy some code first");
    } else {
        text = selectedTextOfFocusedElement().value_or(QString());
        informativeText = QStringLiteral("Please select some code first");
    }
    const QString code = removeCommonIndentation(text);
    if (code.isEmpty()) {
        showAlert(QStringLiteral("No code found"), informativeText);
        return;
    }
    openCodePalette(code);
}

void AppContext::openCodePalette(const QString& code) {
    auto* source = new CodeSource(code);
    QScreen* screen = screenUnderMouse();
    if (!screen) {
        delete source;
        return;
    }
    auto* ctx = new ImagePaletteContext(newWindowID(), source, QDateTime::currentDateTime());
    const QRect frame = screen->geometry();
    fitPaletteSize(ctx, frame.width() * 0.7, frame.height() * 0.7);
    // After the size rule, so the card's inset does not enlarge the window.
    ctx->device()->setInset(20);
    presentPalette(this, ctx);
}

void AppContext::openImageFromClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    QImage image;
    // A named file wins over the clipboard's own picture, even when it cannot be read.
    if (!urls.isEmpty())
        image = loadImage(urls.first());
    else if (data && data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull() && openClipboardPalette(makeImageSource(image))) return;
    showAlert(QStringLiteral("No image in your clipboard"), QString());
}

bool AppContext::openClipboardPalette(ImageSource* source) {
    auto* ctx = new ImagePaletteContext(newWindowID(), source, QDateTime::currentDateTime());
    QScreen* screen = screenUnderMouse();
    if (!screen) {
        delete ctx;
        return false;
    }
    const QRect frame = screen->geometry();
    fitPaletteSize(ctx, frame.width() * 0.7, frame.height() * 0.7);
    presentPalette(this, ctx);
    return true;
}
