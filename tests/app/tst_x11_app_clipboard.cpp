// Opening from the clipboard and code capture when the clipboard or the selection belongs to
// another X client: one that answers (text, an address, a picture sent in pieces) and one
// that took the clipboard and never answers, which must not hold the interface.
#include "SelectionOwner.h"
#include "app/AppContext.h"
#include "code/CodeSource.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/PaletteWindow.h"
#include "platform/ClipboardReader.h"
#include "platform/Spring.h"
#include "shared/Alert.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include "../common/OpenPalettes.h"
#include "../common/X11WaitBudget.h"
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Selects what run() drives. openImage opens an image from the clipboard. codeFromClipboard
// captures code with the capture source set to the clipboard. codeFromSelection captures code with
// the new Config's capture source left as constructed.
enum class Command { openImage, codeFromClipboard, codeFromSelection };
} // namespace
// Registers Command with the meta-type system so QTest::addColumn<Command> and QFETCH can carry it
// in the data rows.
Q_DECLARE_METATYPE(Command)

using TestPalettes::palettes;
using TestPalettes::ctxOf;

// Each test gives the clipboard or the primary selection to a SelectionOwner, which is a separate
// X client. It waits until Qt's clipboard no longer reports owning either, then runs a command on
// a fresh AppContext. Finally it checks the recorded alerts and the palettes that opened.
class TestX11AppClipboard : public QObject {
    Q_OBJECT
    QStringList m_alerts;
    // Holds the PNG files that the address-list, path-as-text and file-named rows point at. It is
    // a member, so those paths stay valid from the _data function to its test.
    QTemporaryDir m_dir;

    // Sets a new Config on the app before every command, so a run never inherits a capture source
    // from an earlier one. Only codeFromClipboard changes the source.
    static void run(AppContext& app, Command command) {
        auto* config = new Config(&app);
        if (command == Command::codeFromClipboard)
            config->setCaptureCodeSource(CaptureCodeSource::clipboard);
        app.setConfig(config);
        if (command == Command::openImage)
            app.openImageFromClipboard();
        else
            app.captureCode();
    }
    // Encodes the image as PNG into an in-memory byte array through a QBuffer. It serves both the
    // clipboard offers and the files on disk.
    static QByteArray png(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        // Alerts are recorded as "message | informative text" instead of being shown, so each test
        // can compare the exact strings.
        setAlertHandler([this](const QString& m, const QString& i) { m_alerts << m + " | " + i; });
        QCursor::setPos(100, 100);
    }
    // Each row starts with no alerts, so the comparisons see only the alerts its own command
    // raised.
    void init() { m_alerts.clear(); }
    // Closing every palette left open keeps palettes() empty at the start of the next row. The
    // isEmpty and size() == 1 checks depend on this.
    void cleanup() {
        for (CanvasPanel* panel : palettes())
            delete panel;
    }

    void ownerThatNeverAnswersDoesNotHoldTheInterface_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("alert");
        // The image alert has empty informative text, so its expected string ends in " | ".
        QTest::newRow("open from clipboard")
            << Command::openImage << QStringLiteral("No image in your clipboard | ");
        QTest::newRow("code from the clipboard")
            << Command::codeFromClipboard
            << QStringLiteral("No code found | Please copy some code first");
        QTest::newRow("code from the selection")
            << Command::codeFromSelection
            << QStringLiteral("No code found | Please select some code first");
    }
    void ownerThatNeverAnswersDoesNotHoldTheInterface() {
        QFETCH(Command, command);
        QFETCH(QString, alert);
        // Takes both CLIPBOARD and PRIMARY with no offers; the checks below expect this owner
        // never to answer.
        SelectionOwner stuck({"CLIPBOARD", "PRIMARY"}, false);
        QVERIFY(stuck.owns());
        // The command must ask the other client. While Qt still reports owning the clipboard or
        // the selection, the data would come from this process instead.
        QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard() &&
                    !QGuiApplication::clipboard()->ownsSelection());

        // The heartbeat only advances while the event loop runs. Two ticks or more show the
        // command waited without blocking the interface.
        int ticks = 0;
        QTimer heartbeat;
        connect(&heartbeat, &QTimer::timeout, this, [&ticks] { ++ticks; });
        heartbeat.start(50);
        AppContext app(nullptr, nullptr);
        run(app, command);
        // The command returned before any answer could come.
        QVERIFY(m_alerts.isEmpty());
        // The usual message once the owner has had its time; Qt's own clipboard calls wait
        // minutes here.
        QTRY_COMPARE_WITH_TIMEOUT(m_alerts, QStringList{alert}, 10 * ClipboardReader::deadlineMs);
        // No palette opens when nothing was received.
        QVERIFY(palettes().isEmpty());
        // The interface kept running while the owner was waited for.
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
    }

    void answeringOwnerIsRead_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QByteArray>("selection");
        QTest::addColumn<QList<SelectionOwner::Offer>>("offers");
        QTest::addColumn<QString>("code");  // the card's text, for code capture
        QTest::addColumn<QSize>("picture"); // the palette's bitmap, for opening

        QImage noise(700, 500, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        const QByteArray big = png(noise);
        QVERIFY(big.size() > 4 * 64 * 1024);
        QImage small(40, 20, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        const QByteArray folder = QUrl::toPercentEncoding(m_dir.path(), "/");
        QFile file(m_dir.filePath(QStringLiteral("shot.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(small));
        file.close();

        // The HTML offer comes first, yet the expected 700×500 shows that the image/png data is
        // what opens.
        QTest::newRow("picture sent in pieces")
            << Command::openImage << QByteArray("CLIPBOARD")
            << QList<SelectionOwner::Offer>{{"text/html", "<img>"}, {"image/png", big}} << QString()
            << QSize(700, 500);
        // Both an address and PNG data are offered. The expected 40×20 shows the file at the
        // address is opened, not the 700×500 data.
        QTest::newRow("address list")
            << Command::openImage << QByteArray("CLIPBOARD")
            << QList<SelectionOwner::Offer>{{"text/uri-list", "file://" + folder + "/shot.png"},
                                            {"image/png", big}}
            << QString() << QSize(40, 20);
        QTest::newRow("path as text")
            << Command::openImage << QByteArray("CLIPBOARD")
            << QList<SelectionOwner::Offer>{{"UTF8_STRING", m_dir.path().toUtf8() + "/shot.png"}}
            << QString() << QSize(40, 20);
        // Of the two offers, UTF8_STRING is read. The bytes decode to "café", and the common
        // two-space indent is stripped: "  café();\n    f();" becomes "café();\n  f();".
        QTest::newRow("code as UTF-8")
            << Command::codeFromClipboard << QByteArray("CLIPBOARD")
            << QList<SelectionOwner::Offer>{{"STRING", "x"},
                                            {"UTF8_STRING", "  caf\xc3\xa9();\n    f();"}}
            << QStringLiteral("caf\u00e9();\n  f();") << QSize();
        // With only STRING offered, byte 0xE9 is read as Latin-1 é.
        QTest::newRow("code as Latin-1") << Command::codeFromClipboard << QByteArray("CLIPBOARD")
                                         << QList<SelectionOwner::Offer>{{"STRING", "caf\xe9();"}}
                                         << QStringLiteral("caf\u00e9();") << QSize();
        // The primary selection is read here, and its leading tab is stripped.
        QTest::newRow("selected code") << Command::codeFromSelection << QByteArray("PRIMARY")
                                       << QList<SelectionOwner::Offer>{{"UTF8_STRING", "\tint x;"}}
                                       << QStringLiteral("int x;") << QSize();
    }
    void answeringOwnerIsRead() {
        QFETCH(Command, command);
        QFETCH(QByteArray, selection);
        QFETCH(QList<SelectionOwner::Offer>, offers);
        QFETCH(QString, code);
        QFETCH(QSize, picture);
        SelectionOwner owner({selection}, true, offers);
        QVERIFY(owner.owns());
        QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard() &&
                    !QGuiApplication::clipboard()->ownsSelection());
        AppContext app(nullptr, nullptr);
        run(app, command);
        // Waits for either outcome. The alert check that follows then prints any alert text when
        // the test fails.
        QTRY_VERIFY(!m_alerts.isEmpty() || !palettes().isEmpty());
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(u',')));
        QCOMPARE(palettes().size(), 1);
        ImagePaletteContext* ctx = ctxOf(palettes().first());
        // Code rows are the ones with non-empty expected text; picture rows leave it empty.
        if (!code.isEmpty()) {
            auto* source = qobject_cast<CodeSource*>(ctx->source());
            QVERIFY(source);
            QCOMPARE(source->text(), code);
        } else {
            auto* source = qobject_cast<ImageSource*>(ctx->source());
            QVERIFY(source);
            QCOMPARE(source->bitmap().size(), picture);
        }
        // A picture larger than one piece really came in pieces.
        const bool large = std::any_of(offers.cbegin(), offers.cend(),
                                       [](const auto& o) { return o.second.size() > 64 * 1024; });
        // Only the 700-wide row counts pieces. The address row also offers the large PNG, but
        // reads the 40×20 file instead; code rows have an invalid QSize with width -1.
        if (large && picture.width() > 100) QVERIFY(owner.piecesSent() > 4);
    }

    // A picture past the pixel limit is there but cannot open: the alert says so with its size
    // and the limit, and the next picture opens as usual.
    void pictureTooLargeIsNamedAndTheAppGoesOn_data() {
        QTest::addColumn<QList<SelectionOwner::Offer>>("offers");
        QTest::addColumn<QString>("size");
        // 40,000 pixels passes the 32,767-per-side limit named in the alert. The expected size
        // text uses thousands separators and "×".
        QImage wide(40000, 40, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        QTest::newRow("picture offered") << QList<SelectionOwner::Offer>{{"image/png", png(wide)}}
                                         << QString::fromUtf8("40,000 × 40");
        QImage tall(40, 40000, QImage::Format_RGB32);
        tall.fill(Qt::darkCyan);
        // This row names the oversized picture as a file through a text/uri-list offer, not as
        // image data.
        const QString path = m_dir.filePath(QStringLiteral("tall.png"));
        QVERIFY(tall.save(path));
        QTest::newRow("file named")
            << QList<SelectionOwner::Offer>{{"text/uri-list",
                                             QUrl::fromLocalFile(path).toEncoded()}}
            << QString::fromUtf8("40 × 40,000");
    }
    void pictureTooLargeIsNamedAndTheAppGoesOn() {
        QFETCH(QList<SelectionOwner::Offer>, offers);
        QFETCH(QString, size);
        // The app outlives the first owner, so the second open uses the same AppContext and the
        // Config set by run().
        AppContext app(nullptr, nullptr);
        {
            // Scoped to this block, this owner is destroyed before the next one takes the
            // clipboard.
            SelectionOwner owner({"CLIPBOARD"}, true, offers);
            QVERIFY(owner.owns());
            QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());
            run(app, Command::openImage);
            QTRY_VERIFY(!m_alerts.isEmpty());
        }
        QCOMPARE(m_alerts,
                 {QString::fromUtf8("The image in your clipboard is too large | It is ") + size +
                  QString::fromUtf8(" pixels; Tessarin opens at most 32,767 pixels a "
                                    "side and 2 GB an image.")});
        QVERIFY(palettes().isEmpty());

        QImage small(40, 20, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        SelectionOwner next({"CLIPBOARD"}, true, {{"image/png", png(small)}});
        QVERIFY(next.owns());
        // Calls the app directly, reusing the Config that run() installed earlier.
        app.openImageFromClipboard();
        QTRY_COMPARE(palettes().size(), 1);
        // Still one alert: the successful open adds none.
        QCOMPARE(m_alerts.size(), 1);
        auto* source = qobject_cast<ImageSource*>(ctxOf(palettes().first())->source());
        QVERIFY(source);
        QCOMPARE(source->bitmap().size(), QSize(40, 20));
    }
};

QTEST_MAIN(TestX11AppClipboard)
#include "tst_x11_app_clipboard.moc"
