// Code capture and opening an image from the clipboard.
#include "app/AppContext.h"

#include "code/CodeSource.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/PaletteWindow.h"
#include "platform/ClipboardReader.h"
#include "platform/ImageCodecs.h"
#include "platform/ScreenCapture.h"
#include "shared/Alert.h"

#include <QDateTime>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QSysInfo>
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

// The formats worth fetching for a picture: a named file (as a list of addresses or as
// text), and one picture format, PNG when offered.
QStringList pictureFormats(const QStringList& offered) {
    QStringList wanted;
    for (const QString& format : {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")})
        if (offered.contains(format)) wanted << format;
    const QString png = QStringLiteral("image/png");
    if (offered.contains(png)) return wanted << png;
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : offered)
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toLatin1()))
            return wanted << format;
    return wanted;
}

QStringList textFormat(const QStringList&) {
    return {QStringLiteral("text/plain")};
}

// The local file an address names, as bytes; empty for any other address.
QByteArray localFileName(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) return {};
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost") &&
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return {};
    // Decoded by hand: QUrl decodes escapes as UTF-8 and replaces what is not.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// How to get the clipboard's picture, decided on the interface thread and run on a worker:
// reading a file or decoding a large image can take long, and a named file could be
// anything. Empty when the clipboard offers no picture at all.
std::function<ImageCodecs::LoadedImage()> clipboardImageLoader(const QMimeData& data) {
    // A named file wins over the clipboard's own picture, even when it cannot be read.
    if (const std::optional<QByteArray> name = fileNamedOnClipboard(data)) {
        // Only files on this machine are read: a remote address would mean a network fetch
        // with no bound on how long it takes.
        if (name->isEmpty()) return [] { return ImageCodecs::LoadedImage{}; };
        return [path = *name] { return ImageCodecs::readImageFile(path); };
    }
    // The bytes as offered, decoded by our own rule, rather than Qt's conversion, which
    // refuses large pictures and invents a density for pictures that state none.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QLatin1String("image/")) || !readable.contains(format.toLatin1()))
            continue;
        const QByteArray bytes = data.data(format);
        if (!bytes.isEmpty()) return [bytes] { return ImageCodecs::decodeImage(bytes); };
    }
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        return [image] { return ImageCodecs::fromDecoded(image); };
    }
    return {};
}

} // namespace

std::optional<QByteArray> fileNamedOnClipboard(const QMimeData& data) {
    const QList<QUrl> urls = ClipboardReader::uriList(data);
    if (!urls.isEmpty()) return localFileName(urls.first());
    if (!data.hasText()) return std::nullopt;
    const QString text = data.text().trimmed();
    // One line only: several lines are text that mentions paths, not a name.
    if (text.contains(u'\n') || text.contains(u'\r')) return std::nullopt;
    if (text.startsWith(u'/')) return QFile::encodeName(text);
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return localFileName(QUrl(text, QUrl::StrictMode));
    return std::nullopt;
}

void selectedTextOfFocusedElement(QObject* context,
                                  std::function<void(const std::optional<QString>&)> done) {
    ClipboardReader::read(ClipboardReader::Source::Selection, textFormat, context,
                          [done = std::move(done)](const QMimeData& data) {
                              done(data.hasText() ? std::optional<QString>(data.text())
                                                  : std::nullopt);
                          });
}

void AppContext::captureCode() {
    const bool fromClipboard =
        config() && config()->captureCodeSource() == CaptureCodeSource::clipboard;
    const QString informativeText = fromClipboard ? QStringLiteral("Please copy some code first")
                                                  : QStringLiteral("Please select some code first");
    auto open = [this, informativeText](const QString& text) {
        const std::optional<QString> code = codeForCard(text);
        if (!code) {
            showAlert(QStringLiteral("No code found"), informativeText);
            return;
        }
        openCodePalette(*code);
    };
    if (fromClipboard) {
        ClipboardReader::read(
            ClipboardReader::Source::Clipboard, textFormat, this,
            [open](const QMimeData& data) { open(data.hasText() ? data.text() : QString()); });
    } else {
        selectedTextOfFocusedElement(
            this, [open](const std::optional<QString>& text) { open(text.value_or(QString())); });
    }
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
    ClipboardReader::read(ClipboardReader::Source::Clipboard, pictureFormats, this,
                          [this](const QMimeData& data) { openClipboardContent(data); });
}

void AppContext::openClipboardContent(const QMimeData& data) {
    const auto load = clipboardImageLoader(data);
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
            source->setScaleFactor(result.loaded.scale);
            source->setThemeColor(result.themeColor);
            if (openClipboardPalette(source)) return;
        } else if (const QSize size = result.loaded.tooLarge; size.isValid()) {
            // There is a picture: saying there is none would send the user looking for it.
            const QLocale english(QLocale::English);
            showAlert(QStringLiteral("The image in your clipboard is too large"),
                      QStringLiteral("It is %1 × %2 pixels; Tessarin opens %3.")
                          .arg(english.toString(size.width()), english.toString(size.height()),
                               ImageCodecs::imageLimitText()));
            return;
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
