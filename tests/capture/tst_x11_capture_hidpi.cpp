// Captures on a display with two pixels per point (QT_SCALE_FACTOR=2 on the 1280x800 Xvfb):
// pictures keep every native pixel, and areas in points crop twice their size in pixels. Under a
// fractional factor the display still spans the server's own pixels.
#include "../common/CaptureTestWindows.h"
#include "../common/ChildApp.h"

#include "app/AppContext.h"
#include "app/MaskPanel.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "platform/ModelContainer.h"

#include "../common/X11WaitBudget.h"
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const QColor kRed(220, 30, 40);
}

class TestX11CaptureHiDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_windows.stop(); }
    void displayAndWindowKeepNativePixels();
    void areaCropsPixelsOfPoints();
    void fractionalFactorKeepsTheServersPixels();

private:
    TestWindows m_windows;
    QList<ShownWindow> m_shown;
};

void TestX11CaptureHiDpi::initTestCase() {
    // Every size expected below assumes the factor of 2 that main sets before QApplication exists.
    // For example, the 1280x800 server is 640x400 in points.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    // The client rectangle is given in server pixels. At factor 2 it is (50, 50, 200, 125) in
    // points, which the area test's drag relies on.
    m_shown = m_windows.show({{"Red", kRed, {100, 100, 400, 250}, false}});
    QCOMPARE(m_shown.size(), 1);
}

void TestX11CaptureHiDpi::displayAndWindowKeepNativePixels() {
    const CaptureDisplay display = currentDisplays().first();
    // The frame in points is the native size halved: 1280 / 2 = 640 and 800 / 2 = 400.
    QCOMPARE(display.frame, QRectF(0, 0, 640, 400));
    QCOMPARE(display.scale, 2.0);
    const auto shot = captureDisplay(display);
    QCOMPARE(shot->image->size(), QSize(1280, 800));
    QCOMPARE(shot->scaleFactor, 2.0f);
    // The client rectangle is in native pixels, so it indexes the 1280x800 image directly.
    QCOMPARE(shot->image->pixel(m_shown[0].client.center()), kRed.rgb());

    const ShareableContent content = fetchShareableContent({display});
    const auto red =
        std::find_if(content.windows.begin(), content.windows.end(),
                     [&](const CaptureWindow& w) { return w.windowID == m_shown[0].id; });
    QVERIFY(red != content.windows.end());
    // A window's frame in points is likewise its native frame halved.
    QCOMPARE(red->frame.size(), QSizeF(red->nativeFrame.size()) / 2);
    const auto window = captureWindowImage(*red, display);
    QCOMPARE(window->scaleFactor, 2.0f);
    QCOMPARE(window->image->size(), red->nativeFrame.size());
}

void TestX11CaptureHiDpi::areaCropsPixelsOfPoints() {
    QTemporaryDir dir;
    AppContext app(ModelContainer::open(dir.filePath("s.sqlite"), nullptr), nullptr);
    std::shared_ptr<CaptureResult> opened;
    // The opener only records the result. It is cleared again once the result arrives, because the
    // lambda holds a reference to a local.
    setPaletteOpenerForTesting([&](AppContext*, SelectionContext* ctx) { opened = ctx->result(); });

    // QCursor takes points, so this is (600, 600) on the server, inside the one display, where the
    // mask opens.
    QCursor::setPos(300, 300); // points
    app.captureArea();
    QWidget* found = nullptr;
    QTRY_VERIFY((found = findWindowByIdentifier(kMaskIdentifier)));
    auto* panel = qobject_cast<MyPanel*>(found);
    QCOMPARE(panel->geometry(), QRect(0, 0, 640, 400));
    auto* mask = qobject_cast<SelectionMask*>(panel->content());
    QVERIFY(mask);

    // The red client area is (50, 50, 200, 125) in points; frame (60, 60) to (110, 100).
    QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseMove(mask, QPoint(61, 61));
    QTest::mouseMove(mask, QPoint(80, 80));
    QTest::mouseMove(mask, QPoint(110, 100));
    QTest::mouseRelease(mask, Qt::LeftButton, {}, QPoint(110, 100));
    // The drag spans 50 x 40 points, which is 100 x 80 pixels at factor 2.
    QCOMPARE(mask->model().capturedPixelSize(), QSize(100, 80));
    QTest::keyClick(mask, Qt::Key_Return);
    QTRY_VERIFY(opened);
    setPaletteOpenerForTesting({});
    QCOMPARE(opened->scaleFactor, 2.0f);
    QCOMPARE(opened->image->size(), QSize(100, 80));
    // Sampling every third pixel gives 34 columns by 27 rows. All of them lie inside the red
    // client area, so each must be exactly red.
    for (int y = 0; y < 80; y += 3)
        for (int x = 0; x < 100; x += 3)
            QCOMPARE(opened->image->pixel(x, y), kRed.rgb());
}

// Qt gives the screen 985 x 615 points at 1.3 (each side rounded), which times 1.3 is not the
// screen's 1280 x 800 pixels: the display's X geometry must come from the server.
void TestX11CaptureHiDpi::fractionalFactorKeepsTheServersPixels() {
    // A separate process is needed because the scale factor is read when QApplication is built,
    // and this process already runs at 2.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.3"));
    child.setProcessEnvironment(environment);
    // The child runs this same binary, and main answers the flag by printing the display's
    // geometry.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--native-geometry")});
    QVERIFY(child.waitForFinished(ChildApp::stepBudgetMs));
    QCOMPARE(child.exitCode(), 0);
    // 1280 / 1.3 = 984.6 rounds to 985, and 800 / 1.3 = 615.4 rounds to 615. The native part must
    // still read the server's 1280x800.
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("985x615 points, 0,0 1280x800"));
}

int main(int argc, char** argv) {
    // A non-negative code means this run served as the test windows' child, so it exits with that
    // code.
    if (const int rc = runTestWindowsChild(argc, argv); rc >= 0) return rc;
    if (argc >= 2 && qstrcmp(argv[1], "--native-geometry") == 0) {
        QApplication app(argc, argv);
        const CaptureDisplay display = currentDisplays().first();
        const QRect native = display.nativeGeometry;
        // The point sizes are truncated to int when printed, which matches the child's expected
        // "985x615".
        std::printf("%dx%d points, %d,%d %dx%d\n", int(display.frame.width()),
                    int(display.frame.height()), native.x(), native.y(), native.width(),
                    native.height());
        return 0;
    }
    // This must come before QApplication is built. The child branch returns earlier, so it keeps
    // the 1.3 from its own environment.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestX11CaptureHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_capture_hidpi.moc"
