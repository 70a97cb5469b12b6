// Quit chosen in the tray menu while a long code card is saved or copied, or a termination
// signal while its file is written: the app is gone for the user at once (no window, no icon in
// the tray, its shortcut keys and its single-instance channel let go, so a new start is a new
// copy), and the process ends by itself as soon as the file is written whole or the clipboard
// manager has kept the image whole, however long the manager takes, and whether or not it
// takes the clipboard while the image's pieces are still to come; a wait for a manager that has
// not answered ends as soon as nothing is left to hand over (another program took the
// clipboard, the manager is gone), and at once at a termination signal. Text selected in the
// app is no reason to ask the manager anything.
// Each case runs in a child process started as the application starts (the single-instance
// channel, the application object, the real tray menu, the signal handling), so its end ends
// that child only. A tray runs beside it (trayer), so the icon really is in one.
#include "../common/AppStart.h"
#include "../common/ChildApp.h"
#include "../common/OpenPalettes.h"
#include "../common/X11WaitBudget.h"
#include "../common/XcbReply.h"
#include "ClipboardManager.h"
#include "SelectionOwner.h"
#include "document/CanvasManager.h"
#include "document/Source.h"
#include "palette/CanvasExport.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImageCanvas.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ImageCodecs.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "settings/Keymap.h"
#include "shared/Alert.h"
#include "shared/Config.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

using ChildApp::longCode;
using ChildApp::say;
using ChildApp::stepBudgetMs;

// The lines of the card saved or copied: enough to take a while to export.
constexpr int longCard = 2000;
// The side of a picture of noise copied: its PNG (3 bytes a pixel) is larger than the X
// server's largest request (16 MB), so it goes to a clipboard manager in pieces.
constexpr int piecewisePicture = 2600;
// What "at once" allows a loaded machine for the app's end: far less than the 5 s Qt's own
// request to a clipboard manager would hold it.
constexpr int atOnceMs = 4000;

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
    const XcbReply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols, shortcutKeysym)};
    const xcb_keycode_t code = codes ? codes.get()[0] : 0;
    xcb_key_symbols_free(symbols);
    if (!code) return false;
    const XcbReply<xcb_generic_error_t> error{
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, shortcutModifiers, code,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))};
    return !error;
}

// The X server has done everything this process asked of it so far.
void syncWithServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    XcbReply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

QList<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window, const char* name,
                           xcb_atom_t type) {
    QList<uint32_t> items;
    const XcbReply<xcb_intern_atom_reply_t> named{xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr)};
    if (!named) return items;
    const XcbReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, named->atom, type, 0, 4096), nullptr)};
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            items << values[i];
    }
    return items;
}

// What a process shows on the X server, its viewable windows told apart by where they stand:
// its own top-level windows (the window manager's clients, and those put straight on the root,
// such as menus) and those set inside another program's window, which is what a tray icon is.
struct OnScreen {
    bool read = false; // the X server answered
    int windows = 0;
    int trayIcons = 0;
    QByteArray text() const {
        return read ? "windows " + QByteArray::number(windows) + ", tray icons " +
                          QByteArray::number(trayIcons)
                    : "no X server";
    }
};

OnScreen onScreen(qint64 pid) {
    OnScreen seen;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto close = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection)) return seen;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QList<uint32_t> clients =
        property32(connection, root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    QList<std::pair<xcb_window_t, xcb_window_t>> left = {{root, XCB_NONE}}; // window, parent
    while (!left.isEmpty()) {
        const auto [window, parent] = left.takeLast();
        // A window may go while it is looked at: its replies are then empty.
        if (const XcbReply<xcb_query_tree_reply_t> tree{
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr)}) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                left.append({children[i], window});
        }
        if (parent == XCB_NONE || property32(connection, window, "_NET_WM_PID",
                                             XCB_ATOM_CARDINAL) != QList<uint32_t>{uint32_t(pid)})
            continue;
        const XcbReply<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr)};
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!viewable) continue;
        if (parent == root || clients.contains(window))
            ++seen.windows;
        else
            ++seen.trayIcons;
    }
    seen.read = true;
    return seen;
}

// Blocks until the parent has written `line` on stdin.
bool waitForParent(const QByteArray& line) {
    QByteArray got;
    const QDeadlineTimer deadline(stepBudgetMs);
    while (!got.contains(line + '\n')) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            return false;
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, n);
    }
    return true;
}

// Whether some client owns the selection named `name` on this display.
bool selectionOwned(xcb_connection_t* connection, const QByteArray& name) {
    const XcbReply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr)};
    if (!atom) return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr)};
    return owner && owner->owner != XCB_NONE;
}

// Whether a tray takes icons on this display's screen: something owns its tray selection.
bool trayRuns() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const auto close = qScopeGuard([connection] { xcb_disconnect(connection); });
    return !xcb_connection_has_error(connection) &&
           selectionOwned(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
}

// Whether a clipboard manager runs on this display.
bool clipboardManagerRuns() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto close = qScopeGuard([connection] { xcb_disconnect(connection); });
    return !xcb_connection_has_error(connection) && selectionOwned(connection, "CLIPBOARD_MANAGER");
}

// Ends a helper program the test started.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished();
}

// The pixels a save of the palette's canvas has, as "WxH".
QByteArray exportSize(const ImagePaletteContext* ctx) {
    const CanvasManager* canvas = ctx->canvasManager();
    const QSizeF points(canvas->canvasWidth(), canvas->canvasHeight());
    const double scale =
        CanvasRenderer::exportScale(points, ctx->source() ? ctx->source()->scaleFactor() : 1,
                                    ImageCodecs::Format::png)
            .value_or(0);
    return QByteArray::number(std::lround(points.width() * scale)) + 'x' +
           QByteArray::number(std::lround(points.height() * scale));
}

// A PNG as the child tells it and the parent compares it: its size and its SHA-1.
QByteArray pngText(const QByteArray& png) {
    return QByteArray::number(png.size()) + ' ' +
           QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex();
}

QAction* quitItem(QMenu* menu) {
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Quit")) return action;
    return nullptr;
}

// A picture of `side` × `side` pixels of noise, whose PNG is about as large as its pixels.
QImage noise(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        QRandomGenerator::global()->fillRange(line, side);
    }
    return image;
}

// Opens connections to the X server until it refuses one, and keeps them to the process's end: a
// connection the app asks for from then on is refused, as on a server that has all the clients
// it takes. Says how many it took.
void useUpConnections() {
    static QList<xcb_connection_t*> held;
    // Past any server's limit: a file descriptor limit is reached first otherwise.
    while (held.size() < 4096) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            break;
        }
        held << connection;
    }
    say("connections taken " + QByteArray::number(held.size()));
}

// `command`: what the user does before the app ends: "save" or "copy" a card, "copy picture",
// "copy and select" (text selected in the app besides), "select" text and copy nothing, open
// an "alert", or "copy, no connection left": copy a card, then, once the parent has looked at
// the screen after Quit, leave the X server no connection to give the app. `size`: the card's
// lines, or the picture's side.
int child(int argc, char* argv[]) {
    const QByteArray command = argv[2];
    const QByteArray ending = argv[3];
    const int delayMs = QByteArray(argv[4]).toInt();
    const QDir folder(QString::fromLocal8Bit(argv[5]));
    const int size = QByteArray(argv[6]).toInt();
    // When the process ends, on the clock all processes share: the parent, looking at the screen
    // meanwhile, would see it later on a loaded machine.
    std::atexit([] {
        say("exiting at " +
            QByteArray::number(std::chrono::steady_clock::now().time_since_epoch().count()));
    });

    QApplication app(argc, argv);
    // Hooked before anything of the app is, so it runs before the app lets anything go at the
    // end of its event loop, and before the writes under way are waited for.
    std::function<void()> atEnd;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        if (atEnd) atEnd();
    });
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
    if (command == "copy picture")
        tessarin.appCtx()->openClipboardPalette(new ImageSource(noise(size)));
    else
        tessarin.appCtx()->openCodePalette(longCode(size));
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
        say("copied " + pngText(held ? held->data(QStringLiteral("image/png")) : QByteArray()));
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
            ", windows " +
            QByteArray::number(onScreen(QCoreApplication::applicationPid()).windows) +
            ", keys free " + QByteArray::number(shortcutKeysFree()));
    };
    const auto ended = [&] {
        report("after");
        SingleInstance second(folder.filePath(QStringLiteral("run")));
        say(second.start() == SingleInstance::Role::Primary ? "a new start: a new copy"
                                                            : "a new start: not a new copy");
        say("quit chosen");
        if (command == "copy, no connection left") {
            // Once the parent has looked: its own looks are refused from then on too.
            if (!waitForParent("checked")) say("the parent never looked");
            useUpConnections();
        }
    };
    report("before");
    say("shown");

    QSocketNotifier go(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&go, &QSocketNotifier::activated, &app, [&] {
        go.setEnabled(false);
        if (command == "alert") {
            // Quit comes while the alert runs its own loop.
            QTimer::singleShot(delayMs, &app, [&] {
                quit->trigger();
                ended();
            });
            showAlert(QStringLiteral("Could not save the image"),
                      QStringLiteral("Quit is chosen while this is open."));
            say("alert over");
            return;
        }
        say("export " + exportSize(ctx));
        // Selected text is the app's selection (PRIMARY), which no manager keeps.
        if (command == "select" || command == "copy and select")
            QGuiApplication::clipboard()->setText(QStringLiteral("selected"),
                                                  QClipboard::Selection);
        if (command == "save")
            ctx->downloadCanvas();
        else if (command.startsWith("copy"))
            ctx->copyCanvas();
        if (ending == "quit") {
            QTimer::singleShot(delayMs, &app, [&] {
                quit->trigger();
                ended();
            });
            return;
        }
        // The drawing's export goes once the picture is drawn and handed to the writer: the
        // signal comes while the file is written. The event loop is over when the app tells
        // what is left of it, and the parent looks at the screen before the writes are waited
        // for, while this thread is held as they would hold it.
        auto* drawing = canvas->findChild<CanvasExport*>();
        if (!drawing) {
            QCoreApplication::exit(7);
            return;
        }
        QObject::connect(drawing, &QObject::destroyed, [] { ::kill(::getpid(), SIGTERM); });
        atEnd = [&] {
            ended();
            if (!waitForParent("checked")) say("the parent never looked");
        };
    });
    const int status = QApplication::exec();
    say("ended");
    return status;
}

} // namespace

class TestX11AppQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A tray for the app's icon, as a desktop panel holds one.
    void initTestCase() {
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"),
                      QStringLiteral("request")});
        QVERIFY2(m_tray.waitForStarted(),
                 "trayer did not start (scripts/setup-deps.sh installs it)");
        QTRY_VERIFY2(trayRuns(), "trayer never took the tray");
    }

    void cleanupTestCase() { stop(m_tray); }

    void appGoesAtOnceAndEndsOnceTheWorkIsDone_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("ending"); // Quit in the tray menu, or a SIGTERM
        QTest::addColumn<int>("delayMs");       // from the click to Quit
        QTest::addColumn<int>("fetchAfterMs");  // from the clipboard manager's request to its fetch
        QTest::addColumn<ClipboardManager::Holder>(
            "holder"); // the manager's window on the clipboard
        using enum ClipboardManager::Holder;
        QTest::newRow("save, Quit with the click")
            << QByteArray("save") << QByteArray("quit") << 0 << 0 << managerWindow;
        QTest::newRow("save, Quit a moment later")
            << QByteArray("save") << QByteArray("quit") << 300 << 0 << managerWindow;
        QTest::newRow("copy, Quit with the click")
            << QByteArray("copy") << QByteArray("quit") << 0 << 0 << managerWindow;
        // The manager fetches later than Qt waits for it at the end (5 s), as a manager fetching
        // a large picture may on a busy machine.
        QTest::newRow("copy, Quit a moment later, the clipboard manager slow to fetch")
            << QByteArray("copy") << QByteArray("quit") << 300 << 7000 << managerWindow;
        // The manager takes the clipboard while the picture's pieces are still to come.
        QTest::newRow("copy a picture sent in pieces, Quit a moment later")
            << QByteArray("copy picture") << QByteArray("quit") << 300 << 0 << managerWindow;
        // And takes it with another window than the one that owns CLIPBOARD_MANAGER: the same
        // client, so the handover under way, not another program's copy.
        QTest::newRow("copy a picture sent in pieces, the manager holding it with a second window")
            << QByteArray("copy picture") << QByteArray("quit") << 300 << 0 << secondWindow;
        // The handover cannot make a connection of its own: Qt's request as the application
        // object goes still reaches the manager.
        QTest::newRow("copy, no X connection left for the handover, Quit")
            << QByteArray("copy, no connection left") << QByteArray("quit") << 0 << 0
            << managerWindow;
        // Qt would ask the manager for the selection as the application object goes.
        QTest::newRow("text selected, nothing copied, Quit")
            << QByteArray("select") << QByteArray("quit") << 0 << ClipboardManager::neverAnswers
            << managerWindow;
        QTest::newRow("save, SIGTERM while the file is written")
            << QByteArray("save") << QByteArray("SIGTERM") << 0 << 0 << managerWindow;
        QTest::newRow("an alert open, Quit")
            << QByteArray("alert") << QByteArray("quit") << 300 << 0 << managerWindow;
    }

    void appGoesAtOnceAndEndsOnceTheWorkIsDone() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, ending);
        QFETCH(int, delayMs);
        QFETCH(int, fetchAfterMs);
        QFETCH(ClipboardManager::Holder, holder);
        ClipboardManager manager(fetchAfterMs, holder);
        QVERIFY(manager.owns());
        QTemporaryDir dir;
        const int size = command == "copy picture" ? piecewisePicture : longCard;
        ChildApp::Run run({QString::fromLatin1(command), QString::fromLatin1(ending),
                           QString::number(delayMs), dir.path(), QString::number(size)});
        QVERIFY(run.started());
        QProcess& child = run.process();
        QVERIFY2(run.readUntil("shown\n"), qPrintable(run.said()));
        // The palette is on the screen, the icon in the tray, the keys are held.
        QTRY_VERIFY2(onScreen(child.processId()).trayIcons == 1,
                     onScreen(child.processId()).text().constData());
        QCOMPARE(onScreen(child.processId()).windows, 1);
        QVERIFY2(run.out().contains("before: tray 1, windows 1, keys free 0\n"),
                 run.out().constData());

        child.write("go\n");
        QVERIFY2(run.readUntil("quit chosen\n"), qPrintable(run.said()));
        QVERIFY2(run.out().contains("after: tray 0, windows 0, keys free 1\n"),
                 run.out().constData());
        QVERIFY2(run.out().contains("a new start: a new copy\n"), run.out().constData());
        // Gone from the screen and from the tray. After a signal the event loop is over by now,
        // and the child waits for this look before it waits for the writes.
        const OnScreen gone = onScreen(child.processId());
        QVERIFY2(gone.read && gone.windows == 0 && gone.trayIcons == 0, gone.text().constData());
        child.write("checked\n");
        // Nothing of the app is seen until it ends, and it ends by itself; the limit is only for
        // a child that never would.
        const QDeadlineTimer deadline(stepBudgetMs);
        while (!child.waitForFinished(50)) {
            QVERIFY2(!deadline.hasExpired(), qPrintable("the app never ended: " + run.out()));
            const OnScreen shown = onScreen(child.processId());
            QVERIFY2((shown.windows == 0 && shown.trayIcons == 0) ||
                         child.state() == QProcess::NotRunning,
                     qPrintable("shown while quitting: " + shown.text()));
        }
        const QByteArray out = run.out();
        const qsizetype exiting = out.indexOf("exiting at ");
        const auto endedAt =
            exiting < 0 ? std::chrono::steady_clock::now()
                        : std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(
                              out.mid(exiting + 11, out.indexOf('\n', exiting) - exiting - 11)
                                  .toLongLong()));
        const auto answeredAt = manager.answeredAt();
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(!out.contains("failed"), qPrintable(out));
        // Qt says so when it asked the manager in vain or let go of what another client took.
        QVERIFY2(!err.contains("QXcbClipboard"), err.constData());
        const qsizetype ended = out.indexOf("ended\n");
        QVERIFY2(ended >= 0, qPrintable(out));

        if (command == "alert") {
            // Quit ended the alert's own loop.
            const qsizetype over = out.indexOf("alert over\n");
            QVERIFY2(out.indexOf("quit chosen\n") < over && over < ended, qPrintable(out));
        } else if (command == "save") {
            // The file was written before the app ended, whole, and nothing else was left. After
            // a signal it was still being written when the app had gone.
            const qsizetype saved = out.indexOf("saved ");
            QVERIFY2(saved >= 0 && saved < ended, qPrintable(out));
            if (ending == "SIGTERM")
                QVERIFY2(out.indexOf("quit chosen\n") < saved, qPrintable(out));
            const QString path =
                QString::fromLocal8Bit(out.mid(saved + 6, out.indexOf('\n', saved) - saved - 6));
            const QDir pictures(dir.filePath(QStringLiteral("Pictures")));
            QCOMPARE(pictures.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot),
                     QStringList{QFileInfo(path).fileName()});
            QCOMPARE(QFileInfo(path).dir(), pictures);
            QImageReader reader(path);
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            const qsizetype size = out.indexOf("export ");
            QVERIFY2(size >= 0, qPrintable(out));
            QCOMPARE(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()),
                     out.mid(size + 7, out.indexOf('\n', size) - size - 7));
        } else if (command == "select") {
            // Nothing to hand over: the manager was never asked, by the app or by Qt.
            QCOMPARE(manager.saveRequests(), 0);
        } else {
            if (command == "copy, no connection left")
                QVERIFY2(out.contains("connections taken "), qPrintable(out));
            // The clipboard held the image before the app ended: the manager kept it whole,
            // byte for byte, in the one form offered, whose bytes were made before anyone asked.
            const qsizetype copied = out.indexOf("copied ");
            QVERIFY2(copied >= 0 && copied < ended, qPrintable(out));
            QCOMPARE(manager.saveRequests(), 1);
            // The app ended once the manager had answered, and soon after.
            QVERIFY2(answeredAt != std::chrono::steady_clock::time_point(),
                     "the app ended before the manager answered");
            const auto afterAnswer =
                std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - answeredAt);
            QVERIFY2(afterAnswer.count() < atOnceMs,
                     qPrintable(QString::number(afterAnswer.count()) + " ms after the answer"));
            const QByteArray png = manager.savedPng();
            QCOMPARE(pngText(png), out.mid(copied + 7, out.indexOf('\n', copied) - copied - 7));
            QVERIFY(!QImage::fromData(png, "PNG").isNull());
            QCOMPARE(manager.offered(), QList<QByteArray>{"image/png"});
            if (command == "copy picture") QCOMPARE(manager.piecewise(), 1);
        }
    }

    // After Quit the app waits for a clipboard manager that has not answered only while there
    // is something to hand over, and a termination signal ends the wait at once: whichever of
    // these comes while the manager, asked, never answers, the process ends by itself with
    // status 0, and Qt does not ask the manager a second time as the application object goes.
    void handoverEndsWhenNothingIsLeftToHandOver_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("event");
        QTest::newRow("another program takes the clipboard")
            << QByteArray("copy") << QByteArray("clipboard taken");
        // The app still owns the selection, which Qt would hand over in its turn.
        QTest::newRow("text selected as well, another program takes the clipboard")
            << QByteArray("copy and select") << QByteArray("clipboard taken");
        QTest::newRow("the clipboard manager quits")
            << QByteArray("copy") << QByteArray("manager gone");
        QTest::newRow("SIGTERM") << QByteArray("copy") << QByteArray("SIGTERM");
    }

    void handoverEndsWhenNothingIsLeftToHandOver() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, event);
        std::optional<ClipboardManager> manager(std::in_place, ClipboardManager::neverAnswers);
        QVERIFY(manager->owns());
        QTemporaryDir dir;
        // A short card: the manager never fetches it, and the row's time goes to the wait.
        ChildApp::Run run({QString::fromLatin1(command), QStringLiteral("quit"),
                           QStringLiteral("0"), dir.path(), QStringLiteral("60")});
        QVERIFY(run.started());
        QProcess& child = run.process();
        QVERIFY2(run.readUntil("shown\n"), qPrintable(run.said()));
        child.write("go\n");
        QVERIFY2(run.readUntil("quit chosen\n"), qPrintable(run.said()));
        // The copy is done and the manager asked: the app waits for its answer, unseen.
        QTRY_VERIFY2_WITH_TIMEOUT(manager->saveRequests() == 1, qPrintable(run.said()),
                                  stepBudgetMs);
        QVERIFY2(run.readUntil("copied "), qPrintable(run.said()));
        QCOMPARE(child.state(), QProcess::Running);

        std::optional<SelectionOwner> other;
        QElapsedTimer sinceEvent;
        sinceEvent.start();
        if (event == "clipboard taken") {
            other.emplace(QList<QByteArray>{"CLIPBOARD"}, false);
            QVERIFY(other->owns());
        } else if (event == "manager gone") {
            manager.reset();
        } else {
            child.terminate();
        }
        // Far less than the two minutes the app gives a manager that has not answered, and far
        // more than a loaded machine needs to end the app.
        const bool ended = child.waitForFinished(kWindowManagerBudget);
        const qint64 endedAfterMs = sinceEvent.elapsed();
        const QByteArray out = run.out();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(ended, qPrintable("the app did not end: " + out + err));
        QVERIFY2(endedAfterMs < atOnceMs, qPrintable(QString::number(endedAfterMs) + " ms"));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(out.contains("ended\n"), qPrintable(out + err));
        // Qt's own request waits for the manager's answer and, given none, says so; letting go of
        // what another client took, it says that.
        QVERIFY2(!err.contains("QXcbClipboard"), err.constData());
        if (manager) QCOMPARE(manager->saveRequests(), 1);
    }

    // The XFCE desktop's own clipboard manager, xfsettingsd, on a session bus of its own as a
    // session starts it: a picture copied, sent to it in pieces, is pasted from it byte for byte
    // once the app has ended, and the app ended with no word from Qt.
    void desktopManagerKeepsTheCopy() {
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
        QVERIFY2(bus.waitForStarted(), "dbus-daemon did not start (scripts/setup-deps.sh "
                                       "installs it)");
        const auto stopBus = qScopeGuard([&bus] { stop(bus); });
        QTRY_VERIFY2(bus.canReadLine() || (bus.waitForReadyRead(50) && bus.canReadLine()),
                     "the session bus gave no address");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QString::fromLatin1(bus.readLine().trimmed()));
        QProcess desktop;
        desktop.setProcessEnvironment(environment);
        desktop.start(QStringLiteral("xfsettingsd"), {QStringLiteral("--disable-wm-check")});
        QVERIFY2(desktop.waitForStarted(),
                 "xfsettingsd did not start (scripts/setup-deps.sh installs it)");
        const auto stopDesktop = qScopeGuard([&desktop] { stop(desktop); });
        QTRY_VERIFY2(clipboardManagerRuns(), "xfsettingsd never took CLIPBOARD_MANAGER");

        QTemporaryDir dir;
        ChildApp::Run run({QStringLiteral("copy picture"), QStringLiteral("quit"),
                           QStringLiteral("300"), dir.path(), QString::number(piecewisePicture)});
        QVERIFY(run.started());
        QProcess& child = run.process();
        QVERIFY2(run.readUntil("shown\n"), qPrintable(run.said()));
        child.write("go\n");
        QVERIFY2(run.readUntil("quit chosen\n"), qPrintable(run.said()));
        child.write("checked\n");
        QVERIFY2(child.waitForFinished(stepBudgetMs),
                 qPrintable("the app never ended: " + run.out()));
        const QByteArray out = run.out();
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(!err.contains("QXcbClipboard"), err.constData());
        const qsizetype copied = out.indexOf("copied ");
        QVERIFY2(copied >= 0, qPrintable(out));

        const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
        QVERIFY(pasted);
        QCOMPARE(pngText(pasted->data(QStringLiteral("image/png"))),
                 out.mid(copied + 7, out.indexOf('\n', copied) - copied - 7));
    }

private:
    QProcess m_tray;
};

int main(int argc, char* argv[]) {
    if (argc >= 7 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv);
    QApplication app(argc, argv);
    TestX11AppQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_app_quit.moc"
