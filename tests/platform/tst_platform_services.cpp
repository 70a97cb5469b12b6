// The shell's desktop services without a display: autostart entry, single-instance channel,
// key translation for the X11 grabs, the drawn logo and the symbol icons.
#include "../common/SilentClients.h"
#include "app/About.h"
#include "platform/GlobalShortcutsX11.h"
#include "platform/Icons.h"
#include "platform/LaunchAtLogin.h"
#include "platform/SingleInstance.h"
#include "shared/Logo.h"

#include <QFile>
#include <QLocalSocket>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// A second launch, run off this thread so the primary's event loop here can answer it.
SingleInstance::Role relaunch(const QString& dir) {
    // The second launch runs on a pool thread because its start() waits on the primary, and the
    // primary's socket is served by this thread's event loop. The directory is captured by value,
    // so the lambda owns its own copy.
    QFuture<SingleInstance::Role> role = QtConcurrent::run([dir] {
        SingleInstance second(dir);
        return second.start();
    });
    // Pumping events in 20 ms slices lets the primary accept and read the second launch's request.
    // Blocking here on result() would starve the primary, and the second launch would wait in
    // vain.
    while (!role.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The future has already finished at this point, so result() returns at once.
    return role.result();
}
} // namespace

// All slots share m_dir, which lives as long as the test object. Each single-instance test works
// in its own subdirectory ("run", "flood", "exhausted", "stale", "link", "open"), so their sockets
// and locks never meet.
class TestAppPlatform : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        // This has to run before any LaunchAtLogin call. The next test expects the autostart path
        // under this folder, so every entry written here stays inside the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    }

    void autostartEntryAppearsAndDisappears() {
        const QString path = LaunchAtLogin::desktopFilePath();
        QCOMPARE(path, m_dir.filePath(QStringLiteral("config/autostart/tessarin.desktop")));
        QVERIFY(!LaunchAtLogin::isEnabled());
        // The program path holds a space, so the entry should carry a quoted Exec and an unquoted
        // TryExec, as the checks below expect.
        QVERIFY(LaunchAtLogin::setEnabled(true, QStringLiteral("/opt/My Apps/tessarin")));
        QVERIFY(LaunchAtLogin::isEnabled());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(entry.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(entry.contains(QStringLiteral("\nExec=\"/opt/My Apps/tessarin\"\n")));
        // A plain path, so a desktop skips the entry once the program is gone.
        QVERIFY(entry.contains(QStringLiteral("\nTryExec=/opt/My Apps/tessarin\n")));
        // Turning the entry off removes the file. The second call below, with nothing left to
        // remove, must still report success.
        QVERIFY(LaunchAtLogin::setEnabled(false));
        QVERIFY(!QFile::exists(path));
        QVERIFY(LaunchAtLogin::setEnabled(false)); // already off
    }

    // Read as text after C++ unescaping: a path with a space is wrapped in quotes, a `$` or `"`
    // inside quotes gets two backslashes, a single backslash becomes four, and `%` is doubled
    // without quoting. Each further argument follows after one space.
    void execQuoting_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringList{"/usr/bin/tessarin"} << "/usr/bin/tessarin";
        QTest::newRow("space") << QStringList{"/home/a b/tessarin"} << "\"/home/a b/tessarin\"";
        QTest::newRow("dollar and quote")
            << QStringList{"/x/$HOME\"q"} << "\"/x/\\\\$HOME\\\\\"q\"";
        QTest::newRow("backslash") << QStringList{"/x/a\\b"} << "\"/x/a\\\\\\\\b\"";
        QTest::newRow("percent") << QStringList{"/x/100%"} << "/x/100%%";
        QTest::newRow("argument") << QStringList{"/x/t", "--flag"} << "/x/t --flag";
    }

    void execQuoting() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, exec);
        QCOMPARE(LaunchAtLogin::execLine(arguments), exec);
    }

    // An entry written by another copy follows the running app only when that app is the
    // installed one; a build folder's run leaves whatever the user set alone.
    void startPointsTheEntryAtTheInstalledApp_data() {
        QTest::addColumn<QString>("existingExec"); // empty: no entry
        QTest::addColumn<bool>("withTryExec");     // false: an entry written before TryExec
        QTest::addColumn<bool>("runInstalled");
        QTest::addColumn<QString>("expectedExec"); // empty: no entry; "@": the running copy
        // Rows cover moving a build-folder entry to an installed run, leaving it alone on a build
        // run, and rewriting an own entry with or without TryExec. A missing entry stays missing:
        // refresh does not create one.
        QTest::newRow("build entry, installed run")
            << "/home/dev/tessarin/build/tessarin" << true << true << "@";
        QTest::newRow("build entry, build run") << "/home/dev/tessarin/build/tessarin" << true
                                                << false << "/home/dev/tessarin/build/tessarin";
        QTest::newRow("own entry, installed run") << "@" << true << true << "@";
        QTest::newRow("own entry without TryExec, installed run") << "@" << false << true << "@";
        QTest::newRow("no entry, installed run") << "" << true << true << "";
    }

    void startPointsTheEntryAtTheInstalledApp() {
        QFETCH(QString, existingExec);
        QFETCH(bool, withTryExec);
        QFETCH(bool, runInstalled);
        QFETCH(QString, expectedExec);
        // A prefix with a space, as a user's own install folder may have.
        QTemporaryDir prefix(m_dir.filePath(QStringLiteral("my prefix XXXXXX")));
        const QString program = prefix.filePath(QStringLiteral("bin/tessarin"));
        QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        if (runInstalled) {
            // An empty share/applications/tessarin.desktop under the prefix is what marks the run
            // as installed here.
            QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
            QFile entry(prefix.filePath(QStringLiteral("share/applications/tessarin.desktop")));
            QVERIFY(entry.open(QIODevice::WriteOnly));
        }
        // This confirms the setup really gives the intended installed-or-not state before the rest
        // of the test relies on it.
        QCOMPARE(LaunchAtLogin::isInstalled(program), runInstalled);

        // "@" turns into the exec line the running copy would write. Because the prefix holds a
        // space, that line comes out quoted, and a plain path would not match.
        const auto resolve = [&](const QString& exec) {
            return exec == u'@' ? LaunchAtLogin::execLine({program}) : exec;
        };
        // Every row shares one config folder, so any entry a previous row left behind is cleared
        // first.
        QVERIFY(LaunchAtLogin::setEnabled(false));
        if (!existingExec.isEmpty())
            QVERIFY(LaunchAtLogin::setEnabled(true, existingExec == u'@' ? program : existingExec));
        // This imitates an entry written before TryExec existed by deleting that line from the
        // file.
        if (!withTryExec) {
            QFile file(LaunchAtLogin::desktopFilePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QString entry = QString::fromUtf8(file.readAll());
            entry.remove(QRegularExpression(QStringLiteral("TryExec=[^\n]*\n")));
            // After readAll the file position sits at the end. Truncating and seeking back to 0
            // makes the write replace the content rather than append to it.
            QVERIFY(file.resize(0) && file.seek(0));
            file.write(entry.toUtf8());
        }
        // This is the step under test: refresh may point the entry at `program` or leave it as it
        // is.
        LaunchAtLogin::refresh(program);

        QCOMPARE(LaunchAtLogin::isEnabled(), !expectedExec.isEmpty());
        if (!expectedExec.isEmpty()) {
            QFile file(LaunchAtLogin::desktopFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString entry = QString::fromUtf8(file.readAll());
            QVERIFY(entry.contains(QStringLiteral("\nExec=%1\n").arg(resolve(expectedExec))));
            // TryExec is checked only on installed runs, where the entry is expected to name the
            // running copy.
            if (runInstalled)
                QVERIFY(entry.contains(QStringLiteral("\nTryExec=%1\n").arg(program)));
        }
        // The entry is removed again so the next row starts with none.
        QVERIFY(LaunchAtLogin::setEnabled(false));
    }

    void relaunchReachesTheRunningInstance() {
        const QString dir = m_dir.filePath(QStringLiteral("run"));
        SingleInstance primary(dir);
        QCOMPARE(primary.start(), SingleInstance::Role::Primary);
        // The private directory must be unreadable by group and others. Masking those two bits
        // must leave no permission set.
        QCOMPARE(QFileInfo(dir).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        QSignalSpy requests(&primary, &SingleInstance::openSettingsRequested);

        SingleInstance second(dir);
        // QTRY_COMPARE below spins the event loop until the primary has read the request and
        // emitted exactly one signal.
        QCOMPARE(second.start(), SingleInstance::Role::Secondary);
        QTRY_COMPARE(requests.size(), 1);

        // The channel knows one request only.
        for (const QByteArray& junk :
             {QByteArray("open settings please\n"), QByteArray("quit\n"), QByteArray(100, 'x')}) {
            // Each junk payload arrives on a fresh connection. That includes 100 bytes with no
            // newline at all, and none of them may count as a request.
            QLocalSocket socket;
            socket.connectToServer(primary.socketPath());
            QVERIFY(socket.waitForConnected(1000));
            socket.write(junk);
            socket.waitForBytesWritten(1000);
            // The short wait gives the primary time to read, and reject, each payload before the
            // next connection opens.
            QTest::qWait(50);
        }
        // Still one request: only the genuine launch above counts.
        QCOMPARE(requests.size(), 1);
    }

    void silentClientsCannotTakeTheChannel() {
        const QString dir = m_dir.filePath(QStringLiteral("flood"));
        SingleInstance primary(dir);
        QCOMPARE(primary.start(), SingleInstance::Role::Primary);
        QSignalSpy requests(&primary, &SingleInstance::openSettingsRequested);
        QList<int> clients;
        // The guard closes every client descriptor on any exit, including the early return taken
        // by a failed QVERIFY inside the loop.
        const auto closeAll = qScopeGuard([&clients] {
            for (int fd : std::as_const(clients))
                ::close(fd);
        });
        for (int i = 0; i < 200; ++i) {
            // A negative descriptor fails the test, and the message carries errno's text.
            const int fd = silentClient(primary.socketPath());
            QVERIFY2(fd >= 0, std::strerror(errno));
            clients << fd;
            // Every eighth client, events are processed so the primary can accept and shed
            // connections while the 200 pile up.
            if (i % 8 == 7) QCoreApplication::processEvents();
        }
        // Of the 200 clients, all but SingleInstance::maxHeldConnections must already be seen as
        // closed by the primary.
        QTRY_VERIFY(countClosed(clients) >= 200 - SingleInstance::maxHeldConnections);

        // While the silent ones are still connected, a launch gets through.
        QCOMPARE(relaunch(dir), SingleInstance::Role::Secondary);
        QTRY_COMPARE(requests.size(), 1);
        QVERIFY(countClosed(clients) >= 200 - SingleInstance::maxHeldConnections);
        // And no silent client is kept for long.
        QTRY_COMPARE_WITH_TIMEOUT(countClosed(clients), 200,
                                  SingleInstance::requestTimeoutMs + 5000);
        // After the flood the socket file is still in place, and a fresh launch still reaches the
        // primary, bringing the signal count to 2.
        QVERIFY(QFileInfo::exists(primary.socketPath()));
        QCOMPARE(relaunch(dir), SingleInstance::Role::Secondary);
        QTRY_COMPARE(requests.size(), 2);
    }

    void channelSurvivesRunningOutOfDescriptors() {
        const QString dir = m_dir.filePath(QStringLiteral("exhausted"));
        SingleInstance primary(dir);
        QCOMPARE(primary.start(), SingleInstance::Role::Primary);
        QSignalSpy requests(&primary, &SingleInstance::openSettingsRequested);

        rlimit original{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
        // The count of entries in /proc/self/fd sets the limit just 24 descriptors above what the
        // process holds now.
        const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size());
        rlimit tight = original;
        tight.rlim_cur = rlim_t(open + 24);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        QList<int> clients;
        // Clients take every descriptor left, so the running copy cannot accept them.
        for (int fd; (fd = silentClient(primary.socketPath())) >= 0;)
            clients << fd;
        QVERIFY(!clients.isEmpty());
        // Waiting 300 ms lets the primary try to accept while no descriptor is free.
        QTest::qWait(300);
        // The clients are closed and the limit restored before the relaunch, since the second
        // launch needs descriptors of its own.
        for (int fd : std::as_const(clients))
            ::close(fd);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &original), 0);

        // The primary must still be listening after its failed accepts. The relaunch and the
        // single request below prove it.
        QVERIFY(QFileInfo::exists(primary.socketPath()));
        QCOMPARE(relaunch(dir), SingleInstance::Role::Secondary);
        QTRY_COMPARE(requests.size(), 1);
    }

    void staleSocketIsReplaced() {
        const QString dir = m_dir.filePath(QStringLiteral("stale"));
        {
            SingleInstance crashed(dir);
            // A second start on the same directory, made after the first instance is gone, must
            // take over as primary. It must not mistake the leftover socket for a running copy.
            QCOMPARE(crashed.start(), SingleInstance::Role::Primary);
        } // its lock is released; the socket file may stay behind
        SingleInstance next(dir);
        QCOMPARE(next.start(), SingleInstance::Role::Primary);
    }

    void unsafeDirectoryIsRefused() {
        // A symbolic link where the private directory should be could point anywhere.
        const QString target = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(target));
        const QString link = m_dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(target, link));
        SingleInstance instance(link);
        // A symbolic link is refused outright with Failed, even though its target is a real
        // directory.
        QCOMPARE(instance.start(), SingleInstance::Role::Failed);

        // A directory of ours that others may enter is closed first.
        const QString open = m_dir.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(open));
        ::chmod(QFile::encodeName(open).constData(), 0777);
        SingleInstance fixed(open);
        QCOMPARE(fixed.start(), SingleInstance::Role::Primary);
        struct stat info {};
        ::stat(QFile::encodeName(open).constData(), &info);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    // Keys map to X keysyms: letters to the lowercase code (Key_A to 0x61), and F1 to F12 to the
    // consecutive run 0xffbe to 0xffc9 (0xffbe + 11). A modifier alone, or a letter flagged as
    // keypad, gives 0.
    void keysyms_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<uint>("keysym");
        QTest::newRow("letter") << int(Qt::Key_A) << false << 0x61u;
        QTest::newRow("last letter") << int(Qt::Key_Z) << false << 0x7au;
        QTest::newRow("digit") << int(Qt::Key_5) << false << 0x35u;
        QTest::newRow("F1") << int(Qt::Key_F1) << false << 0xffbeu;
        QTest::newRow("F12") << int(Qt::Key_F12) << false << 0xffc9u;
        QTest::newRow("space") << int(Qt::Key_Space) << false << 0x20u;
        QTest::newRow("print") << int(Qt::Key_Print) << false << 0xff61u;
        QTest::newRow("left") << int(Qt::Key_Left) << false << 0xff51u;
        QTest::newRow("modifier alone") << int(Qt::Key_Control) << false << 0u;
        // The keypad's own keys, NumLock on and off.
        QTest::newRow("keypad 0") << int(Qt::Key_0) << true << 0xffb0u;
        QTest::newRow("keypad 7") << int(Qt::Key_7) << true << 0xffb7u;
        QTest::newRow("keypad 7, NumLock off") << int(Qt::Key_Home) << true << 0xff95u;
        QTest::newRow("keypad 5, NumLock off") << int(Qt::Key_Clear) << true << 0xff9du;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << 0xff8du;
        QTest::newRow("keypad /") << int(Qt::Key_Slash) << true << 0xffafu;
        QTest::newRow("keypad letter") << int(Qt::Key_A) << true << 0u;
    }

    void keysyms() {
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(uint, keysym);
        QCOMPARE(X11KeyGrabber::keysymForKey(key, keypad), keysym);
    }

    // The masks combine X modifier bits: Shift 0x1 with Control 0x4 gives 0x5, and Alt 0x8 with
    // Meta 0x40 gives 0x48. The keypad flag adds no bit.
    void modifierMasks() {
        QCOMPARE(X11KeyGrabber::modifierMaskFor(Qt::ControlModifier | Qt::ShiftModifier),
                 quint16(0x5));
        QCOMPARE(X11KeyGrabber::modifierMaskFor(Qt::AltModifier | Qt::MetaModifier), quint16(0x48));
        QCOMPARE(X11KeyGrabber::modifierMaskFor(Qt::KeypadModifier), quint16(0));
    }

    void logoMark() {
        // The mark is a 2 × 2 grid of tiles, so tiles of 12 give a 24 × 24 mark, and tile 2 is the
        // top-right square.
        LogoMark mark(12);
        QCOMPARE(mark.size(), QSize(24, 24));
        const QList<Logo::Tile> tiles = Logo::tiles(12);
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[2].rect, QRectF(12, 0, 12, 12));
        // The rounded corners scale with the tile: 5.28 is 0.44 × 12, and at a tile of 50 the same
        // rule gives the 22 checked below.
        QCOMPARE(tiles[2].topLeft, 5.28);
        QCOMPARE(tiles[2].bottomRight, 5.28);
        QCOMPARE(tiles[2].topRight, 0.0);
        QCOMPARE(tiles[0].color, QColor(0xf2, 0x4e, 0x1e));
        QCOMPARE(tiles[3].color, QColor(0x1a, 0xbc, 0xfe));

        // The drawing fills each tile's square corner and leaves rounded ones open.
        const QPixmap pixmap = Logo::pixmap(48);
        const QImage image = pixmap.toImage();
        QCOMPARE(image.pixelColor(23, 23).rgb(), QColor(0xf2, 0x4e, 0x1e).rgb()); // A, bottom right
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);                              // A, rounded
        QCOMPARE(image.pixelColor(47, 0).rgb(), QColor(0xff, 0x72, 0x62).rgb());  // C, square

        // About's copy differs only in tile C's radius.
        const QList<Logo::Tile> about = Logo::tiles(About::markTileSize, About::markTileCRadius);
        QCOMPARE(about[2].topLeft, 27.0);
        QCOMPARE(Logo::tiles(50)[2].topLeft, 22.0);
    }

    // The icon theme gets the mark as SVG; drawn by an SVG renderer it must be the picture
    // the app paints: same colours in the same places, edges within antialiasing.
    void logoSvgDrawsTheMark() {
        // The icon theme gets the SVG, so it is checked pixel by pixel against the painted image.
        const int side = 64;
        QSvgRenderer renderer(Logo::svg(side));
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.defaultSize(), QSize(side, side));
        QImage fromSvg(side, side, QImage::Format_ARGB32_Premultiplied);
        fromSvg.fill(Qt::transparent);
        QPainter painter(&fromSvg);
        renderer.render(&painter);
        painter.end();
        const QImage painted = Logo::image(side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor a = fromSvg.pixelColor(x, y), b = painted.pixelColor(x, y);
                // Coverage may differ by up to 64 of 255 to allow for edge antialiasing. Colours
                // are compared only where both pixels are fully opaque, because partly covered
                // pixels blend.
                QVERIFY2(std::abs(a.alpha() - b.alpha()) <= 64,
                         qPrintable(QStringLiteral("coverage differs at %1,%2").arg(x).arg(y)));
                if (a.alpha() == 255 && b.alpha() == 255)
                    QVERIFY2(a.rgb() == b.rgb(),
                             qPrintable(QStringLiteral("colour differs at %1,%2").arg(x).arg(y)));
            }
    }

    void aboutLines() {
        QCOMPARE(About::versionLine(QStringLiteral("1.2.3")), QStringLiteral("Version 1.2.3"));
        // An empty version still gets the "Version " prefix, with nothing after it.
        QCOMPARE(About::versionLine(QString()), QStringLiteral("Version "));
        QVERIFY(About::contactLine().startsWith(QStringLiteral("Contact me: ")));
        About about;
        QCOMPARE(about.findChild<QWidget*>(QStringLiteral("aboutMark"))->size(), QSize(100, 100));
    }

    void symbolsDrawWithoutIconTheme() {
        // With no theme name set, each symbol has to be drawn by Icons itself rather than taken
        // from a system theme.
        QIcon::setThemeName(QString());
        for (const char* name : {"viewfinder.rectangular",
                                 "macwindow",
                                 "tv",
                                 "ellipsis",
                                 "apple.terminal",
                                 "photo.fill.on.rectangle.fill",
                                 "gearshape.fill",
                                 "camera.on.rectangle.fill",
                                 "paintpalette.fill",
                                 "command.square.fill",
                                 "crop.rotate",
                                 "point.bottomleft.forward.to.point.topright.scurvepath",
                                 "photo.stack",
                                 "aspectratio",
                                 "photo.on.rectangle.angled",
                                 "xmark",
                                 "text.cursor",
                                 "line.diagonal.arrow",
                                 "square.and.arrow.down.fill",
                                 "rectangle.fill.on.rectangle.fill",
                                 "arrow.left.arrow.right.circle",
                                 "app.dashed",
                                 "sun.max",
                                 "laptopcomputer.and.iphone",
                                 "pin",
                                 "pin.fill"}) {
            const QString symbol = QString::fromLatin1(name);
            QVERIFY2(Icons::hasSymbol(symbol), name);
            const QImage image = Icons::symbol(symbol, Qt::red).pixmap(32, 32).toImage();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            // More than 20 inked pixels out of the 1024 in a 32 × 32 pixmap count as a drawn
            // symbol rather than a blank one.
            QVERIFY2(inked > 20, name);
        }
        // An unknown symbol name yields a null icon rather than a placeholder.
        QVERIFY(Icons::symbol(QStringLiteral("no.such.symbol")).isNull());
    }
};

QTEST_MAIN(TestAppPlatform)
#include "tst_platform_services.moc"
