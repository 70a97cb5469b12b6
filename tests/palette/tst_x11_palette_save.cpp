// The main road on a real X server: the area shortcut, a drag and a double click in the mask,
// the save button of the palette, and one PNG of (area + 2 x padding) x scale pixels in the
// storage folder, stating 72 DPI for each pixel per point.
#include "app/AppContext.h"
#include "capture/SelectionContext.h"
#include "capture/SelectionMask.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/ImageCanvas.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "palette/PinButton.h"
#include "palette/SaveCopyDock.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ImageCodecs.h"
#include "platform/ModelContainer.h"
#include "platform/UserDefaults.h"
#include "platform/WindowBehavior.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include "../common/ServerEvents.h"
#include "../common/X11WaitBudget.h"
#include "../common/XdoTool.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QList<CanvasPanel*> openPalettes() {
    QList<CanvasPanel*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<CanvasPanel*>(w); p && p->isVisible()) list << p;
    return list;
}

QList<MyPanel*> openMasks() {
    QList<MyPanel*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<MaskPanel*>(w); p && p->isVisible()) list << p;
    return list;
}

} // namespace

class TestX11WindowSave : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void areaShortcutToSavedFile() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString folder = m_dir.filePath("shots");
        QVERIFY(QDir().mkpath(folder));

        AppContext app(ModelContainer::open(m_dir.filePath("store.sqlite"), nullptr), nullptr);
        auto* config = new Config(&app);
        config->setStorageLocation(folder);
        app.setConfig(config);
        app.setImageConfig(new ImageConfig(&app));

        UserDefaults defaults(m_dir.filePath("defaults.conf"));
        GlobalShortcuts shortcuts(&defaults);
        shortcuts.setShortcut("captrueScreen", QKeySequence("Ctrl+Shift+F7"));
        shortcuts.onKeyUp("captrueScreen", [&app] { app.captureArea(); });
        QCOMPARE(shortcuts.status("captrueScreen"), GlobalShortcuts::State::Active);

        xdotool({"mousemove", "640", "400"});
        xdotool({"key", "ctrl+shift+F7"});
        QTRY_COMPARE(openMasks().size(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(openMasks().first(), kWindowManagerBudget));
        // The drag goes to the mask once the window manager has given it the focus.
        QTRY_VERIFY(openMasks().first()->isActiveWindow());
        QVERIFY(ServerEvents::settle(openMasks().first()));

        // Drag out 160 x 90 points and confirm with a double click inside. Each step waits
        // for the server to deliver it, as a hand would.
        for (const QStringList& step : QList<QStringList>{{"mousemove", "200", "150"},
                                                          {"mousedown", "1"},
                                                          {"mousemove", "210", "160"},
                                                          {"mousemove", "260", "190"},
                                                          {"mousemove", "360", "240"},
                                                          {"mouseup", "1"}}) {
            xdotool(step);
            QVERIFY(ServerEvents::caughtUp());
        }
        QVERIFY(!openMasks().isEmpty());
        auto* mask = qobject_cast<SelectionMask*>(openMasks().first()->content());
        QVERIFY(mask);
        QCOMPARE(mask->model().context()->selection()->area(), QRectF(200, 150, 160, 90));
        xdotool({"mousemove", "280", "200"});
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});

        QTRY_COMPARE(openPalettes().size(), 1);
        QTRY_VERIFY(openMasks().isEmpty());
        QVERIFY(!app.isSelecting());
        CanvasPanel* palette = openPalettes().first();
        QVERIFY(QTest::qWaitForWindowExposed(palette, kWindowManagerBudget));
        auto* root = palette->findChild<ImagePalette*>();
        QVERIFY(root);

        // Hover the image area so the dock rises, then press its save button.
        ImageView* view = root->imageView();
        const QPoint inside = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
        xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
        QTRY_VERIFY(view->isHovering());
        QTRY_VERIFY(!ServerEvents::animating(palette)); // the dock's spring
        QAbstractButton* save = view->dock()->saveButton();
        const QPoint button = save->mapToGlobal(save->rect().center());
        xdotool({"mousemove", QString::number(button.x()), QString::number(button.y())});
        QVERIFY(ServerEvents::caughtUp());
        xdotool({"click", "1"});

        QTRY_VERIFY_WITH_TIMEOUT(openPalettes().isEmpty(), 10000);
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].startsWith("Tessarin-") && files[0].endsWith(".png"),
                 qPrintable(files[0]));
        QImageReader reader(QDir(folder).filePath(files[0]));
        const QImage image = reader.read();
        const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
        QCOMPARE(image.size(), QSize(qRound((160 + 200) * scale), qRound((90 + 200) * scale)));
        QCOMPARE(image.dotsPerMeterX(), ImageCodecs::dotsPerMeter(scale));
        QCOMPARE(image.dotsPerMeterY(), ImageCodecs::dotsPerMeter(scale));
    }

    // Palettes show on every workspace until unpinned; pinning brings that back.
    void workspacesFollowPinning() {
        AppContext app(ModelContainer::open(m_dir.filePath("store2.sqlite"), nullptr), nullptr);
        QImage shot(200, 100, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::darkCyan);
        auto* ctx = new ImagePaletteContext("canvas X11", new ImageSource(shot),
                                            QDateTime::currentDateTime());
        fitPaletteSize(ctx, 800, 600);
        QPointer<CanvasPanel> window = presentPalette(&app, ctx);
        QVERIFY(QTest::qWaitForWindowExposed(window, kWindowManagerBudget));
        QTRY_COMPARE(WindowBehavior::workspaceOf(window), -1L);
        QVERIFY(!WindowBehavior::isKeptAbove(window));
        togglePin(ctx, window); // pin: on every workspace, above the others
        QTRY_COMPARE(WindowBehavior::workspaceOf(window), -1L);
        QTRY_VERIFY(WindowBehavior::isKeptAbove(window));
        togglePin(ctx, window); // unpin: back to the current workspace, stacked as any other
        QTRY_COMPARE(WindowBehavior::workspaceOf(window), 0L);
        QTRY_VERIFY(!WindowBehavior::isKeptAbove(window));
        togglePin(ctx, window);
        QTRY_COMPARE(WindowBehavior::workspaceOf(window), -1L);
        QTRY_VERIFY(WindowBehavior::isKeptAbove(window));
        delete window.data();
    }
};

QTEST_MAIN(TestX11WindowSave)
#include "tst_x11_palette_save.moc"
