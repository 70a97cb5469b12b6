// Quit chosen in the tray menu while a long code card is saved or copied: the app is gone for
// the user at once (no window, no tray icon, its shortcut keys and its single-instance channel
// let go, so a new start is a new copy), and the process ends by itself as soon as the file is
// written whole or the clipboard holds the image, which a clipboard manager then keeps.
// Each case runs in a child process started as the application starts (the single-instance
// channel, the application object, the real tray menu), so Quit ends that child only.
#include "../common/AppStart.h"
#include "../common/ChildApp.h"
#include "../common/OpenPalettes.h"
#include "../common/X11WaitBudget.h"
#include "ClipboardManager.h"
#include "palette/ImageCanvas.h"
#include "platform/GlobalShortcuts.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "settings/Keymap.h"
#include "shared/Config.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <unistd.h>

namespace {

using ChildApp::longCode;
using ChildApp::say;
using ChildApp::stepBudgetMs;

// The code shortcut the child's app holds, and the X11 modifiers of its keys.
const QString shortcutKeys = QStringLiteral("Ctrl+Alt+K");
constexpr uint16_t shortcutModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr xcb_keysym_t shortcutKeysym = 0x6b; // k

// Whether another program may grab the shortcut's keys: X gives a key to one grab only.
bool shortcutKeysFree() {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const auto close = qScopeGuard([other] { xcb_disconnect(other); });
    if (xcb_connection_has_error(other)) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, shortcutKeysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (!code) return false;
    xcb_generic_error_t* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, shortcutModifiers, code,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return !error;
}

// The X server has done everything this process asked of it so far.
void syncWithServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

int shownWindows() {
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        shown += window->isVisible() ? 1 : 0;
    return shown;
}

QAction* quitItem(QMenu* menu) {
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Quit")) return action;
    return nullptr;
}

int child(int argc, char* argv[]) {
    const QByteArray command = argv[2];
    const int delayMs = QByteArray(argv[3]).toInt();
    const QDir folder(QString::fromLocal8Bit(argv[4]));

    QApplication app(argc, argv);
    TerminationSignals::install(&app);
    SingleInstance instance(folder.filePath(QStringLiteral("run")));
    if (instance.start() != SingleInstance::Role::Primary) return 3;

    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
    defaults.setValue(QString::fromLatin1(WhatsNewVersionStore::key),
                      QStringList{WhatsNewEnvironment::currentApplicationVersion().text()});
    defaults.setValue(ShortcutNames::captureCode, shortcutKeys);
    GlobalShortcuts shortcuts(&defaults);
    Tessarin tessarin(
        testEnvironment(folder.filePath(QStringLiteral("app.store")), &defaults, &shortcuts));
    const QString pictures = folder.filePath(QStringLiteral("Pictures"));
    QDir().mkpath(pictures);
    tessarin.config()->setStorageLocation(pictures);
    tessarin.appCtx()->openCodePalette(longCode(2000));
    const QList<CanvasPanel*> palettes = TestPalettes::palettes();
    if (palettes.size() != 1) return 4;
    CanvasPanel* palette = palettes.constFirst();
    QPointer<ImagePaletteContext> ctx = TestPalettes::ctxOf(palette);
    auto* canvas = palette->findChild<ImageCanvas*>();
    QAction* quit = quitItem(tessarin.trayIcon()->contextMenu());
    if (!canvas || !quit) return 5;
    QObject::connect(canvas, &ImageCanvas::saved,
                     [](const QString& path) { say("saved " + path.toLocal8Bit()); });
    QObject::connect(canvas, &ImageCanvas::copied, [] {
        const QMimeData* held = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        const qsizetype bytes = held ? held->data(QStringLiteral("image/png")).size() : 0;
        say("copied " + QByteArray::number(bytes));
    });
    QObject::connect(canvas, &ImageCanvas::saveFailed,
                     [](const QString& reason) { say("failed " + reason.toLocal8Bit()); });
    QObject::connect(canvas, &ImageCanvas::copyFailed,
                     [](const QString& reason) { say("failed " + reason.toLocal8Bit()); });
    if (!QTest::qWaitForWindowExposed(palette, stepBudgetMs)) return 6;

    // What the user has of the app, and what another program or a new start gets.
    const auto report = [&](const char* when) {
        syncWithServer();
        say(QByteArray(when) + ": tray " + QByteArray::number(tessarin.trayIcon()->isVisible()) +
            ", windows " + QByteArray::number(shownWindows()) + ", keys free " +
            QByteArray::number(shortcutKeysFree()));
    };
    report("before");
    say("shown");

    QSocketNotifier go(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&go, &QSocketNotifier::activated, &app, [&] {
        go.setEnabled(false);
        if (command == "save")
            ctx->downloadCanvas();
        else
            ctx->copyCanvas();
        QTimer::singleShot(delayMs, &app, [&] {
            quit->trigger();
            report("after");
            SingleInstance second(folder.filePath(QStringLiteral("run")));
            say(second.start() == SingleInstance::Role::Primary ? "a new start: a new copy"
                                                                : "a new start: not a new copy");
            say("quit chosen");
        });
    });
    const int status = QApplication::exec();
    say("ended");
    return status;
}

// The windows of a process that are on the screen.
QStringList shownWindowsOf(qint64 pid) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestX11AppQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quitEndsTheAppOnceTheWorkIsDone_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("delayMs"); // from the click to Quit
        QTest::newRow("save, Quit with the click") << QByteArray("save") << 0;
        QTest::newRow("save, Quit a moment later") << QByteArray("save") << 300;
        QTest::newRow("copy, Quit with the click") << QByteArray("copy") << 0;
        QTest::newRow("copy, Quit a moment later") << QByteArray("copy") << 300;
    }

    void quitEndsTheAppOnceTheWorkIsDone() {
        QFETCH(QByteArray, command);
        QFETCH(int, delayMs);
        ClipboardManager manager;
        QVERIFY(manager.owns());
        QTemporaryDir dir;
        ChildApp::Run run({QString::fromLatin1(command), QString::number(delayMs), dir.path()});
        QVERIFY(run.started());
        QProcess& child = run.process();
        QVERIFY2(run.readUntil("shown\n"), qPrintable(run.said()));
        // The palette is on the screen, the keys are held, the tray icon is up.
        QVERIFY2(!shownWindowsOf(child.processId()).isEmpty(), "no window of the app is shown");
        QVERIFY2(run.out().contains("before: tray 1, windows 1, keys free 0\n"),
                 run.out().constData());

        child.write("go\n");
        QVERIFY2(run.readUntil("quit chosen\n"), qPrintable(run.said()));
        QVERIFY2(run.out().contains("after: tray 0, windows 0, keys free 1\n"),
                 run.out().constData());
        QVERIFY2(run.out().contains("a new start: a new copy\n"), run.out().constData());
        // Nothing of the app is seen until it ends, and it ends by itself; the limit is only for
        // a child that never would.
        const QDeadlineTimer deadline(stepBudgetMs);
        while (!child.waitForFinished(50)) {
            QVERIFY2(!deadline.hasExpired(), qPrintable("the app never ended: " + run.out()));
            const QStringList shown = shownWindowsOf(child.processId());
            QVERIFY2(shown.isEmpty() || child.state() == QProcess::NotRunning,
                     qPrintable("shown while quitting: " + shown.join(u' ')));
        }
        const QByteArray out = run.out();
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(!out.contains("failed"), qPrintable(out));
        const qsizetype ended = out.indexOf("ended\n");
        QVERIFY2(ended >= 0, qPrintable(out));

        if (command == "save") {
            // The file was written before the app ended, whole, and nothing else was left.
            const qsizetype saved = out.indexOf("saved ");
            QVERIFY2(saved >= 0 && saved < ended, qPrintable(out));
            const QString path =
                QString::fromLocal8Bit(out.mid(saved + 6, out.indexOf('\n', saved) - saved - 6));
            const QDir pictures(dir.filePath(QStringLiteral("Pictures")));
            QCOMPARE(pictures.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot),
                     QStringList{QFileInfo(path).fileName()});
            QCOMPARE(QFileInfo(path).dir(), pictures);
            QImageReader reader(path);
            QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
        } else {
            // The clipboard held the image before the app ended: the manager kept it whole.
            const qsizetype copied = out.indexOf("copied ");
            QVERIFY2(copied >= 0 && copied < ended, qPrintable(out));
            const QByteArray bytes = out.mid(copied + 7, out.indexOf('\n', copied) - copied - 7);
            QCOMPARE(manager.saveRequests(), 1);
            const QByteArray png = manager.savedPng();
            QCOMPARE(QByteArray::number(png.size()), bytes);
            QVERIFY(!QImage::fromData(png, "PNG").isNull());
        }
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 5 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv);
    QApplication app(argc, argv);
    TestX11AppQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_app_quit.moc"
