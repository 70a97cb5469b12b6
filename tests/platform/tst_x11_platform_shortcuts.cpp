// Global shortcuts on a real X server: fired once on release, whatever NumLock says, changed
// at once, and a combination held by another client reported as taken until it is let go.
#include "../common/XdoTool.h"
#include "platform/GlobalShortcuts.h"
#include "platform/UserDefaults.h"
#include "settings/Keymap.h"
#include "settings/ShortcutRecorder.h"

#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include "../common/ServerEvents.h"
#include "../common/X11WaitBudget.h"
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// What the process writes to stderr meanwhile, kept in a temporary file.
class StderrCapture {
public:
    StderrCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QStringList lines() {
        std::fflush(stderr);
        QFile written(m_file.fileName());
        written.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Lets the X server deliver what xdotool (run to its end) sent and the handlers run, and what
// they asked of the server (a grab moved to another key) reach it.
void settle() {
    QVERIFY(ServerEvents::caughtUp());
    ServerEvents::roundTrip();
}
} // namespace

class TestX11Shortcuts : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;
    int m_fired = 0;
    QHash<QString, int> m_firedBy; // per name, for names the tests assign themselves
    bool m_keypadCounted = false;

    // Shows the recorder and clicks into its field (the focus alone does not record); true once
    // the recorder is active and the shortcuts are suspended for it.
    bool listen(ShortcutRecorder& recorder) {
        recorder.show();
        recorder.activateWindow();
        if (!QTest::qWaitForWindowActive(&recorder, kWindowManagerBudget)) return false;
        QTest::mouseClick(recorder.editor(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return m_shortcuts->isSuspended(); },
                               kWindowManagerBudget);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_defaults = new UserDefaults(m_dir.filePath(QStringLiteral("defaults.conf")), this);
        // Assigned before the facility starts, as after a restart.
        m_defaults->setValue(QStringLiteral("captrueScreen"), QStringLiteral("Ctrl+Shift+A"));
        m_shortcuts = new GlobalShortcuts(m_defaults, this);
        m_shortcuts->onKeyUp(QStringLiteral("captrueScreen"), [this] { ++m_fired; });
        QCOMPARE(m_shortcuts->status(QStringLiteral("captrueScreen")),
                 GlobalShortcuts::State::Active);
    }

    void init() {
        m_fired = 0;
        m_firedBy.clear();
    }

    void firesOnceOnRelease_data() {
        QTest::addColumn<QString>("lockKey");
        QTest::newRow("plain") << QString();
        QTest::newRow("NumLock on") << QStringLiteral("Num_Lock");
        QTest::newRow("CapsLock on") << QStringLiteral("Caps_Lock");
    }

    void firesOnceOnRelease() {
        QFETCH(QString, lockKey);
        if (!lockKey.isEmpty()) xdotool({QStringLiteral("key"), lockKey});
        const auto unlock = qScopeGuard([&] {
            if (!lockKey.isEmpty()) xdotool({QStringLiteral("key"), lockKey});
        });
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+a")});
        settle();
        QCOMPARE(m_fired, 0); // nothing until the release
        xdotool({QStringLiteral("keyup"), QStringLiteral("a")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift")});
        settle();
        QCOMPARE(m_fired, 1);
    }

    void holdingFiresOnce() {
        // Auto-repeat on, and held well past its delay: repeats must not fire.
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+a")});
        for (int i = 0; i < 10; ++i) {
            xdotool({QStringLiteral("keydown"), QStringLiteral("a")});
            settle();
        }
        QCOMPARE(m_fired, 0);
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+a")});
        settle();
        QCOMPARE(m_fired, 1);
    }

    void modifiersReleasedFirstStillFire() {
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+a")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("a")});
        settle();
        QCOMPARE(m_fired, 1);
    }

    void otherCombinationsDoNotFire() {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+b")});
        settle();
        QCOMPARE(m_fired, 0);
    }

    void changeTakesEffectAtOnce() {
        m_shortcuts->setShortcut(QStringLiteral("captrueScreen"),
                                 QKeySequence(QStringLiteral("Ctrl+F5")));
        QCOMPARE(m_defaults->value(QStringLiteral("captrueScreen")).toString(),
                 QStringLiteral("Ctrl+F5"));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")});
        settle();
        QCOMPARE(m_fired, 0);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F5")});
        settle();
        QCOMPARE(m_fired, 1);

        m_shortcuts->setShortcut(QStringLiteral("captrueScreen"), QKeySequence());
        QCOMPARE(m_shortcuts->status(QStringLiteral("captrueScreen")),
                 GlobalShortcuts::State::Unassigned);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F5")});
        settle();
        QCOMPARE(m_fired, 1);
        m_shortcuts->setShortcut(QStringLiteral("captrueScreen"),
                                 QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    }

    void followsKeyboardLayoutChange() {
        // On a German layout Z sits where Y is on a US one: the grab must move with it.
        const QString name = QStringLiteral("captureCode");
        int fired = 0;
        m_shortcuts->onKeyUp(name, [&fired] { ++fired; });
        m_shortcuts->setShortcut(name, QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
        const auto restore = qScopeGuard([this, name] {
            QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
            m_shortcuts->setShortcut(name, QKeySequence());
        });
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
        settle();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+z")});
        settle();
        QCOMPARE(fired, 1);
        QCOMPARE(m_shortcuts->status(name), GlobalShortcuts::State::Active);
    }

    void recorderHearsGrabbedKeys() {
        // While a recorder listens, even a combination in use reaches it and fires nothing;
        // being another shortcut's, it is refused there.
        const QString name = QStringLiteral("openImageFromClipboard");
        ShortcutRecorder recorder(name, nullptr, m_shortcuts);
        QVERIFY(listen(recorder));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")});
        QTRY_VERIFY(!recorder.statusLabel()->isHidden());
        settle();
        QCOMPARE(m_fired, 0);
        QVERIFY(!m_defaults->contains(name));
        // Shift turns 1 into "!" on the keyboard, but the combination keeps its key.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+1")});
        QTRY_COMPARE(m_defaults->value(name).toString(), QStringLiteral("Ctrl+Shift+1"));
        // Recording ends the listening; the grabs are back.
        QVERIFY(!m_shortcuts->isSuspended());
        m_shortcuts->onKeyUp(name, [this, name] { ++m_firedBy[name]; });
        const auto forget = qScopeGuard([this, name] { m_shortcuts->setShortcut(name, {}); });
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+1")});
        settle();
        QCOMPARE(m_fired, 1);
        QCOMPARE(m_firedBy.value(name), 1);
    }

    // A keypad key recorded is the keypad key that fires, whatever NumLock said while it was
    // recorded or says when it is pressed; the key of the same name above the letters is
    // another key. "KP_Home" names the keypad's 7 key itself: xdotool then presses that
    // key with no other modifier, and NumLock decides what it types.
    void keypadShortcutFiresFromTheKeypad_data() {
        QTest::addColumn<bool>("numLockWhileRecording");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("topRowKey"); // the key of the same name elsewhere
        QTest::newRow("NumLock on") << true << QStringLiteral("Ctrl+Num+7") << QStringLiteral("7");
        QTest::newRow("NumLock off")
            << false << QStringLiteral("Ctrl+Num+7") << QStringLiteral("Home");
    }

    void keypadShortcutFiresFromTheKeypad() {
        QFETCH(bool, numLockWhileRecording);
        QFETCH(QString, stored);
        QFETCH(QString, topRowKey);
        const QString name = QStringLiteral("captureFullScreen");
        // Handlers are never replaced: one for every row.
        if (!m_keypadCounted) m_shortcuts->onKeyUp(name, [this, name] { ++m_firedBy[name]; });
        m_keypadCounted = true;
        const auto forget = qScopeGuard([this, name] { m_shortcuts->setShortcut(name, {}); });
        const auto numLock = [] { xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}); };
        if (numLockWhileRecording) numLock();
        bool numLockOn = numLockWhileRecording;
        const auto restore = qScopeGuard([&] {
            if (numLockOn) numLock();
        });

        ShortcutRecorder recorder(name, nullptr, m_shortcuts);
        QVERIFY(listen(recorder));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+KP_Home")});
        QTRY_COMPARE(m_defaults->value(name).toString(), stored);
        QTRY_VERIFY(!m_shortcuts->isSuspended());
        QCOMPARE(m_shortcuts->status(name), GlobalShortcuts::State::Active);
        recorder.hide();

        for (const bool on : {false, true}) {
            if (on != numLockOn) {
                numLock();
                numLockOn = on;
            }
            m_firedBy[name] = 0;
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+KP_Home")});
            settle();
            QVERIFY2(m_firedBy.value(name) == 1, on ? "NumLock on" : "NumLock off");
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+") + topRowKey});
            settle();
            QVERIFY2(m_firedBy.value(name) == 1, on ? "NumLock on" : "NumLock off");
        }
        QCOMPARE(m_fired, 0);

        // The same key with NumLock the other way is the same shortcut: another name is
        // refused it, rather than both showing it and only one firing.
        if (numLockOn == numLockWhileRecording) {
            numLock();
            numLockOn = !numLockOn;
        }
        const QString other = QStringLiteral("captureCode");
        ShortcutRecorder second(other, nullptr, m_shortcuts);
        QVERIFY(listen(second));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+KP_Home")});
        QTRY_COMPARE(second.statusLabel()->text(),
                     ShortcutRecorder::describe(GlobalShortcuts::State::Duplicate));
        QVERIFY(!m_defaults->contains(other));
        second.editor()->clearFocus();
    }

    // What a profile holds is grabbed only when it is acceptable and not another name's: a
    // bare key never leaves the other programs, and of two equal names only the first fires
    // until it lets the combination go.
    void storedBareKeyAndDuplicateAreNotGrabbed() {
        const QString code = QStringLiteral("captureCode");
        const QString window = QStringLiteral("captureWindow");
        // Handlers stay registered for the rest of the run: they count into the fixture.
        m_shortcuts->onKeyUp(code, [this, code] { ++m_firedBy[code]; });
        m_shortcuts->onKeyUp(window, [this, window] { ++m_firedBy[window]; });
        const auto forget = qScopeGuard([this, code, window] {
            m_shortcuts->setShortcut(code, {});
            m_shortcuts->setShortcut(window, {});
        });
        m_defaults->setValue(code, QStringLiteral("Return"));
        QCOMPARE(m_shortcuts->status(code), GlobalShortcuts::State::Refused);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        settle();
        QCOMPARE(m_firedBy.value(code), 0);

        m_defaults->setValue(window, QStringLiteral("Ctrl+Shift+A")); // captrueScreen's
        QCOMPARE(m_shortcuts->status(window), GlobalShortcuts::State::Duplicate);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")});
        settle();
        QCOMPARE(m_fired, 1);
        QCOMPARE(m_firedBy.value(window), 0);

        m_shortcuts->setShortcut(QStringLiteral("captrueScreen"), {});
        const auto restore = qScopeGuard([this] {
            m_shortcuts->setShortcut(QStringLiteral("captrueScreen"),
                                     QKeySequence(QStringLiteral("Ctrl+Shift+A")));
        });
        QCOMPARE(m_shortcuts->status(window), GlobalShortcuts::State::Active);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+a")});
        settle();
        QCOMPARE(m_fired, 1);
        QCOMPARE(m_firedBy.value(window), 1);
    }

    // A combination another program holds is said to be so, under the field in the settings
    // and once on stderr, until that program lets go or another combination is chosen.
    void combinationHeldElsewhereIsReported() {
        Display* other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const auto closeOther = qScopeGuard([other] { XCloseDisplay(other); });
        const auto grabElsewhere = [other](KeySym key, bool grab) {
            const int code = XKeysymToKeycode(other, key);
            if (grab)
                XGrabKey(other, code, ControlMask | Mod1Mask, DefaultRootWindow(other), False,
                         GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(other, code, ControlMask | Mod1Mask, DefaultRootWindow(other));
            XSync(other, False);
        };
        grabElsewhere(XK_k, true);

        const QString name = QStringLiteral("captureWindow");
        const QString held = QStringLiteral("held elsewhere");
        m_shortcuts->onKeyUp(name, [this, held] { ++m_firedBy[held]; });
        const auto forget = qScopeGuard([this, name] { m_shortcuts->setShortcut(name, {}); });
        Keymap page(nullptr, m_shortcuts);
        ShortcutRecorder* field = nullptr;
        for (ShortcutRecorder* recorder : page.findChildren<ShortcutRecorder*>())
            if (recorder->name() == name) field = recorder;
        QVERIFY(field);
        QLabel* said = field->statusLabel();
        const QString message = ShortcutRecorder::describe(GlobalShortcuts::State::Taken);
        QVERIFY(!message.isEmpty());

        StderrCapture err;
        m_shortcuts->setShortcut(name, QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        QCOMPARE(m_shortcuts->status(name), GlobalShortcuts::State::Taken);
        QVERIFY(!said->isHidden());
        QCOMPARE(said->text(), message);
        QVERIFY2(err.lines().filter(name).filter(QStringLiteral("Ctrl+Alt+K")).size() == 1,
                 qPrintable(err.lines().join(u'\n')));

        // The other program lets go: the shortcut is ours, and works.
        grabElsewhere(XK_k, false);
        QTRY_COMPARE(m_shortcuts->status(name), GlobalShortcuts::State::Active);
        QVERIFY(said->isHidden());
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        QTRY_COMPARE(m_firedBy.value(held), 1);
        QCOMPARE(err.lines().filter(QStringLiteral("Ctrl+Alt+K")).size(), 1);

        // Another combination held elsewhere, then a free one chosen instead.
        grabElsewhere(XK_l, true);
        m_shortcuts->setShortcut(name, QKeySequence(QStringLiteral("Ctrl+Alt+L")));
        QCOMPARE(m_shortcuts->status(name), GlobalShortcuts::State::Taken);
        QCOMPARE(said->text(), message);
        QCOMPARE(err.lines().filter(name).filter(QStringLiteral("Ctrl+Alt+L")).size(), 1);
        m_shortcuts->setShortcut(name, QKeySequence(QStringLiteral("Ctrl+Alt+J")));
        QCOMPARE(m_shortcuts->status(name), GlobalShortcuts::State::Active);
        QVERIFY(said->isHidden());
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")});
        QTRY_COMPARE(m_firedBy.value(held), 2);
        QCOMPARE(m_fired, 0);
    }
};

QTEST_MAIN(TestX11Shortcuts)
#include "tst_x11_platform_shortcuts.moc"
