// Our windows as the window manager sees them: the guide and its what's-new sheet on first
// use, alerts over floating windows, and a minimised window brought back.
#include "../common/CaptureTestWindows.h"
#include "../common/XdoTool.h"
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/Guide.h"
#include "app/Tessarin.h"
#include "app/WhatsNewSheet.h"
#include "document/CanvasManager.h"
#include "document/Device.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/PaletteWindow.h"
#include "palette/PinButton.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelContainer.h"
#include "platform/UserDefaults.h"
#include "platform/WindowBehavior.h"
#include "platform/WindowList.h"
#include "settings/ShortcutRecorder.h"
#include "shared/Alert.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "../common/Pixels.h"
#include "../common/X11WaitBudget.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window's X id now: a stay-on-top change gives a shown window a new one, which
// QWidget::winId() does not follow.
::Window nativeId(const QWidget* window) {
    return window->windowHandle() ? ::Window(window->windowHandle()->winId()) : 0;
}

// The X server's own answer, not Qt's idea of the window.
bool isMapped(const QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x11->display(), nativeId(window), &attributes)) return false;
    return attributes.map_state == IsViewable;
}

// Where the X server sends keys now; Qt may call a window active a moment before.
bool hasKeyboardFocus(const QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x11->display(), &focus, &revert);
    return focus == nativeId(window);
}

// Front to back in the window manager's stacking list; -1 when not listed.
qsizetype stackIndex(const QWidget* window) {
    return stackingOrder().indexOf(quint32(nativeId(window)));
}

// The workspace the window manager says the user is on; -1 when it says none.
long currentWorkspace() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11->display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long workspace = -1;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CURRENT_DESKTOP", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        workspace = *reinterpret_cast<const long*>(data);
    if (data) XFree(data);
    return workspace;
}

// Switches the workspace the user is on, as a pager or a key of the window manager would, and
// returns once the window manager is there: a user acts on a workspace only after seeing it,
// and a window presented while the switch is still on its way is presented to the workspace
// being left.
bool switchToWorkspace(int number) {
    xdotool({QStringLiteral("set_desktop"), QString::number(number)});
    return QTest::qWaitFor([number] { return currentWorkspace() == number; },
                           kWindowManagerBudget);
}

// Where the window and its frame are on the screen, as the X server and the window manager
// have them: Qt may keep a reading of the frame it took while the window manager was still
// building that frame.
QRect frameOnScreen(const QWidget* window) {
    for (const CaptureWindow& listed : listWindows(currentDisplays()))
        if (listed.windowID == quint32(nativeId(window))) return listed.nativeFrame;
    return {};
}

QPoint frameCentre(const QWidget* window) {
    return frameOnScreen(window).center();
}

// How much of what a window paints the screen shows. Its background is its most common
// colour and its ink every pixel clearly apart from that; the shares say how much of each the
// root window (what any screenshot reads) shows as such. A window that maps but never
// reaches the screen shows there as black, or as the window below it.
struct ShownShare {
    double background = 0;
    double ink = 0;
};

ShownShare shownOnScreen(QWidget* window) {
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QScreen* screen = window->screen();
    const QRect area = window->geometry().translated(-screen->geometry().topLeft());
    const QImage shown = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (painted.isNull() || painted.size() != shown.size()) return {};
    QHash<QRgb, int> counts;
    QRgb background = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (++counts[painted.pixel(x, y)] > counts.value(background))
                background = painted.pixel(x, y);
    // Antialiased text differs a little between two paints; the ground does not.
    const auto isBackground = [background](QRgb pixel) {
        return near(pixel, background, 8, PixelChannels::rgb);
    };
    int backgroundCount = 0, backgroundShown = 0, inkCount = 0, inkShown = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const bool ground = isBackground(painted.pixel(x, y));
            const bool same = isBackground(shown.pixel(x, y)) == ground;
            (ground ? backgroundCount : inkCount) += 1;
            (ground ? backgroundShown : inkShown) += same ? 1 : 0;
        }
    }
    return {backgroundCount ? double(backgroundShown) / backgroundCount : 0.0,
            inkCount ? double(inkShown) / inkCount : 0.0};
}
} // namespace

class TestX11Windows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Every case reads what the window manager made of our windows.
        QVERIFY(TestWindows::waitForWindowManager());
        m_defaults = new UserDefaults(m_dir.filePath(QStringLiteral("defaults.conf")), this);
        m_shortcuts = new GlobalShortcuts(m_defaults, this);
    }

    // A new user presses Return through the guide: the sheet comes up over the guide, Return
    // dismisses it, the guide has the keys at once, and Return moves on without ever becoming
    // a shortcut.
    void guideOnFirstUse() {
        QString error;
        auto container =
            ModelContainer::open(m_dir.filePath(QStringLiteral("guide.store")), &error);
        QVERIFY2(container, qPrintable(error));
        Tessarin::Environment environment;
        environment.appCtx =
            new AppContext(std::move(container),
                           new AutoUpdateManager(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
        const WhatsNewEnvironment whatsNew{WhatsNewEnvironment::currentApplicationVersion(),
                                           m_defaults, WhatsNewProvider::whatsNew()};
        environment.whatsNew = whatsNew;
        environment.shortcuts = m_shortcuts;
        environment.startUpdateTimer = false;
        Tessarin app(environment);

        auto* panel = qobject_cast<MyPanel*>(findWindowByIdentifier(QStringLiteral("Guide")));
        QVERIFY(panel);
        auto* guide = qobject_cast<Guide*>(panel->content());
        QVERIFY(guide);
        QVERIFY(QTest::qWaitForWindowExposed(panel, kWindowManagerBudget));
        QTRY_COMPARE(WindowBehavior::workspaceOf(panel), -1L); // on every workspace

        QTRY_VERIFY(guide->sheet() && guide->sheet()->isVisible());
        WhatsNewSheet* sheet = guide->sheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet, kWindowManagerBudget));
        // The sheet shows wherever the guide does, so the user on another workspace finds
        // the pair there and Return still reaches the sheet.
        QTRY_COMPARE(WindowBehavior::workspaceOf(sheet), -1L);
        const auto back = qScopeGuard([] { switchToWorkspace(0); });
        QVERIFY(switchToWorkspace(2));
        QTest::qWait(200);
        QTRY_VERIFY(isMapped(panel) && isMapped(sheet));
        QTRY_VERIFY((frameCentre(sheet) - frameCentre(panel)).manhattanLength() < 40);
        QTRY_VERIFY(stackIndex(sheet) >= 0 && stackIndex(sheet) < stackIndex(panel));
        QTRY_VERIFY(QApplication::activeWindow() == sheet);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(whatsNew.isCurrentVersionPresented());

        // No recorder listens: the keys go to the page's button.
        QTRY_COMPARE(QApplication::activeWindow(), panel);
        QTRY_VERIFY(hasKeyboardFocus(panel));
        QTRY_COMPARE(QApplication::focusWidget(), guide->nextButton());
        for (ShortcutRecorder* recorder : guide->findChildren<ShortcutRecorder*>())
            QVERIFY(!recorder->isAncestorOf(QApplication::focusWidget()));
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE(guide->i(), 1);
        QVERIFY(!m_defaults->contains(QStringLiteral("captrueScreen")));
        QVERIFY(!m_shortcuts->isSuspended());
        panel->close();
    }

    // An alert comes up over every window of ours, also a floating one, centred on the
    // window in front, wide enough for a path, and closes with Return or Esc.
    void alertAboveFloatingWindow_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("Esc") << QStringLiteral("Escape");
    }

    void alertAboveFloatingWindow() {
        QFETCH(QString, key);
        auto* content = new QWidget;
        content->setFixedSize(500, 400);
        // Unlike the alert's own background, so an alert that never reaches the screen and
        // leaves this window's picture in its place is told apart.
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x70, 0xd0));
        content->setPalette(palette);
        content->setAutoFillBackground(true);
        QPointer<GuidePanel> floating = makePanel<GuidePanel>(QStringLiteral("floating"), content);
        const auto close = qScopeGuard([&floating] {
            if (floating) floating->close();
        });
        centreWindow(floating, nullptr);
        presentWindow(floating);
        QVERIFY(QTest::qWaitForWindowActive(floating, kWindowManagerBudget));

        const QString path = QStringLiteral("/home/someone/Pictures/Screenshots/"
                                            "a-rather-long-folder-name-without-any-spaces/"
                                            "Tessarin-2026-12-12-23.59.59.png");
        bool checked = false;
        // Whatever fails, the alert goes away, so the test never hangs in its modal loop.
        QTimer::singleShot(20000, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
        QTimer::singleShot(0, this, [&] {
            const auto answer = qScopeGuard([&] { xdotool({QStringLiteral("key"), key}); });
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box, kWindowManagerBudget));
            QTRY_VERIFY(stackIndex(box) >= 0 && stackIndex(box) < stackIndex(floating));
            QTRY_VERIFY2((frameCentre(box) - frameCentre(floating)).manhattanLength() < 40,
                         qPrintable(QStringLiteral("alert at %1,%2, window at %3,%4")
                                        .arg(frameCentre(box).x())
                                        .arg(frameCentre(box).y())
                                        .arg(frameCentre(floating).x())
                                        .arg(frameCentre(floating).y())));
            // Over another window of ours and without a compositor, the screen shows the
            // alert's own picture: its background and its text, not a black or stale area.
            ShownShare shown;
            QTRY_VERIFY2((shown = shownOnScreen(box)).background > 0.98 && shown.ink > 0.9,
                         qPrintable(QStringLiteral("on screen: %1% of the background, %2% of "
                                                   "the text")
                                        .arg(shown.background * 100, 0, 'f', 1)
                                        .arg(shown.ink * 100, 0, 'f', 1)));
            auto* informative =
                box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            QVERIFY(informative);
            QVERIFY(informative->width() >= informative->fontMetrics().horizontalAdvance(path));
            QTRY_VERIFY(QApplication::activeWindow() == box && hasKeyboardFocus(box));
            checked = true;
        });
        showAlert(QStringLiteral("Fail to check for updates"),
                  QStringLiteral("Could not write %1").arg(path));
        QVERIFY(checked);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void minimisedWindowIsPresentedAgain() {
        QWidget window;
        window.resize(300, 200);
        presentWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWindowManagerBudget));
        window.showMinimized();
        QTRY_VERIFY(!isMapped(&window));
        QTRY_VERIFY(window.isMinimized());

        presentWindow(&window);
        QTRY_VERIFY(isMapped(&window));
        QVERIFY(!window.isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    // A window left open on another workspace comes to the user's workspace when presented
    // (the settings window from the tray or a relaunch), also when it was asked to stay on
    // one workspace (an unpinned palette) or is minimised there; one on every workspace
    // stays on every one.
    void presentingBringsTheWindowToTheCurrentWorkspace_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain") << QStringLiteral("plain");
        QTest::newRow("kept on its workspace") << QStringLiteral("kept");
        QTest::newRow("minimised there") << QStringLiteral("minimised");
        QTest::newRow("on every workspace") << QStringLiteral("every");
    }

    void presentingBringsTheWindowToTheCurrentWorkspace() {
        QFETCH(QString, kind);
        const auto back = qScopeGuard([] { switchToWorkspace(0); });
        QWidget window;
        window.resize(300, 200);
        presentWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWindowManagerBudget));
        if (kind == QLatin1String("kept"))
            QVERIFY(WindowBehavior::setOnAllWorkspaces(&window, false));
        if (kind == QLatin1String("every"))
            QVERIFY(WindowBehavior::setOnAllWorkspaces(&window, true));
        QTRY_COMPARE(WindowBehavior::workspaceOf(&window),
                     kind == QLatin1String("every") ? -1L : 0L);
        if (kind == QLatin1String("minimised")) {
            window.showMinimized();
            QTRY_VERIFY(!isMapped(&window));
        }

        QVERIFY(switchToWorkspace(3));
        if (kind != QLatin1String("every")) QTRY_VERIFY(!isMapped(&window));
        presentWindow(&window);
        QTRY_VERIFY(isMapped(&window));
        QTRY_COMPARE(WindowBehavior::workspaceOf(&window),
                     kind == QLatin1String("every") ? -1L : 3L);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // A kept window stays on its new workspace.
        QTest::qWait(300);
        QCOMPARE(WindowBehavior::workspaceOf(&window), kind == QLatin1String("every") ? -1L : 3L);
    }

    // A new palette comes up in front of the floating guide (a pinned palette stays above
    // it), and wholly on the screen even when the usual size would not fit there: here 0.7
    // of a 1280 x 800 screen plus the inspector column is wider than the screen.
    void newPaletteOpensInFrontAndOnScreen() {
        auto* content = new QWidget;
        content->setFixedSize(Guide::pageWidth, Guide::pageHeight);
        QPointer<GuidePanel> guide = makePanel<GuidePanel>(QStringLiteral("Guide"), content);
        centreWindow(guide, nullptr);
        presentWindow(guide);
        QVERIFY(QTest::qWaitForWindowExposed(guide, kWindowManagerBudget));

        QString error;
        auto container =
            ModelContainer::open(m_dir.filePath(QStringLiteral("palette.store")), &error);
        QVERIFY2(container, qPrintable(error));
        AppContext app(std::move(container),
                       new AutoUpdateManager(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
        const auto palette = [](int w, int h) {
            QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0x30, 0x90, 0x60));
            return new ImagePaletteContext(QStringLiteral("canvas ") + QString::number(w),
                                           new ImageSource(image), QDateTime::currentDateTime());
        };
        ImagePaletteContext* pinnedCtx = palette(300, 200);
        fitPaletteSize(pinnedCtx, 1280 * 0.7, 800 * 0.7);
        QPointer<CanvasPanel> pinned = presentPalette(&app, pinnedCtx);
        QVERIFY(QTest::qWaitForWindowExposed(pinned, kWindowManagerBudget));
        togglePin(pinnedCtx, pinned);
        QVERIFY(pinnedCtx->isPinned());

        ImagePaletteContext* ctx = palette(4000, 3000);
        fitPaletteSize(ctx, 1280 * 0.7, 800 * 0.7);
        QPointer<CanvasPanel> fresh = presentPalette(&app, ctx);
        const auto close = qScopeGuard([&] {
            for (QWidget* w : {static_cast<QWidget*>(fresh), static_cast<QWidget*>(pinned),
                               static_cast<QWidget*>(guide)})
                if (w) w->close();
        });
        QVERIFY(QTest::qWaitForWindowExposed(fresh, kWindowManagerBudget));
        const auto order = [&] {
            return qPrintable(QStringLiteral("front to back: pinned %1, new %2, guide %3")
                                  .arg(stackIndex(pinned))
                                  .arg(stackIndex(fresh))
                                  .arg(stackIndex(guide)));
        };
        QTRY_VERIFY2(stackIndex(fresh) >= 0 && stackIndex(fresh) < stackIndex(guide), order());
        QTRY_VERIFY2(stackIndex(pinned) >= 0 && stackIndex(pinned) < stackIndex(fresh), order());
        QTRY_COMPARE(QApplication::activeWindow(), fresh.data());
        QVERIFY(isMapped(guide)); // behind, not gone
        const QRect screen = fresh->screen()->availableGeometry();
        const QRect frame = frameOnScreen(fresh);
        QVERIFY2(screen.contains(frame),
                 qPrintable(QStringLiteral("palette at %1,%2 %3x%4")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())));
        // The smaller palette still shows the whole shot.
        const Device* device = ctx->canvasManager()->device();
        const double scale = ctx->canvasManager()->canvasScale();
        QVERIFY(device->width() * scale <= ctx->paletteSize().width() + 0.5);
        QVERIFY(device->height() * scale <= ctx->paletteSize().height() + 0.5);
    }

    // Where a workspace request lands relative to the window manager taking the window on
    // must not matter: before the map, between map and manage, once managed, and across
    // the re-map a stay-on-top change causes (which the window manager sees as a withdraw
    // and a new window). The stay-on-top state survives that re-map too.
    void workspaceRequestHolds_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("before the map") << QStringLiteral("before") << false;
        QTest::newRow("right after the map") << QStringLiteral("mapped") << false;
        QTest::newRow("once managed") << QStringLiteral("managed") << false;
        QTest::newRow("re-mapped on top") << QStringLiteral("remapped") << true;
        QTest::newRow("re-mapped back") << QStringLiteral("remapped") << false;
    }

    void workspaceRequestHolds() {
        QFETCH(QString, when);
        QFETCH(bool, onTop);
        QWidget window;
        window.resize(200, 120);
        window.setWindowFlag(Qt::WindowStaysOnTopHint, when == QLatin1String("remapped") && !onTop);
        const auto managed = [&] { return WindowBehavior::workspaceOf(&window) != -2; };
        for (const bool all : {true, false, true}) {
            if (when == QLatin1String("before")) {
                window.hide();
                window.winId();
                QVERIFY(WindowBehavior::setOnAllWorkspaces(&window, all));
                window.show();
            } else if (when == QLatin1String("mapped")) {
                window.hide();
                window.show();
                QVERIFY(WindowBehavior::setOnAllWorkspaces(&window, all));
            } else {
                if (!window.isVisible()) window.show();
                QTRY_VERIFY(managed());
                if (when == QLatin1String("remapped")) {
                    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
                    window.show();
                }
                QVERIFY(WindowBehavior::setOnAllWorkspaces(&window, all));
            }
            QTRY_COMPARE(WindowBehavior::workspaceOf(&window), all ? -1L : 0L);
            if (when == QLatin1String("remapped"))
                QTRY_COMPARE(WindowBehavior::isKeptAbove(&window), onTop);
        }
    }
};

QTEST_MAIN(TestX11Windows)
#include "tst_x11_app_windows.moc"
