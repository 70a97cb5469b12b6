// The settings window: every control writes its settings field, the sidebar and its title,
// the General page's update row, and the shortcut recorders.
#include "app/AppContext.h"
#include "app/AutoUpdateManager.h"
#include "platform/GlobalShortcuts.h"
#include "platform/LaunchAtLogin.h"
#include "platform/UserDefaults.h"
#include "settings/CanvasSetting.h"
#include "settings/CaptureSetting.h"
#include "settings/General.h"
#include "settings/Keymap.h"
#include "settings/Setting.h"
#include "settings/ShortcutRecorder.h"
#include "settings/StorageLocationSetting.h"
#include "shared/Config.h"
#include "shared/WindowPixels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Each checkForUpdates call counts one request and keeps its three callbacks, so a test answers
// the check later, at a moment it chooses, by calling onNew, onLatest or onError; alert messages
// are collected instead of shown.
struct FakeChecker {
    int requests = 0;
    QStringList alerts;
    // These hold the callbacks of the most recent request and stay empty until one is made;
    // calling the std::function onError while empty throws std::bad_function_call.
    AutoUpdateManager::UpdatesHandler onNew, onLatest;
    std::function<void()> onError;

    // The returned lambdas capture this, so they reach this object; tests that answer a check keep
    // the checker as a named local for as long as the page lives.
    AppServices services() {
        AppServices s;
        s.checkForUpdates = [this](auto n, auto l, auto e) {
            ++requests;
            onNew = n;
            onLatest = l;
            onError = e;
        };
        s.alert = [this](const QString& message, const QString&) { alerts << message; };
        // Every URL is ignored, so nothing opens while the tests run.
        s.openUrl = [](const QUrl&) {};
        return s;
    }
};

// "update", "latest", "checking" or "check": the update row's visible content.
QString updateLook(const General* page) {
    // The row's state is read from which widget the page currently shows: the link means "update"
    // and the check button means "check". Any other widget is taken to be a label, and its text is
    // returned as it is, except that "Checking..." maps to "checking". A label reading "Lastest
    // Version" therefore comes back unchanged.
    const QWidget* content = page->updateContent();
    if (content == page->updateLink()) return QStringLiteral("update");
    if (content == page->checkButton()) return QStringLiteral("check");
    const QString text = static_cast<const QLabel*>(content)->text();
    return text == QLatin1String("Checking...") ? QStringLiteral("checking") : text;
}
// The settings window, whose window the test can destroy and make again as Qt's own calls do.
class RemadeSetting : public Setting {
public:
    using Setting::Setting;
    using QWidget::create;
    using QWidget::destroy;
};
} // namespace

// All slots share one temporary directory, one UserDefaults and one GlobalShortcuts, and QtTest
// runs the slots in declaration order. Slots that store shortcuts therefore clear the names they
// touch, either before they start or with a scope guard.
class TestSettingsPages : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created once in initTestCase and owned by the test object; a value written here by one slot
    // is still present in the next.
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;

private Q_SLOTS:
    void initTestCase() {
        // This is set before any settings object exists, so files written under the XDG config
        // home go into the temporary directory, which QTemporaryDir removes when the test object
        // goes away.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        m_defaults = new UserDefaults(m_dir.filePath(QStringLiteral("defaults.conf")), this);
        m_shortcuts = new GlobalShortcuts(m_defaults, this);
    }

    // The menu-icon toggle starts checked with its tip hidden. A click writes the config and
    // reveals the tip, and a change made to the config elsewhere moves the toggle back.
    void generalControls() {
        Config config;
        SettingState state;
        General page(&config, &state, FakeChecker().services());
        QVERIFY(page.showMenuIconToggle()->isChecked());
        QVERIFY(page.menuIconTip()->isHidden());
        page.showMenuIconToggle()->click();
        QVERIFY(!config.showMenuIcon());
        QVERIFY(!page.menuIconTip()->isHidden());
        QCOMPARE(page.menuIconTip()->text(),
                 QStringLiteral("Tip: Open settings with launching Tessarin again."));
        config.setShowMenuIcon(true); // from elsewhere: the page follows
        QVERIFY(page.showMenuIconToggle()->isChecked());

        QVERIFY(!page.launchAtLoginToggle()->isChecked());
        page.launchAtLoginToggle()->click();
        // The launch-at-login toggle writes and removes a real file, so the file's existence is
        // the check.
        QVERIFY(QFile::exists(LaunchAtLogin::desktopFilePath()));
        page.launchAtLoginToggle()->click();
        QVERIFY(!QFile::exists(LaunchAtLogin::desktopFilePath()));
    }

    // The row starts on the version and the check button. A click shows "checking" until the test
    // answers through the callbacks kept by the checker.
    void updateRow() {
        Config config;
        SettingState state;
        FakeChecker checker;
        General page(&config, &state, checker.services());
        QCOMPARE(page.updateLabel()->text(), QStringLiteral("Version: ") + Bundle::shortVersion());
        QCOMPARE(updateLook(&page), QStringLiteral("check"));

        page.checkButton()->click();
        QCOMPARE(updateLook(&page), QStringLiteral("checking"));
        // The first click's request is still unanswered, so the count stays at 1.
        page.checkForUpdates(); // no second request while one runs
        QCOMPARE(checker.requests, 1);
        // Answering with the running version goes through onLatest, and the row then shows that
        // label's text.
        checker.onLatest(Updates{Bundle::shortVersion()});
        QCOMPARE(updateLook(&page), QStringLiteral("Lastest Version"));
        // Shown again, the page forgets a "latest" answer.
        page.hide();
        page.show();
        QCOMPARE(updateLook(&page), QStringLiteral("check"));

        // A second check is answered as newer with "9.0.0". Unlike a "latest" answer, the found
        // update survives hiding and showing this page on its own.
        page.checkButton()->click();
        checker.onNew(Updates{QStringLiteral("9.0.0")});
        QCOMPARE(updateLook(&page), QStringLiteral("update"));
        QCOMPARE(page.updateLabel()->text(), QStringLiteral("Found updates available"));
        page.hide();
        page.show();
        QCOMPARE(updateLook(&page), QStringLiteral("update"));
        // Neither a success nor a found update raises an alert; only the failure path below does.
        QVERIFY(checker.alerts.isEmpty());
    }

    // A failed check puts the check button back, clears both flags in the shared SettingState, and
    // raises exactly one alert with the failure text.
    void failedCheckDoesNotStayChecking() {
        Config config;
        SettingState state;
        FakeChecker checker;
        General page(&config, &state, checker.services());
        page.checkButton()->click();
        checker.onError();
        QCOMPARE(updateLook(&page), QStringLiteral("check"));
        // The state is shared with the page, and after a failure it records neither a running
        // check nor a finished one.
        QVERIFY(!state.isCheck4Updates());
        QVERIFY(!state.hasChecked());
        QCOMPARE(checker.alerts, QStringList{QStringLiteral("Fail to check for updates")});
    }

    // The cursor toggle starts off and the code-source picker starts on "Selection". The picker
    // shows capitalised names, while the config stores lower-case words.
    void captureControls() {
        Config config;
        CaptureSetting page(&config);
        QVERIFY(!page.captureCursorToggle()->isChecked());
        QCOMPARE(page.codeSourcePicker()->currentText(), QStringLiteral("Selection"));
        page.captureCursorToggle()->click();
        QVERIFY(config.captureCursor());

        QComboBox* picker = page.codeSourcePicker();
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->itemText(1), QStringLiteral("Clipboard"));
        // setCurrentIndex alone never emits activated, which QComboBox sends only for a user's
        // choice, so the test emits it to act as that choice.
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        QCOMPARE(config.captureCodeSource(), QStringLiteral("clipboard"));
        picker->setCurrentIndex(0);
        Q_EMIT picker->activated(0);
        QCOMPARE(config.captureCodeSource(), QStringLiteral("selection"));
    }

    // Each row chooses a picker index and names the text and stored format expected. The page
    // always starts on jpg, so the jpg row selects the format already stored.
    void imageControls_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<ImageStorageFormat>("format");
        QTest::newRow("jpg") << 1 << "jpg" << ImageStorageFormat::jpg;
        QTest::newRow("webp") << 2 << "webp" << ImageStorageFormat::webp;
        QTest::newRow("png") << 0 << "png" << ImageStorageFormat::png;
    }

    void imageControls() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(ImageStorageFormat, format);
        Config config;
        ImageConfig imageConfig;
        // Starting from jpg rather than png, which is index 0, shows that the picker reads the
        // image config instead of keeping its first entry.
        imageConfig.setFormatOnStorage(ImageStorageFormat::jpg);
        CanvasSetting page(&config, &imageConfig);
        QCOMPARE(page.formatPicker()->currentText(), QStringLiteral("jpg"));
        page.formatPicker()->setCurrentIndex(index);
        Q_EMIT page.formatPicker()->activated(index);
        QCOMPARE(page.formatPicker()->currentText(), text);
        QCOMPARE(imageConfig.formatOnStorage(), format);
        // A Config that was never given a location shows defaultStorageLocation on the row's
        // button.
        QCOMPARE(page.storageLocation()->button()->text(), defaultStorageLocation());
    }

    void storageFolder_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        // The path holds a space, a non-ASCII letter and "%20", which must stay as three
        // characters and not turn into a space.
        const QString odd = m_dir.filePath(QString::fromUtf8("Bilder und Fotos/Ä%20"));
        QTest::newRow("space and non-ASCII kept verbatim") << odd << odd;
        // An empty string from the chooser means the dialog was cancelled, and the earlier folder
        // is kept.
        QTest::newRow("cancelled") << QString() << "/previous/folder";
    }

    void storageFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        Config config;
        config.setStorageLocation(QStringLiteral("/previous/folder"));
        // The chooser is static, so the guard resets it to empty on every exit, including a
        // QCOMPARE failure, which returns early.
        StorageLocationSetting::setFolderChooser([chosen](QWidget*) { return chosen; });
        const auto restore = qScopeGuard([] { StorageLocationSetting::setFolderChooser({}); });
        StorageLocationSetting row(&config);
        row.button()->click();
        QCOMPARE(config.storageLocation(), stored);
        QCOMPARE(row.button()->text(), stored);
    }

    // The row shows as much of the folder as fits: a long path loses its middle, keeping the
    // start and the folder's own name, and its tooltip holds the whole path; the text shows
    // the path's characters as they are (an ampersand is no keyboard accelerator).
    void storagePathShown_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("whole");
        // The trailing-slash rows check that folders ending in "/" still fit whole at this width.
        QTest::newRow("short") << "/home/someone/Pictures" << true;
        QTest::newRow("download folder") << "/home/someone/Downloads/" << true;
        QTest::newRow("deeper download folder") << "/srv/home/someone/Downloads/" << true;
        QTest::newRow("long") << "/home/someone/Pictures/Screenshots/a-rather-long-folder-name-"
                                 "without-any-spaces/and-another-level/Tessarin-captures"
                              << false;
        QTest::newRow("ampersand") << "/home/someone/Tom & Jerry" << true;
    }

    void storagePathShown() {
        QFETCH(QString, path);
        QFETCH(bool, whole);
        Config config;
        config.setStorageLocation(path);
        QWidget window;
        // 380 pixels leave room for the short rows but not for the "long" one.
        window.setFixedWidth(380);
        auto* layout = new QVBoxLayout(&window);
        auto* row = new StorageLocationSetting(&config, &window);
        layout->addWidget(row);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PathButton* button = row->button();
        QCOMPARE(button->toolTip(), path);
        QCOMPARE(button->path(), path);
        // The row must stay inside the window, and the button inside the row, whatever the path's
        // length.
        QVERIFY(row->geometry().right() < window.width());
        QVERIFY(button->geometry().right() <= row->width());
        // Button text doubles each ampersand to keep it from acting as a mnemonic, so "Tom &&
        // Jerry" is turned back into "Tom & Jerry" before it is compared with the path.
        const QString shown =
            QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (whole) {
            // It has the room it asked for, and so the whole path, however its letters round.
            QCOMPARE(button->width(), button->sizeHint().width());
            QCOMPARE(shown, path);
            return;
        }
        // The elided text has exactly one U+2026 ellipsis, which splits it into a kept start and a
        // kept end.
        const QStringList halves = shown.split(QChar(0x2026));
        QCOMPARE(halves.size(), 2);
        // More than four characters of the start survive, and both halves must be real parts of
        // the path.
        QVERIFY(halves[0].size() > 4 && path.startsWith(halves[0]));
        QVERIFY(path.endsWith(halves[1]));
        QVERIFY(halves[1].endsWith(QStringLiteral("/Tessarin-captures")));
        // The elided text, measured in the button's own font, must be narrower than the button.
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width());
    }

    // The window is 600 wide on every page. The sidebar lists five sections, and the title follows
    // the selected row; the About row sets an empty title.
    void sidebarAndTitle() {
        Config config;
        ImageConfig imageConfig;
        Setting setting(&config, &imageConfig, FakeChecker().services(), nullptr, m_shortcuts);
        setting.show();
        QCOMPARE(setting.width(), 600);
        QListWidget* sidebar = setting.sidebar();
        QStringList rows;
        for (int i = 0; i < sidebar->count(); ++i)
            rows << sidebar->item(i)->text();
        QCOMPARE(rows, (QStringList{"General", "Capture", "Image", "Keymap", "About"}));
        QCOMPARE(setting.titleLabel()->text(), QStringLiteral("General"));
        QVERIFY(qobject_cast<General*>(setting.page()));

        // Each step is a sidebar row and the title it should produce, starting with About so that
        // its empty title is checked first.
        const QList<std::pair<int, QString>> steps = {
            {4, QString()}, {2, "Image"}, {1, "Capture"}, {3, "Keymap"}, {0, "General"}};
        for (const auto& [row, title] : steps) {
            sidebar->setCurrentRow(row);
            QCOMPARE(setting.titleLabel()->text(), title);
            QCOMPARE(setting.width(), 600);
        }
        // Clearing the list's selection keeps the page.
        sidebar->clearSelection();
        // After the selection is cleared, the state still names the general section and row 0 is
        // selected again.
        QCOMPARE(setting.state()->selection(), SettingSection::general);
        QVERIFY(sidebar->item(0)->isSelected());
    }

    // Its width is the one whose last column is painted at the factor of the screen it is on (the
    // test's second screen has Xft.dpi 110's, where 600 points end on a half pixel), chosen
    // again on each move to another screen, also after its window was made again.
    void widthFollowsTheScreensFactor_data() {
        // 0 keeps the first native window, 1 destroys and creates it, and 2 makes the widget a
        // child and then a top-level window again.
        QTest::addColumn<int>("remade");
        QTest::newRow("its first window") << 0;
        QTest::newRow("destroyed and made again") << 1;
        QTest::newRow("a child and a window again") << 2;
    }

    void widthFollowsTheScreensFactor() {
        QFETCH(int, remade);
        const QList<QScreen*> screens = QGuiApplication::screens();
        // The environment must supply exactly two screens. The expected widths are computed from
        // Setting::contentWidth at each screen's device pixel ratio, and they must differ, or a
        // move between screens would not show in the width.
        QCOMPARE(screens.size(), 2);
        const int first = paintedLength(Setting::contentWidth, screens[0]->devicePixelRatio());
        const int second = paintedLength(Setting::contentWidth, screens[1]->devicePixelRatio());
        QCOMPARE_NE(first, second);
        Config config;
        ImageConfig imageConfig;
        RemadeSetting setting(&config, &imageConfig, FakeChecker().services(), nullptr,
                              m_shortcuts);
        setting.setScreen(screens[0]);
        setting.show();
        QTRY_COMPARE(setting.width(), first);
        QWidget parent;
        if (remade == 1) {
            // destroy and create are protected in QWidget; RemadeSetting's using-declarations make
            // them callable here.
            setting.destroy();
            setting.create();
        } else if (remade == 2) {
            setting.setParent(&parent);
            // setParent hides the widget, so it is shown again to get a new native window.
            setting.setParent(nullptr, Qt::Window);
            setting.show();
        }
        QVERIFY(setting.windowHandle());
        // The window moves to the second screen and then back to the first, so the width is
        // checked in both directions after the window was remade.
        for (const int i : {1, 0}) {
            setting.setScreen(screens[i]);
            // Setting the screen and moving inside its geometry both happen; the screen change
            // arrives through events, so QTRY waits for it and for the width.
            setting.move(screens[i]->geometry().topLeft() + QPoint(20, 20));
            QTRY_COMPARE(setting.screen(), screens[i]);
            QTRY_COMPARE(setting.width(), i == 0 ? first : second);
        }
    }

    // In the full settings window, unlike the bare page in updateRow, hiding and showing resets a
    // found update to "check".
    void showingSettingsForgetsFoundUpdate() {
        Config config;
        ImageConfig imageConfig;
        FakeChecker checker;
        Setting setting(&config, &imageConfig, checker.services(), nullptr, m_shortcuts);
        setting.show();
        auto* page = qobject_cast<General*>(setting.page());
        page->checkButton()->click();
        checker.onNew(Updates{QStringLiteral("2.0.0")});
        QCOMPARE(updateLook(page), QStringLiteral("update"));
        setting.hide();
        setting.show();
        QCOMPARE(updateLook(page), QStringLiteral("check"));
    }

    void keymapRecorders() {
        // The shared defaults may still hold captureCode from an earlier slot, and it is removed
        // so that every recorder starts empty.
        m_defaults->remove(QStringLiteral("captureCode"));
        Keymap page(nullptr, m_shortcuts);
        const QList<ShortcutRecorder*> recorders = page.findChildren<ShortcutRecorder*>();
        QStringList names;
        for (ShortcutRecorder* recorder : recorders) {
            names << recorder->name();
            QVERIFY(recorder->editor()->keySequence().isEmpty()); // no defaults
        }
        // The names are compared in findChildren order and spelled as stored, including
        // "captrueScreen".
        QCOMPARE(names, (QStringList{"captrueScreen", "captureWindow", "captureFullScreen",
                                     "captureCode", "openImageFromClipboard"}));
        // The last recorder sits in the last group box, and the first has another parent, so the
        // recorders span at least two groups.
        QCOMPARE(recorders.last()->parentWidget(), page.findChildren<QGroupBox*>().last());
        QVERIFY(recorders.first()->parentWidget() != recorders.last()->parentWidget());

        // Recording stores one combination under the name, whatever follows; clearing
        // removes it.
        ShortcutRecorder* code = recorders.at(3);
        page.show();
        // Key clicks reach the editor only once the page is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // Each mouse click starts a recording. The second combination, Ctrl+Alt+X, replaces the
        // first, so only it is stored.
        QTest::mouseClick(code->editor(), Qt::LeftButton);
        QTest::keyClick(code->editor(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(code->editor(), Qt::LeftButton);
        QTest::keyClick(code->editor(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(m_defaults->value(QStringLiteral("captureCode")).toString(),
                 QStringLiteral("Ctrl+Alt+X"));
        QCOMPARE(code->editor()->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+X")));
        code->clearButton()->click();
        QVERIFY(!m_defaults->contains(QStringLiteral("captureCode")));
        QVERIFY(code->editor()->keySequence().isEmpty());
        // No recorder records by itself: Tab reaches it and goes on past it; a key other than
        // Space or Return is not taken for a combination; Space starts a recording.
        recorders.first()->editor()->setFocus(Qt::TabFocusReason);
        for (ShortcutRecorder* recorder : recorders) {
            QVERIFY(recorder->editor()->hasFocus());
            QVERIFY(!recorder->isListening());
            // A combination typed while the recorder is not listening leaves the editor empty.
            QTest::keyClick(recorder->editor(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
            QVERIFY(recorder->editor()->keySequence().isEmpty());
            if (recorder == recorders.last()) break;
            do // past its clear button, when that is enabled
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            while (qobject_cast<QToolButton*>(QApplication::focusWidget()));
        }
        // Space and Return each start listening on the last recorder. One combination ends the
        // recording and keeps the focus on the editor.
        for (int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
            ShortcutRecorder* last = recorders.last();
            QTest::keyClick(last->editor(), Qt::Key(key));
            QVERIFY(last->isListening());
            QTest::keyClick(last->editor(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
            QVERIFY(!last->isListening());
            QVERIFY(last->editor()->hasFocus()); // Tab goes on from here
            QCOMPARE(last->editor()->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
            // Clearing after each round makes the next round start empty and leaves nothing stored
            // for later slots.
            last->clearButton()->click();
        }
    }

    // Only a combination that cannot be typed by accident is recorded: a bare key would be
    // taken from every other program. Esc cancels; another shortcut's combination is refused.
    void recorderAcceptsOnlySafeCombinations_data() {
        // "message": the refusal shown, empty when the press is not refused.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("stored"); // what the name holds afterwards
        QTest::addColumn<QString>("shown");  // what the recorder then reads
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stillListens"); // a refusal invites another try
        // Each row starts with this combination stored under the name, and a refusal or Esc leaves
        // it in place.
        const QString old = QStringLiteral("Ctrl+Alt+K");
        const QString needsModifier = QStringLiteral("Add Ctrl, Alt or Super");
        const QString duplicate = QStringLiteral("Already used by another shortcut");
        const QString noKey = QStringLiteral("Cannot be used here");
        // The modifiers are kept as ints so that QFETCH can read them as an int column.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("bare letter")
            << int(Qt::Key_A) << none << old << old << needsModifier << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << old << old << needsModifier
                                << true;
        QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << old << old
                                 << needsModifier << true;
        QTest::newRow("Escape cancels")
            << int(Qt::Key_Escape) << none << old << old << QString() << false;
        // Ctrl+Alt+W is the combination the test body gives to captureWindow, so recording it here
        // is refused as a duplicate.
        QTest::newRow("another shortcut's")
            << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::AltModifier) << old << old
            << duplicate << true;
        QTest::newRow("Ctrl+Shift+1")
            << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::ShiftModifier)
            << QStringLiteral("Ctrl+Shift+1") << QStringLiteral("Ctrl+Shift+1") << QString()
            << false;
        // Stored in Qt's portable words, shown in the words the refusal uses.
        QTest::newRow("Super+P") << int(Qt::Key_P) << int(Qt::MetaModifier)
                                 << QStringLiteral("Meta+P") << QStringLiteral("Super+P")
                                 << QString() << false;
        // With all four modifiers, the stored text and the shown text put them in different
        // orders, as the row spells out.
        QTest::newRow("Ctrl+Alt+Super+Shift+K")
            << int(Qt::Key_K)
            << int(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)
            << QStringLiteral("Meta+Ctrl+Alt+Shift+K") << QStringLiteral("Ctrl+Alt+Shift+Super+K")
            << QString() << false;
        // Function and Print keys are taken without a modifier, unlike letters, Return and the
        // keypad's 7.
        QTest::newRow("F5") << int(Qt::Key_F5) << none << QStringLiteral("F5")
                            << QStringLiteral("F5") << QString() << false;
        QTest::newRow("Print") << int(Qt::Key_Print) << none << QStringLiteral("Print")
                               << QStringLiteral("Print") << QString() << false;
        // The keypad's keys stay the keypad's: the 7 above the letters is another key. With
        // NumLock off the keypad's 7 types Home, but it is the same key.
        QTest::newRow("Ctrl+keypad 7")
            << int(Qt::Key_7) << (ctrl | keypad) << QStringLiteral("Ctrl+Num+7")
            << QStringLiteral("Ctrl+Keypad 7") << QString() << false;
        // The press reports Key_Home with the keypad modifier, yet it is stored and shown as
        // keypad 7, the same as the row above.
        QTest::newRow("Ctrl+keypad 7, NumLock off")
            << int(Qt::Key_Home) << (ctrl | keypad) << QStringLiteral("Ctrl+Num+7")
            << QStringLiteral("Ctrl+Keypad 7") << QString() << false;
        QTest::newRow("Alt+keypad Enter")
            << int(Qt::Key_Enter) << (int(Qt::AltModifier) | keypad)
            << QStringLiteral("Alt+Num+Enter") << QStringLiteral("Alt+Keypad Enter") << QString()
            << false;
        // The keypad modifier does not count as one of Ctrl, Alt or Super, so a bare keypad key is
        // refused.
        QTest::newRow("bare keypad 7")
            << int(Qt::Key_7) << keypad << old << old << needsModifier << true;
        // A key no grab can name would show as set and never fire.
        QTest::newRow("Ctrl+Mail")
            << int(Qt::Key_LaunchMail) << ctrl << old << old << noKey << true;
    }

    // captureWindow and captureCode are set first, and the guard clears both on every exit, so the
    // shared shortcuts hold nothing afterwards.
    void recorderAcceptsOnlySafeCombinations() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(bool, stillListens);
        const QString name = QStringLiteral("captureCode");
        m_shortcuts->setShortcut(QStringLiteral("captureWindow"),
                                 QKeySequence(QStringLiteral("Ctrl+Alt+W")));
        m_shortcuts->setShortcut(name, QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        const auto cleanup = qScopeGuard([this, name] {
            m_shortcuts->setShortcut(name, QKeySequence());
            m_shortcuts->setShortcut(QStringLiteral("captureWindow"), QKeySequence());
        });
        // The recorder has no parent and is shown as its own window.
        ShortcutRecorder recorder(name, nullptr, m_shortcuts);
        recorder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&recorder));
        // The click starts listening; QTRY waits until the editor actually has the focus before
        // the key is sent.
        QTest::mouseClick(recorder.editor(), Qt::LeftButton);
        QTRY_VERIFY(recorder.editor()->hasFocus());
        QTest::keyClick(recorder.editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(m_defaults->value(name).toString(), stored);
        QCOMPARE(recorder.editor()->keySequence(), QKeySequence(stored));
        // The QLineEdit inside QKeySequenceEdit holds the text the user reads.
        QCOMPARE(recorder.editor()->findChild<QLineEdit*>()->text(), shown);
        // Without a refusal the label tells only the stored combination's state (offscreen:
        // no X server to grab on).
        if (message.isEmpty()) message = ShortcutRecorder::describe(m_shortcuts->status(name));
        QCOMPARE(recorder.statusLabel()->text(), message);
        // The focus stays in the editor only when the recorder still listens, which happens after
        // a refusal.
        QCOMPARE(recorder.editor()->hasFocus(), stillListens);
    }

    // A profile may hold what the recorder now refuses: such a combination is never grabbed,
    // and the recorder says why.
    void storedCombinationsThatAreNeverGrabbed_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<GlobalShortcuts::State>("secondState");
        // Combinations the recorder would refuse, once stored directly in a profile, get the
        // Refused state.
        QTest::newRow("bare Return")
            << QString() << QStringLiteral("Return") << GlobalShortcuts::State::Refused;
        QTest::newRow("Shift+A") << QString() << QStringLiteral("Shift+A")
                                 << GlobalShortcuts::State::Refused;
        // When two names hold the same combination, the later name in the row is the Duplicate.
        QTest::newRow("same as an earlier name")
            << QStringLiteral("Ctrl+Alt+S") << QStringLiteral("Ctrl+Alt+S")
            << GlobalShortcuts::State::Duplicate;
    }

    void storedCombinationsThatAreNeverGrabbed() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(GlobalShortcuts::State, secondState);
        // The slot uses its own directory, defaults and shortcuts, so the shared ones are
        // untouched.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
        // An empty first value leaves captrueScreen without a combination.
        if (!first.isEmpty()) defaults.setValue(QStringLiteral("captrueScreen"), first);
        defaults.setValue(QStringLiteral("captureWindow"), second);
        GlobalShortcuts shortcuts(&defaults);
        // Both names get a handler before captureWindow's status is read.
        shortcuts.onKeyUp(QStringLiteral("captrueScreen"), [] {});
        shortcuts.onKeyUp(QStringLiteral("captureWindow"), [] {});
        QCOMPARE(shortcuts.status(QStringLiteral("captureWindow")), secondState);
        ShortcutRecorder recorder(QStringLiteral("captureWindow"), nullptr, &shortcuts);
        // A recorder made for such a name shows its status label at once, with the text that
        // describe gives for that state.
        QVERIFY(!recorder.statusLabel()->isHidden());
        QCOMPARE(recorder.statusLabel()->text(), ShortcutRecorder::describe(secondState));
    }
};

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
