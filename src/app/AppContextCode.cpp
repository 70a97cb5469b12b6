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
#include "platform/ImageCodecs.h"
#include "platform/ScreenCapture.h"

#include <QClipboard>
#include <QDateTime>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace {

QString newWindowID() {
    return QStringLiteral("canvas ") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A decoded picture with its theme colour, worked out off the interface thread.
struct ClipboardImage {
    ImageCodecs::LoadedImage loaded;
    std::optional<QColor> themeColor;
};

ClipboardImage withThemeColor(ImageCodecs::LoadedImage loaded) {
    const std::optional<QColor> theme =
        loaded.image.isNull() ? std::nullopt : dominantColor(loaded.image);
    return {std::move(loaded), theme};
}

// How to get the clipboard's picture, decided on the interface thread (the clipboard lives
// there) and run on a worker: reading a file or decoding a large image can take long, and a
// named file could be anything. Empty when the clipboard offers no picture at all.
std::function<ImageCodecs::LoadedImage()> clipboardImageLoader(const QMimeData* data) {
    if (!data) return {};
    const QList<QUrl> urls = data->urls();
    // A named file wins over the clipboard's own picture, even when it cannot be read.
    if (!urls.isEmpty()) {
        const QUrl url = urls.first();
        // Only files on this machine are read: a remote address would mean a network fetch
        // with no bound on how long it takes.
        if (!url.isLocalFile()) return [] { return ImageCodecs::LoadedImage{}; };
        return [path = url.toLocalFile()] { return ImageCodecs::readImageFile(path); };
    }
    // The bytes as offered, decoded by our own rule, rather than Qt's conversion, which
    // refuses large pictures and invents a density for pictures that state none.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : data->formats()) {
        if (!format.startsWith(QLatin1String("image/")) || !readable.contains(format.toLatin1()))
            continue;
        const QByteArray bytes = data->data(format);
        if (!bytes.isEmpty()) return [bytes] { return ImageCodecs::decodeImage(bytes); };
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        return [image] { return ImageCodecs::fromDecoded(image); };
    }
    return {};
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
    const auto load =
        clipboardImageLoader(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
    if (!load) {
        showAlert(QStringLiteral("No image in your clipboard"), QString());
        return;
    }
    // The watcher belongs to this context, so a result arriving at shutdown goes nowhere.
    auto* watcher = new QFutureWatcher<ClipboardImage>(this);
    connect(watcher, &QFutureWatcher<ClipboardImage>::finished, this, [this, watcher] {
        const ClipboardImage result = watcher->result();
        watcher->deleteLater();
        if (!result.loaded.image.isNull()) {
            auto* source = new ImageSource(result.loaded.image);
            source->setScaleFactory(result.loaded.scale);
            source->setThemeColor(result.themeColor);
            if (openClipboardPalette(source)) return;
        }
        showAlert(QStringLiteral("No image in your clipboard"), QString());
    });
    watcher->setFuture(QtConcurrent::run([load] { return withThemeColor(load()); }));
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
