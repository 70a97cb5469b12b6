// The tray menu's shortcut keys, pressed on the X server as a user presses them while the menu
// is open: Ctrl+, opens the settings window in front and Ctrl+Q quits, each closing the menu as
// choosing its item does, from the More submenu too and on a layout where the keys are not the
// Latin ones; with the menu closed the keys are nobody's. Each case runs the application in a
// child process, so Quit ends that child only.
#include "../common/AppStart.h"
#include "../common/ChildApp.h"
#include "../common/X11WaitBudget.h"
#include "../common/XcbReply.h"
#include "../common/XdoTool.h"
#include "platform/GlobalShortcuts.h"
#include "platform/Quit.h"
#include "platform/ShortcutKeys.h"
#include "platform/UserDefaults.h"
#include "settings/Setting.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <functional>

#include <unistd.h>

namespace {

using ChildApp::say;
using ChildApp::stepBudgetMs;

// The X server has done everything this process asked of it so far, and the events it sent
// before are handled.
void syncWithServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        XcbReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    QCoreApplication::processEvents();
}

QByteArray windowId(const QWidget* window) {
    return "0x" + QByteArray::number(qulonglong(window->winId()), 16);
}

// The child: the application as it starts, its tray menu opened on the parent's word. It tells
// what the user would see: the menu open or closed, the item under the keyboard, the settings
// window shown, Quit.
int child(int argc, char* argv[]) {
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const QByteArray where = argv[3];

    QApplication app(argc, argv);
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
    defaults.setValue(QString::fromLatin1(WhatsNewVersionStore::key),
                      QStringList{WhatsNewEnvironment::currentApplicationVersion().text()});
    GlobalShortcuts shortcuts(&defaults);
    Tessarin tessarin(
        testEnvironment(folder.filePath(QStringLiteral("app.store")), &defaults, &shortcuts));
    QMenu* menu = tessarin.trayIcon()->contextMenu();
    if (!menu) return 3;

    QObject::connect(Quit::instance(), &Quit::goingAway, [] { say("quit requested"); });
    QObject::connect(menu, &QMenu::aboutToHide, [] { say("menu closed"); });
    // Emitted for the items of submenus too: an item chosen by a key shows the menu has the keys.
    QObject::connect(menu, &QMenu::hovered,
                     [](QAction* action) { say("item " + action->text().toUtf8()); });
    QTimer watch;
    const auto watchSettings = [&] {
        Setting* settings = tessarin.settingsWindow();
        if (!watch.isActive() || !settings || !settings->isVisible() ||
            !settings->windowHandle()->isExposed())
            return;
        watch.stop();
        say("settings shown " + windowId(settings));
    };
    QObject::connect(&watch, &QTimer::timeout, watchSettings);
    watch.start(20);

    // Another window over the settings window, which has the keys.
    QWidget cover;
    if (where == "menu over settings") {
        tessarin.openSettings();
        Setting* settings = tessarin.settingsWindow();
        if (!QTest::qWaitForWindowExposed(settings, stepBudgetMs)) return 4;
        watchSettings();
        cover.setWindowTitle(QStringLiteral("Cover"));
        cover.setGeometry(settings->frameGeometry().adjusted(-20, -20, 20, 20));
        cover.show();
        cover.activateWindow();
        if (!QTest::qWaitForWindowActive(&cover, stepBudgetMs)) return 5;
        say("cover " + windowId(&cover));
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
            input.setEnabled(false);
            return;
        }
        if (qstrncmp(line, "open", 4) == 0) {
            menu->popup(QPoint(400, 300));
            if (!QTest::qWaitForWindowExposed(menu, stepBudgetMs)) return say("menu not shown");
            say("menu open");
        } else if (qstrncmp(line, "report", 6) == 0) {
            syncWithServer();
            say("report: menu " + QByteArray::number(menu->isVisible()));
        }
    });
    say("ready");
    const int status = QApplication::exec();
    say("ended");
    return status;
}

// The client windows of the screen from the bottom up, as the window manager stacks them.
QByteArrayList stacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    const QByteArray out = xprop.readAllStandardOutput();
    QByteArrayList ids;
    for (const QByteArray& part : out.mid(out.indexOf('#') + 1).split(','))
        if (!part.trimmed().isEmpty()) ids << part.trimmed();
    return ids;
}

QByteArray topWindow() {
    const QByteArrayList ids = stacking();
    return ids.isEmpty() ? QByteArray() : ids.last();
}

// Reads until `said` holds of the child's output: a key the menu does not answer leaves the
// child running and still, and the read ends at its budget.
bool waitFor(ChildApp::Run& run, const std::function<bool(const QByteArray&)>& said) {
    return run.readUntil(said, "what the test waits for");
}

bool hears(ChildApp::Run& run, const QByteArray& cue) {
    return waitFor(run, [&](const QByteArray& out) { return out.contains(cue); });
}

// The rest of the child's first line that starts with `prefix`, once the child has said it
// whole; empty when it did not.
QByteArray lineAfter(ChildApp::Run& run, const QByteArray& prefix) {
    const auto whole = [&](const QByteArray& out) {
        const qsizetype at = out.indexOf(prefix);
        return at >= 0 && out.indexOf('\n', at) > at;
    };
    if (!waitFor(run, whole)) return {};
    const qsizetype at = run.out().indexOf(prefix) + prefix.size();
    return run.out().mid(at, run.out().indexOf('\n', at) - at);
}

void setLayout(const QString& layouts) {
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts}),
             0);
}

// The key code of the key that gives `keysym` on the keyboard as the server has it now.
quint32 keycodeOf(quint32 keysym) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_key_symbols_t* symbols = x11 ? xcb_key_symbols_alloc(x11->connection()) : nullptr;
    if (!symbols) return 0;
    quint32 keycode = 0;
    if (const XcbReply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols, keysym)})
        keycode = codes.get()[0] == XCB_NO_SYMBOL ? 0 : codes.get()[0];
    xcb_key_symbols_free(symbols);
    return keycode;
}

// X key states: the core modifier bits and the keyboard group above them.
constexpr quint32 xShift = 1, xLock = 2, xControl = 4, xSecondGroup = 1u << 13;

} // namespace

class TestX11AppMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Key presses as the X server reports them on a layout (the key's code and state) and as
    // Qt names them, against a shortcut: what the menu reads from the keyboard map beyond the
    // key Qt names.
    void keyPressesOnTheKeyboardMap_data() {
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<quint32>("place"); // the key by its symbol on a US layout
        QTest::addColumn<quint32>("state");
        QTest::addColumn<int>("key"); // as Qt names the press
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("matches");
        const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q), ctrlComma(Qt::CTRL | Qt::Key_Comma);
        const QString us = QStringLiteral("us"), ru = QStringLiteral("ru"),
                      ruUs = QStringLiteral("ru,us");
        QTest::newRow("Ctrl+Q") << us << quint32(XK_q) << xControl << int(Qt::Key_Q) << ctrl
                                << ctrlQ << true;
        QTest::newRow("Ctrl+Shift+Q is not Ctrl+Q")
            << us << quint32(XK_q) << (xControl | xShift) << int(Qt::Key_Q) << ctrlShift << ctrlQ
            << false;
        QTest::newRow("Ctrl+Shift+Q with Caps Lock is not Ctrl+Q")
            << us << quint32(XK_q) << (xControl | xShift | xLock) << int(Qt::Key_Q) << ctrlShift
            << ctrlQ << false;
        QTest::newRow("Ctrl+Shift+Space is not Ctrl+Space")
            << us << quint32(XK_space) << (xControl | xShift) << int(Qt::Key_Space) << ctrlShift
            << QKeySequence(Qt::CTRL | Qt::Key_Space) << false;
        QTest::newRow("Ctrl+Shift on the key whose shifted symbol is the comma, Russian")
            << ru << quint32(XK_slash) << (xControl | xShift) << int(Qt::Key_Comma) << ctrlShift
            << ctrlComma << true;
        QTest::newRow("Ctrl+Shift+Q in the US group beside a Russian one is not Ctrl+Q")
            << ruUs << quint32(XK_q) << (xControl | xShift | xSecondGroup) << int(Qt::Key_Q)
            << ctrlShift << ctrlQ << false;
        // The Cyrillic short i, on the Q key.
        QTest::newRow("Ctrl+Q on a Russian layout beside a US one")
            << ruUs << quint32(XK_q) << xControl << 0x439 << ctrl << ctrlQ << true;
        QTest::newRow("Ctrl+Shift+Q on a Russian layout beside a US one is not Ctrl+Q")
            << ruUs << quint32(XK_q) << (xControl | xShift) << 0x419 << ctrlShift << ctrlQ << false;
        QTest::newRow("the Q key on a Russian layout alone is its own letter")
            << ru << quint32(XK_q) << xControl << 0x439 << ctrl << ctrlQ << false;
        QTest::newRow("Ctrl++ on the number pad")
            << us << quint32(XK_KP_Add) << xControl << int(Qt::Key_Plus)
            << int(Qt::ControlModifier | Qt::KeypadModifier)
            << QKeySequence(Qt::CTRL | Qt::Key_Plus) << true;
    }

    void keyPressesOnTheKeyboardMap() {
        QFETCH(QString, layouts);
        QFETCH(quint32, place);
        QFETCH(quint32, state);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, matches);
        setLayout(QStringLiteral("us"));
        const quint32 keycode = keycodeOf(place);
        QVERIFY(keycode);
        setLayout(layouts);
        const auto usLayout = qScopeGuard([] { setLayout(QStringLiteral("us")); });
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), keycode, 0, state);
        QCOMPARE(ShortcutKeys::matches(&press, shortcut), matches);
    }

    void shortcutKeysInTheOpenMenu_data() {
        QTest::addColumn<QString>("layouts");  // as setxkbmap takes them, the first one in use
        QTest::addColumn<QByteArray>("where"); // where the keys are pressed
        QTest::addColumn<QString>("keys");     // as xdotool names them
        QTest::addColumn<QByteArray>("effect");
        const QString us = QStringLiteral("us");
        QTest::newRow("Ctrl+, in the menu")
            << us << QByteArray("menu") << QStringLiteral("ctrl+comma") << QByteArray("settings");
        QTest::newRow("Ctrl+, in the menu, the settings window behind another")
            << us << QByteArray("menu over settings") << QStringLiteral("ctrl+comma")
            << QByteArray("settings");
        QTest::newRow("Ctrl+Q in the menu")
            << us << QByteArray("menu") << QStringLiteral("ctrl+q") << QByteArray("quit");
        QTest::newRow("Ctrl+Q in the More submenu")
            << us << QByteArray("submenu") << QStringLiteral("ctrl+q") << QByteArray("quit");
        // The comma is Shift and the key right of the Cyrillic yu there.
        QTest::newRow("Ctrl+, on a Russian layout")
            << QStringLiteral("ru") << QByteArray("menu") << QStringLiteral("ctrl+comma")
            << QByteArray("settings");
        // The Q key gives the Cyrillic short i; the US layout beside it names the key Q.
        QTest::newRow("Ctrl+Q on a Russian layout beside a US one")
            << QStringLiteral("ru,us") << QByteArray("menu")
            << QStringLiteral("ctrl+Cyrillic_shorti") << QByteArray("quit");
        QTest::newRow("Ctrl+Q with the menu closed")
            << us << QByteArray("closed") << QStringLiteral("ctrl+q") << QByteArray("nothing");
    }

    void shortcutKeysInTheOpenMenu() {
        QFETCH(QString, layouts);
        QFETCH(QByteArray, where);
        QFETCH(QString, keys);
        QFETCH(QByteArray, effect);
        setLayout(layouts);
        const auto usLayout = qScopeGuard([] { setLayout(QStringLiteral("us")); });
        QTemporaryDir dir;
        ChildApp::Run run({dir.path(), QString::fromLatin1(where)});
        QVERIFY(run.started());
        QProcess& child = run.process();
        QVERIFY2(hears(run, "ready\n"), qPrintable(run.said()));
        if (where == "menu over settings") {
            QVERIFY2(run.out().contains("settings shown "), qPrintable(run.said()));
            QTRY_COMPARE(topWindow(), lineAfter(run, "cover "));
        }

        if (where != "closed") {
            child.write("open\n");
            QVERIFY2(hears(run, "menu open\n"), qPrintable(run.said()));
            // Keys the menu has always answered, so the next key is known to reach it.
            if (where == "submenu") {
                xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                         QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
                QVERIFY2(hears(run, "item Code\n"), qPrintable(run.said()));
            } else {
                xdotool({QStringLiteral("key"), QStringLiteral("Down")});
                QVERIFY2(hears(run, "item Area\n"), qPrintable(run.said()));
            }
        }
        const qsizetype before = run.out().size();
        xdotool({QStringLiteral("key"), keys});
        // The child answers with the menu closed, and has not begun to go away.
        const auto reportsClosedMenuAndNoQuit = [&] {
            child.write("report\n");
            QCOMPARE(lineAfter(run, "report: "), QByteArray("menu 0"));
            QVERIFY2(!run.out().contains("quit requested"), run.out().constData());
            QCOMPARE(child.state(), QProcess::Running);
        };

        if (effect == "settings") {
            // In front of every other window, the menu closed, nothing else done.
            QVERIFY2(hears(run, "menu closed\n"), qPrintable(run.said()));
            const QByteArray settings = lineAfter(run, "settings shown ");
            QVERIFY2(!settings.isEmpty(), qPrintable(run.said()));
            QTRY_COMPARE(topWindow(), settings);
            reportsClosedMenuAndNoQuit();
        } else if (effect == "quit") {
            QVERIFY2(hears(run, "quit requested\n"), qPrintable(run.said()));
            QVERIFY2(child.waitForFinished(stepBudgetMs), qPrintable(run.said()));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            QVERIFY2(run.out().endsWith("ended\n"), run.out().constData());
        } else {
            reportsClosedMenuAndNoQuit();
            if (QTest::currentTestFailed()) return;
            QVERIFY2(!run.out().mid(before).contains("settings shown"), run.out().constData());
        }
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv);
    QApplication app(argc, argv);
    TestX11AppMenu test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_app_menu.moc"
