// What is made of a display's pixel formats: which visuals the app can paint on and which
// visuals' pixels a capture can read as colours, with what is said of those it cannot (the
// visual's class where that is the reason, not its depth); and a conversion of the server's
// pixels that fails, rather than writing into nothing, when its image cannot be made.
#include "platform/DisplayVisual.h"
#include "platform/PixelLayout.h"

#include <QFile>
#include <QtTest>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator ends the process where an allocation fails, unless told to fail it
// as malloc does: the allocation failure below is the point of a test here.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {
// X visual classes, as the protocol numbers them.
enum : int { StaticGray, GrayScale, StaticColor, PseudoColor, TrueColor, DirectColor };

// The address space the process takes now, in bytes.
size_t addressSpace() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(0).toULongLong() * size_t(sysconf(_SC_PAGESIZE));
}
} // namespace

class TestPlatformPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayVisual_data() {
        QTest::addColumn<int>("visualClass");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("problem");
        const QString needs = QStringLiteral("it needs a TrueColor display; this one offers ");
        QTest::newRow("24-bit TrueColor") << int(TrueColor) << 24 << QString();
        QTest::newRow("16-bit TrueColor") << int(TrueColor) << 16 << QString();
        QTest::newRow("30-bit TrueColor") << int(TrueColor) << 30 << QString();
        QTest::newRow("8-bit PseudoColor") << int(PseudoColor) << 8 << needs + "8-bit PseudoColor";
        QTest::newRow("24-bit DirectColor")
            << int(DirectColor) << 24 << needs + "24-bit DirectColor";
        QTest::newRow("8-bit StaticGray") << int(StaticGray) << 8 << needs + "8-bit StaticGray";
        QTest::newRow("4-bit GrayScale") << int(GrayScale) << 4 << needs + "4-bit GrayScale";
        QTest::newRow("8-bit StaticColor") << int(StaticColor) << 8 << needs + "8-bit StaticColor";
        QTest::newRow("no visual listed") << -1 << 24 << needs + "no visual it lists";
    }
    void displayVisual() {
        QFETCH(int, visualClass);
        QFETCH(int, depth);
        QFETCH(QString, problem);
        QCOMPARE(displayVisualProblem(visualClass, depth), problem);
    }

    void unreadablePixels_data() {
        QTest::addColumn<int>("visualClass");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<int>("scanlinePad");
        QTest::addColumn<QString>("problem");
        const QString format = QStringLiteral("Unsupported display format (%1)");
        const QString indexed = format.arg(QStringLiteral(
            "a %1 visual, whose pixels index a colour map; only TrueColor pixels can be read"));
        QTest::newRow("TrueColor 24 in 32") << int(TrueColor) << 24 << 32 << 32 << QString();
        QTest::newRow("TrueColor 24 in 24") << int(TrueColor) << 24 << 24 << 8 << QString();
        QTest::newRow("TrueColor 32") << int(TrueColor) << 32 << 32 << 32 << QString();
        QTest::newRow("TrueColor 30") << int(TrueColor) << 30 << 32 << 32 << QString();
        QTest::newRow("TrueColor 16") << int(TrueColor) << 16 << 16 << 32 << QString();
        QTest::newRow("TrueColor 8") << int(TrueColor) << 8 << 8 << 32 << QString();
        // The class is the reason, whatever the depth.
        QTest::newRow("DirectColor 24")
            << int(DirectColor) << 24 << 32 << 32 << indexed.arg(QStringLiteral("DirectColor"));
        QTest::newRow("PseudoColor 8")
            << int(PseudoColor) << 8 << 8 << 32 << indexed.arg(QStringLiteral("PseudoColor"));
        QTest::newRow("StaticGray 8")
            << int(StaticGray) << 8 << 8 << 32 << indexed.arg(QStringLiteral("StaticGray"));
        QTest::newRow("unknown class")
            << 9 << 24 << 32 << 32 << indexed.arg(QStringLiteral("class 9"));
        // The layout is the reason.
        QTest::newRow("TrueColor 4 in 4")
            << int(TrueColor) << 4 << 4 << 32 << format.arg("depth 4 laid out at 4 bits a pixel");
        QTest::newRow("TrueColor 12 in 12") << int(TrueColor) << 12 << 12 << 32
                                            << format.arg("depth 12 laid out at 12 bits a pixel");
        QTest::newRow("lines padded to 4 bits")
            << int(TrueColor) << 24 << 32 << 4
            << format.arg("depth 24 laid out at 32 bits a pixel");
        QTest::newRow("lines not padded") << int(TrueColor) << 24 << 32 << 0
                                          << format.arg("depth 24 laid out at 32 bits a pixel");
        QTest::newRow("no visual")
            << -1 << 24 << 32 << 32 << format.arg("no visual listed for depth 24");
    }
    void unreadablePixels() {
        QFETCH(int, visualClass);
        QFETCH(int, depth);
        QFETCH(int, bitsPerPixel);
        QFETCH(int, scanlinePad);
        QFETCH(QString, problem);
        QCOMPARE(unreadablePixelsProblem(visualClass, depth, bitsPerPixel, scanlinePad), problem);
    }

    // An area whose image the process has no room for (as a huge root can be under memory
    // pressure) fails the conversion with an error. The server's pixels are mapped but never
    // read (pages nobody touches cost nothing), then the address space left to the process is
    // made too small for the image: 1 GiB against 256 MiB.
    void conversionFailsWhenItsImageCannotBeMade() {
        PixelLayout layout;
        layout.depth = 24;
        layout.bitsPerPixel = 32;
        layout.scanlinePad = 32;
        layout.red = 0xff0000;
        layout.green = 0xff00;
        layout.blue = 0xff;
        const int side = 16384;
        const size_t length = layout.bytesPerLine(side) * side;
        void* data =
            mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        QVERIFY(data != MAP_FAILED);
        const auto unmap = qScopeGuard([&] { munmap(data, length); });
        const size_t used = addressSpace();
        QVERIFY(used > 0);
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        rlimit tight = before;
        tight.rlim_cur = used + (size_t(256) << 20);
        QVERIFY(before.rlim_max == RLIM_INFINITY || tight.rlim_cur <= before.rlim_max);
        QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
        QString error;
        const QImage image =
            pixelsToImage(static_cast<const uint8_t*>(data), length, side, side, layout, &error);
        QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
        QVERIFY(image.isNull());
        QVERIFY2(error.contains(QStringLiteral("memory")), qPrintable(error));

        // The same conversion with room for its image.
        const QImage small =
            pixelsToImage(static_cast<const uint8_t*>(data), length, 64, 64, layout, &error);
        QCOMPARE(small.size(), QSize(64, 64));
        QCOMPARE(small.pixel(63, 63), qRgb(0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestPlatformPixels)
#include "tst_platform_pixels.moc"
