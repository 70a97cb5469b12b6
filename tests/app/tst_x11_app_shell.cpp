// The started application on a real X server: the tray icon docked while showMenuIcon is
// true and removed or brought back at once, and a shortcut stored before start reaching
// its command.
#include "../common/AppStart.h"
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "app/Tessarin.h"
#include "platform/GlobalShortcuts.h"
#include "platform/ModelContainer.h"
#include "platform/UserDefaults.h"
#include "shared/Config.h"

#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include "../common/ServerEvents.h"
#include "../common/X11WaitBudget.h"

namespace {
// A minimal system tray: owns the tray selection and records dock requests and the
// destruction of docked icon windows.
class FakeTray {
public:
    FakeTray() {
        m_display = XOpenDisplay(nullptr);
        const Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False);
        m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = long(selection);
        manager.xclient.data.l[2] = long(m_window);
        XSendEvent(m_display, root, False, StructureNotifyMask, &manager);
        XFlush(m_display);
    }
    ~FakeTray() { XCloseDisplay(m_display); }

    // Reads what has arrived so far.
    void poll() {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == m_opcode &&
                event.xclient.data.l[1] == 0 /* SYSTEM_TRAY_REQUEST_DOCK */) {
                const Window icon = Window(event.xclient.data.l[2]);
                docked.append(icon);
                XSelectInput(m_display, icon, StructureNotifyMask);
                XSync(m_display, False);
            } else if (event.type == DestroyNotify || event.type == UnmapNotify) {
                docked.removeAll(event.type == DestroyNotify ? event.xdestroywindow.window
                                                             : event.xunmap.window);
            }
        }
    }

    QList<Window> docked;

private:
    Display* m_display;
    Window m_window;
    Atom m_opcode;
};
} // namespace

class TestX11AppShell : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;

    std::unique_ptr<Tessarin> start(const QString& storeName) {
        return std::make_unique<Tessarin>(
            testEnvironment(m_dir.filePath(storeName), m_defaults, m_shortcuts));
    }

private Q_SLOTS:
    void initTestCase() {
        m_defaults = new UserDefaults(m_dir.filePath(QStringLiteral("defaults.conf")), this);
        // The guide is not part of these cases.
        m_defaults->setValue(QString::fromLatin1(WhatsNewVersionStore::key),
                             QStringList{WhatsNewEnvironment::currentApplicationVersion().text()});
        // Stored before start, as after a restart.
        m_defaults->setValue(QStringLiteral("captrueScreen"), QStringLiteral("Ctrl+Alt+A"));
        m_shortcuts = new GlobalShortcuts(m_defaults, this);
    }

    void trayFollowsShowMenuIcon() {
        FakeTray tray;
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        auto app = start(QStringLiteral("tray.store"));
        const auto dockedCount = [&tray] {
            tray.poll();
            return tray.docked.size();
        };
        QTRY_COMPARE(dockedCount(), 1);
        app->config()->setShowMenuIcon(false);
        QTRY_COMPARE(dockedCount(), 0);
        app->config()->setShowMenuIcon(true);
        QTRY_COMPARE(dockedCount(), 1);
    }

    void shortcutReachesItsCommand() {
        auto app = start(QStringLiteral("keys.store"));
        AppContext* ctx = app->appCtx();
        QVERIFY(!ctx->isSelecting());
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+a")});
        QVERIFY(ServerEvents::caughtUp()); // the press is handled
        QVERIFY(!ctx->isSelecting()); // on release only
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("keyup"), QStringLiteral("ctrl+alt+a")});
        // The area command starts a selection.
        QTRY_VERIFY(ctx->isSelecting());
    }
};

QTEST_MAIN(TestX11AppShell)
#include "tst_x11_app_shell.moc"
