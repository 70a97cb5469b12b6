// Code capture and opening an image from the clipboard, through the clipboard of the
// offscreen platform (which has no selection, like a display without one).
#include "app/AppContext.h"
#include "code/CodeSource.h"
#include "code/CodeView.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/DominantColor.h"
#include "document/ImagePaletteContext.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImageCanvas.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "platform/ImageCodecs.h"
#include "platform/Spring.h"
#include "shared/Alert.h"
#include "shared/ColorHex.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include "../common/OpenPalettes.h"
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Highlighting and saving a long card: far more than either takes on a machine busy with the
// whole suite. A wait ends as soon as what it waits for happens.
constexpr int kLongWorkBudget = 120000;

using TestPalettes::palettes;
using TestPalettes::ctxOf;

class TestCodeCardCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<AppContext> m_app;
    QStringList m_alerts;
    QTemporaryDir m_dir;

    void useClipboardForCode() {
        auto* config = new Config(m_app.get());
        config->setCaptureCodeSource(CaptureCodeSource::clipboard);
        m_app->setConfig(config);
    }
    static void setClipboard(QMimeData* data) {
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
    static QImage picture(int dpi) {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(QColor(10, 120, 200));
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        return image;
    }

    // The picture is read off the interface thread: the command returns at once and the
    // palette or the alert follows.
    bool openFromClipboard() {
        QElapsedTimer clock;
        clock.start();
        m_app->openImageFromClipboard();
        const bool quick = clock.elapsed() < 1000;
        return QTest::qWaitFor([this] { return !m_alerts.isEmpty() || !palettes().isEmpty(); },
                               5000) &&
               quick;
    }

    // What a save wrote into `folder`, or a copy put on the clipboard, as a bitmap.
    static QImage exported(bool copy, const QString& folder) {
        QImage image;
        if (copy) {
            const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
            if (mime && mime->hasFormat(QStringLiteral("image/png")))
                image.loadFromData(mime->data(QStringLiteral("image/png")), "PNG");
            return image;
        }
        const QStringList written = QDir(folder).entryList(QDir::Files);
        return written.size() == 1 ? QImage(QDir(folder).filePath(written[0])) : image;
    }

    // The text is read once the clipboard answers: the command returns first.
    void captureCode() {
        m_app->captureCode();
        // The callers assert on the palette or the alert that did (or did not) arrive.
        static_cast<void>(QTest::qWaitFor(
            [this] { return !m_alerts.isEmpty() || !palettes().isEmpty(); }, 5000));
    }

    // A card of `lines` numbered lines of code, taken from the clipboard into a palette that
    // saves into `folder`.
    void captureLongCard(const QString& folder, int lines) {
        useClipboardForCode();
        m_app->config()->setStorageLocation(folder);
        m_app->setImageConfig(new ImageConfig(m_app.get()));
        QString code;
        for (int i = 0; i < lines; ++i)
            code += QStringLiteral("const value%1 = compute(%1, \"%1\");\n").arg(i);
        QGuiApplication::clipboard()->setText(code);
        captureCode();
    }

    // A long snippet as the user brings it in. The palette shows it far zoomed out, and its
    // colours arrive all the same: neither a paint at full size nor an export is needed. Save
    // and copy render it at the largest scale a bitmap holds; only a card too tall even at
    // half a pixel per point is refused, with the reason, and the palette stays open.
    void exportLongCard(int lines, bool copy) {
        const bool fits = lines == 2000;
        QTemporaryDir folder;
        captureLongCard(folder.path(), lines);
        QCOMPARE(palettes().size(), 1);
        QPointer<CanvasPanel> window = palettes().first();
        ImagePaletteContext* ctx = ctxOf(window);
        auto* source = qobject_cast<CodeSource*>(ctx->source());
        QVERIFY(source);
        QVERIFY(ctx->canvasManager()->canvasScale() < 0.1);
        if (fits) // highlighted: a run for each keyword, number and string, not one plain run
            QTRY_VERIFY_WITH_TIMEOUT(source->attributedText().runs.size() > lines, kLongWorkBudget);
        const QSizeF canvas(ctx->canvasManager()->canvasWidth(),
                            ctx->canvasManager()->canvasHeight());
        QVERIFY(canvas.height() > 16.0 * lines);
        const QColor background = colorFromHex(source->colors().background);
        const double cardHeight =
            codeTextSize(source->attributedText()).height() + 2 * ctx->device()->inset();
        const QPointF bottomMargin(canvas.width() / 2,
                                   (canvas.height() + cardHeight - ctx->device()->inset()) / 2);

        // What the renderer draws of it in one go: the file must be that, pixel for pixel.
        const CanvasRenderer::Rendering expected =
            fits ? CanvasRenderer::renderExport(ctx) : CanvasRenderer::Rendering{};
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (copy)
            ctx->copyCanvas();
        else
            ctx->downloadCanvas();
        if (!fits) {
            QTRY_COMPARE(m_alerts.size(), 1);
            const QString title = copy ? QStringLiteral("Could not copy the image")
                                       : QStringLiteral("Could not save the image");
            QVERIFY2(m_alerts[0].startsWith(title + " | ") && m_alerts[0].contains("too large"),
                     qPrintable(m_alerts[0]));
            QTest::qWait(20);
            QVERIFY(window && window->isVisible());
            QVERIFY(QDir(folder.path()).isEmpty());
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window || !m_alerts.isEmpty(), kLongWorkBudget);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join('\n')));
        QVERIFY(!window);
        const QImage image = exported(copy, folder.path());
        // The whole canvas at one scale, 3 and 2 being too large: 1 when it fits, else the
        // largest fraction, whose height is the limit itself.
        const double scale = expected.scale;
        QVERIFY2(scale <= 1 && scale >= 0.5, qPrintable(QString::number(scale)));
        QVERIFY(expected.image.width() == qRound(canvas.width()) ||
                expected.image.height() == 32767);
        QCOMPARE(image.size(), expected.image.size());
        QCOMPARE(image.dotsPerMeterX(), ImageCodecs::dotsPerMeter(scale));
        QVERIFY(image.convertToFormat(QImage::Format_ARGB32) ==
                expected.image.convertToFormat(QImage::Format_ARGB32));
        // Drawn to its end: the card's bottom margin, below the last line.
        const QPoint probe = (bottomMargin * scale).toPoint();
        QCOMPARE(QColor(image.pixel(probe)), background);
    }

private Q_SLOTS:
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        setAlertHandler([this](const QString& m, const QString& i) { m_alerts << m + " | " + i; });
    }

    void init() {
        m_alerts.clear();
        m_app = std::make_unique<AppContext>(nullptr, nullptr);
        QGuiApplication::clipboard()->clear();
        QCursor::setPos(10, 10);
    }

    void cleanup() {
        for (CanvasPanel* panel : palettes())
            delete panel;
        m_app.reset();
    }

    void codeFromTheClipboard_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("code"); // empty: the alert
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("one line of blanks") << QStringLiteral("   \t ") << QString();
        QTest::newRow("indented block")
            << QStringLiteral("    if (x)\n        y();") << QStringLiteral("if (x)\n    y();");
        // Only white space would make an empty card.
        QTest::newRow("two blank lines of different widths")
            << QStringLiteral("  \n    ") << QString();
        QTest::newRow("tabs and line breaks") << QStringLiteral("\t\r\n\t \n") << QString();
        QTest::newRow("code after a blank line")
            << QStringLiteral("  \n    x") << QStringLiteral("\n  x");
        // Nothing to see is no code either; around visible code nothing is taken out.
        QTest::newRow("zero-width and direction marks")
            << QStringLiteral("\u200B\u200E\n\uFEFF") << QString();
        QTest::newRow("code between zero-width characters")
            << QStringLiteral("\uFEFF  x\u200B\n  y") << QStringLiteral("\uFEFF  x\u200B\n  y");
        QTest::newRow("indented code after a zero-width space")
            << QStringLiteral("  \u200Bx\n  y") << QStringLiteral("\u200Bx\ny");
    }
    void codeFromTheClipboard() {
        QFETCH(QString, clipboard);
        QFETCH(QString, code);
        useClipboardForCode();
        if (!clipboard.isNull()) QGuiApplication::clipboard()->setText(clipboard);
        captureCode();
        if (code.isEmpty()) {
            QCOMPARE(m_alerts, {QStringLiteral("No code found | Please copy some code first")});
            QVERIFY(palettes().isEmpty());
            return;
        }
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(palettes().size(), 1);
        CanvasPanel* window = palettes().first();
        ImagePaletteContext* ctx = ctxOf(window);
        auto* source = qobject_cast<CodeSource*>(ctx->source());
        QVERIFY(source);
        QCOMPARE(source->text(), code);
        QCOMPARE(ctx->device()->inset(), 20.0);
        QVERIFY(!source->themeColor());
        QVERIFY(window->identifier().startsWith(QStringLiteral("canvas ")));
        QCOMPARE(window->identifier().size(), 7 + 36);
        // The size rule sees the card without its inset: 550 x 460 for a small card.
        QCOMPARE(ctx->paletteSize(), QSizeF(550, 460));
    }

    // Each long card is a test of its own (a CTest entry of its own, see tests/CMakeLists.txt),
    // so its time counts against its own limit on a loaded machine.
    void longCardIsColouredAndSaved() { exportLongCard(2000, false); }
    void longCardIsColouredAndCopied() { exportLongCard(2000, true); }
    void longCardTooTallIsRefused_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("save") << false;
        QTest::newRow("copy") << true;
    }
    void longCardTooTallIsRefused() {
        QFETCH(bool, copy);
        exportLongCard(8000, copy);
    }

    // A card taller than WebP holds at its own scale (400 lines: some 18,000 to 21,000 pixels at
    // 3x, by the face) is saved as WebP at the largest scale that fits, 2, and decodes whole.
    void longCardIsSavedAsWebP() {
        QTemporaryDir folder;
        captureLongCard(folder.path(), 400);
        m_app->imageConfig()->setFormatOnStorage(ImageStorageFormat::webp);
        QCOMPARE(palettes().size(), 1);
        QPointer<CanvasPanel> window = palettes().first();
        ImagePaletteContext* ctx = ctxOf(window);
        auto* source = qobject_cast<CodeSource*>(ctx->source());
        QVERIFY(source);
        const QSizeF canvas(ctx->canvasManager()->canvasWidth(),
                            ctx->canvasManager()->canvasHeight());
        QCOMPARE(source->scaleFactor(), 3.0);
        QVERIFY(canvas.height() * 3 > ImageCodecs::maxSide(ImageCodecs::Format::webp));
        QVERIFY(canvas.height() * 2 <= ImageCodecs::maxSide(ImageCodecs::Format::webp));

        ctx->downloadCanvas();
        QTRY_VERIFY_WITH_TIMEOUT(!window || !m_alerts.isEmpty(), kLongWorkBudget);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join('\n')));
        const QStringList written = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(written[0].endsWith(QStringLiteral(".webp")));
        QFile file(QDir(folder.path()).filePath(written[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QImage image = ImageCodecs::decodeWebP(file.readAll());
        QCOMPARE(image.size(), (canvas * 2).toSize());
    }

    // The palette answers while a long card is drawn for a save, and a change that arrives
    // meanwhile (here the shadow taken away) is in the file as a whole: never half the card
    // with its shadow and half without.
    void longCardChangedWhileSavedIsSavedAsChanged() {
        QTemporaryDir folder;
        captureLongCard(folder.path(), 2000);
        QCOMPARE(palettes().size(), 1);
        QPointer<CanvasPanel> window = palettes().first();
        ImagePaletteContext* ctx = ctxOf(window);
        auto* source = qobject_cast<CodeSource*>(ctx->source());
        QTRY_VERIFY_WITH_TIMEOUT(source->attributedText().runs.size() > 2000, kLongWorkBudget);
        QVERIFY(ctx->device()->shadowRadius() > 0);

        bool changedWhileBusy = false;
        QTimer::singleShot(0, ctx, [&] {
            changedWhileBusy =
                window && window->findChild<ImagePalette*>()->imageView()->canvas()->isBusy();
            ctx->device()->setShadowRadius(0);
        });
        ctx->downloadCanvas();
        QTRY_VERIFY(changedWhileBusy || !window);
        QVERIFY(changedWhileBusy);
        const CanvasRenderer::Rendering expected = CanvasRenderer::renderExport(ctx);
        QTRY_VERIFY_WITH_TIMEOUT(!window || !m_alerts.isEmpty(), kLongWorkBudget);
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join('\n')));
        const QImage image = exported(false, folder.path());
        QCOMPARE(image.size(), expected.image.size());
        QVERIFY(image.convertToFormat(QImage::Format_ARGB32) ==
                expected.image.convertToFormat(QImage::Format_ARGB32));
    }

    void codeFromTheSelection_data() {
        QTest::addColumn<bool>("withConfig");
        QTest::newRow("no settings row") << false;
        QTest::newRow("selection chosen") << true;
    }
    void codeFromTheSelection() {
        // The clipboard holds code, but the selection is asked, and there is none here.
        QFETCH(bool, withConfig);
        if (withConfig) m_app->setConfig(new Config(m_app.get()));
        QGuiApplication::clipboard()->setText(QStringLiteral("int main();"));
        captureCode();
        QCOMPARE(m_alerts, {QStringLiteral("No code found | Please select some code first")});
        QVERIFY(palettes().isEmpty());
    }

    void codeWithNoScreenUnderThePointerOpensNothing() {
        useClipboardForCode();
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QCursor::setPos(-10000, -10000);
        if (QCursor::pos() != QPoint(-10000, -10000)) QSKIP("the platform keeps the pointer");
        m_app->captureCode();
        QTest::qWait(200);
        QVERIFY(palettes().isEmpty());
        QVERIFY(m_alerts.isEmpty());
    }

    void clipboardImageOpensWithItsOwnScale_data() {
        QTest::addColumn<bool>("asPngBytes");
        QTest::addColumn<bool>("statesResolution");
        QTest::addColumn<double>("scale");
        QTest::newRow("image, 144 DPI") << false << true << 2.0;
        QTest::newRow("PNG bytes, 144 DPI") << true << true << 2.0;
        QTest::newRow("PNG bytes without pHYs") << true << false << 1.0;
    }
    void clipboardImageOpensWithItsOwnScale() {
        QFETCH(bool, asPngBytes);
        QFETCH(bool, statesResolution);
        QFETCH(double, scale);
        const QImage image = picture(144);
        auto* data = new QMimeData;
        if (asPngBytes) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "png");
            if (!statesResolution) {
                const qsizetype at = png.indexOf("pHYs") - 4;
                QVERIFY(at > 0);
                png.remove(at, 12 + 9);
            }
            data->setData(QStringLiteral("image/png"), png);
        } else {
            data->setImageData(image);
        }
        setClipboard(data);
        QVERIFY(openFromClipboard());
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(palettes().size(), 1);
        ImagePaletteContext* ctx = ctxOf(palettes().first());
        auto* source = qobject_cast<ImageSource*>(ctx->source());
        QVERIFY(source);
        QCOMPARE(source->scaleFactor(), scale);
        QCOMPARE(source->width(), 40.0 / scale);
        QCOMPARE(source->themeColor(), dominantColor(image));
        QCOMPARE(ctx->device()->inset(), 0.0);
    }

    void fileNamedOnTheClipboard_data() {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("dpi");
        QTest::newRow("picture file") << true << 72;
        QTest::newRow("unreadable file, image beside it") << false << 72;
        QTest::newRow("FIFO, image beside it") << false << -1;
    }
    void fileNamedOnTheClipboard() {
        QFETCH(bool, readable);
        QFETCH(int, dpi);
        const QString path = m_dir.filePath(QStringLiteral("shot.png"));
        if (readable)
            QVERIFY(picture(dpi).save(path));
        else if (dpi < 0) // nobody ever writes to it: a plain read would wait for ever
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile(path).open(QIODevice::WriteOnly)); // empty: no picture in it
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QImage other(8, 8, QImage::Format_ARGB32);
        other.fill(Qt::red);
        data->setImageData(other);
        setClipboard(data);
        QVERIFY(openFromClipboard());
        if (!readable) {
            // The named file decides; the image beside it is not tried.
            QCOMPARE(m_alerts, {QStringLiteral("No image in your clipboard | ")});
            QVERIFY(palettes().isEmpty());
            QFile::remove(path);
            return;
        }
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(palettes().size(), 1);
        auto* source = qobject_cast<ImageSource*>(ctxOf(palettes().first())->source());
        QCOMPARE(source->bitmap().size(), QSize(40, 20));
        QCOMPARE(source->scaleFactor(), 1.0);
        QFile::remove(path);
    }

    // A file named by address or as text, under names that are not all UTF-8; a picture of
    // another size lies beside it on the clipboard, to tell which one opened.
    void fileNameForms_data() {
        QTest::addColumn<QByteArray>("fileName"); // created in the test folder, as these bytes
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("offered"); // @ stands for the test folder
        QTest::addColumn<QString>("opens");      // "file", "picture" or "alert"
        const QString list = QStringLiteral("text/uri-list");
        const QString text = QStringLiteral("text/plain");
        QTest::newRow("Latin-1 name, address list")
            << QByteArray("caf\xe9.png") << list << QByteArray("file://@/caf%E9.png\r\n") << "file";
        QTest::newRow("bytes of no encoding, address list")
            << QByteArray("bad\xff\xfe.png") << list << QByteArray("file://@/bad%FF%FE.png")
            << "file";
        QTest::newRow("UTF-8 name, address list") << QByteArray("caf\xc3\xa9.png") << list
                                                  << QByteArray("file://@/caf%C3%A9.png") << "file";
        // The format allows comment lines; a file manager may put one first.
        QTest::newRow("address list with comments")
            << QByteArray("shot.png") << list
            << QByteArray("# copied\r\n#file://@/gone.png\r\nfile://@/shot.png\r\n# end\r\n")
            << "file";
        QTest::newRow("address list of comments only")
            << QByteArray() << list << QByteArray("# nothing here\r\n") << "picture";
        QTest::newRow("path as text")
            << QByteArray("shot.png") << text << QByteArray("@/shot.png\n") << "file";
        QTest::newRow("path with blanks as text")
            << QByteArray("my shot.png") << text << QByteArray("  @/my shot.png  ") << "file";
        QTest::newRow("file address as text, Latin-1 name")
            << QByteArray("caf\xe9.png") << text << QByteArray("file://@/caf%E9.png") << "file";
        QTest::newRow("file address as text, localhost")
            << QByteArray("shot.png") << text << QByteArray("file://localhost@/shot.png") << "file";
        QTest::newRow("missing file as text")
            << QByteArray() << text << QByteArray("@/gone.png") << "alert";
        QTest::newRow("escaped NUL names no file")
            << QByteArray("shot.png") << list << QByteArray("file://@/shot.png%00.txt") << "alert";
        QTest::newRow("several paths are text, not a name")
            << QByteArray("shot.png") << text << QByteArray("@/shot.png\n@/shot.png") << "picture";
        QTest::newRow("relative path is text")
            << QByteArray("shot.png") << text << QByteArray("shot.png") << "picture";
        QTest::newRow("web address as text")
            << QByteArray() << text << QByteArray("http://127.0.0.1:9/a.png") << "picture";
    }
    void fileNameForms() {
        QFETCH(QByteArray, fileName);
        QFETCH(QString, format);
        QFETCH(QByteArray, offered);
        QFETCH(QString, opens);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        if (!fileName.isEmpty()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture(72).save(&buffer, "PNG"));
            // Written by bytes: Qt cannot name a file that is not UTF-8.
            const int fd =
                ::open((folder + '/' + fileName).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, png.constData(), png.size()), png.size());
            ::close(fd);
        }
        // Removed by its bytes: the temporary folder's own clean-up goes by decoded names,
        // which cannot name a file that is not UTF-8, and would leave it and the folder.
        const auto removeFile = qScopeGuard([&] {
            if (!fileName.isEmpty()) ::unlink((folder + '/' + fileName).constData());
        });
        auto* data = new QMimeData;
        data->setData(format, offered.replace('@', QUrl::toPercentEncoding(dir.path(), "/")));
        QImage other(8, 8, QImage::Format_ARGB32);
        other.fill(Qt::red);
        data->setImageData(other);
        setClipboard(data);
        QVERIFY(openFromClipboard());
        if (opens == QLatin1String("alert")) {
            QCOMPARE(m_alerts, {QStringLiteral("No image in your clipboard | ")});
            QVERIFY(palettes().isEmpty());
            return;
        }
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(u',')));
        QCOMPARE(palettes().size(), 1);
        auto* source = qobject_cast<ImageSource*>(ctxOf(palettes().first())->source());
        QCOMPARE(source->bitmap().size(),
                 opens == QLatin1String("file") ? QSize(40, 20) : QSize(8, 8));
    }

    void noImageShowsTheAlert_data() {
        QTest::addColumn<QString>("clipboardText");
        QTest::addColumn<bool>("offScreen");
        QTest::newRow("empty clipboard") << QString() << false;
        QTest::newRow("text only") << QStringLiteral("not a picture") << false;
        QTest::newRow("no screen under the pointer") << QString() << true;
        QTest::newRow("remote address") << QStringLiteral("http://127.0.0.1:9/a.png") << false;
    }
    void noImageShowsTheAlert() {
        QFETCH(QString, clipboardText);
        QFETCH(bool, offScreen);
        auto* data = new QMimeData;
        if (clipboardText.startsWith(QStringLiteral("http")))
            data->setUrls({QUrl(clipboardText)});
        else if (!clipboardText.isEmpty())
            data->setText(clipboardText);
        if (offScreen) {
            data->setImageData(picture(72));
            QCursor::setPos(-10000, -10000);
            if (QCursor::pos() != QPoint(-10000, -10000)) QSKIP("the platform keeps the pointer");
        }
        setClipboard(data);
        QVERIFY(openFromClipboard());
        QCOMPARE(m_alerts, {QStringLiteral("No image in your clipboard | ")});
        QVERIFY(palettes().isEmpty());
    }
};

QTEST_MAIN(TestCodeCardCommands)
#include "tst_code_card_commands.moc"
