// The first-launch guide: page flow, "OK", and what records the version as presented.
#include "app/Guide.h"
#include "app/WhatsNew.h"
#include "app/WhatsNewSheet.h"
#include "platform/GlobalShortcuts.h"
#include "platform/UserDefaults.h"
#include "settings/ShortcutRecorder.h"
#include "settings/StorageLocationSetting.h"
#include "shared/Config.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Registers WhatsNewVersion with the meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(WhatsNewVersion)

class TestAppGuide : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Both are created in initTestCase, parented to the test object, and shared by every case. The
    // defaults file lies in the temporary folder.
    UserDefaults* m_defaults = nullptr;
    GlobalShortcuts* m_shortcuts = nullptr;

    // Builds a fresh environment over the shared defaults on each call, so a version recorded
    // through one environment is seen by the next. The default 1.0.0 has no entry of its own, so
    // the 0.0.5 entry is the one to present.
    WhatsNewEnvironment environment(const QString& version = QStringLiteral("1.0.0")) {
        return {*WhatsNewVersion::parse(version), m_defaults, WhatsNewProvider::whatsNew()};
    }

private Q_SLOTS:
    void initTestCase() {
        m_defaults = new UserDefaults(m_dir.filePath(QStringLiteral("defaults.conf")), this);
        m_shortcuts = new GlobalShortcuts(m_defaults, this);
    }

    // Clears the record of presented versions before each case, so every case starts with nothing
    // presented.
    void init() { m_defaults->remove(QString::fromLatin1(WhatsNewVersionStore::key)); }

    void pagesAndRecorders() {
        Config config;
        Guide guide(nullptr, &config, environment(), {}, nullptr, m_shortcuts);
        // The guide opens on page 0, which holds the three shortcut recorders and the one
        // storage-location setting.
        QCOMPARE(guide.i(), 0);
        const QList<ShortcutRecorder*> recorders = guide.findChildren<ShortcutRecorder*>();
        QStringList names;
        for (ShortcutRecorder* recorder : recorders)
            names << recorder->name();
        QCOMPARE(names, (QStringList{"captrueScreen", "captureWindow", "captureFullScreen"}));
        QCOMPARE(guide.findChildren<StorageLocationSetting*>().size(), 1);

        guide.nextButton()->click();
        QCOMPARE(guide.i(), 1);
        // The recorders belong to page 0. They are hidden while page 1 is current and visible
        // again after going back.
        QVERIFY(!recorders.first()->isVisibleTo(&guide));
        guide.previousButton()->click();
        QCOMPARE(guide.i(), 0);
        QVERIFY(recorders.first()->isVisibleTo(&guide));
    }

    // isFirstOpen starts true in one row and false in the other; OK must leave it false either
    // way.
    void okClosesWithoutRecording_data() {
        QTest::addColumn<bool>("firstOpen");
        QTest::newRow("first open") << true;
        QTest::newRow("already false") << false;
    }

    void okClosesWithoutRecording() {
        QFETCH(bool, firstOpen);
        Config config;
        config.setIsFirstOpen(firstOpen);
        Guide guide(nullptr, &config, environment(), {}, nullptr, m_shortcuts);
        int dismissed = 0;
        // Replaces the window dismissal with a counter, so the close can be checked without a real
        // window.
        guide.dismissWindow = [&dismissed] { ++dismissed; };
        guide.setI(1);
        guide.okButton()->click();
        QVERIFY(!config.isFirstOpen());
        QCOMPARE(dismissed, 1);
        // OK alone records no version as presented; only dismissing the sheet does, as the next
        // test checks.
        QVERIFY(!environment().isCurrentVersionPresented());
    }

    void sheetDismissalRecordsVersion_data() {
        QTest::addColumn<bool>("viaContinue");
        QTest::newRow("Continue") << true;
        QTest::newRow("Esc") << false;
    }

    void sheetDismissalRecordsVersion() {
        QFETCH(bool, viaContinue);
        Config config;
        QList<QUrl> opened;
        Guide guide(
            nullptr, &config, environment(), [&opened](const QUrl& url) { opened << url; }, nullptr,
            m_shortcuts);
        guide.show();
        // The sheet may appear only after show() returns, hence the retrying check.
        QTRY_VERIFY(guide.sheet() && guide.sheet()->isVisible());
        WhatsNewSheet* sheet = guide.sheet();
        QCOMPARE(sheet->windowTitle(), QStringLiteral("What's New in Tessarin(v0.0.5 Beta)"));
        // "See details" opens the details address through the injected opener and still records
        // nothing.
        sheet->secondaryButton()->click();
        QCOMPARE(opened, QList<QUrl>{AppLinks::whatsNewDetails()});
        QVERIFY(!environment().isCurrentVersionPresented());

        if (viaContinue)
            sheet->primaryButton()->click();
        else
            QTest::keyClick(sheet, Qt::Key_Escape);
        // Continue and Esc both record the current version. 1.0.0 then counts as presented, 1.0.1
        // does not, and 1.0.0 has nothing left to present.
        QVERIFY(environment().isCurrentVersionPresented());
        QVERIFY(!environment(QStringLiteral("1.0.1")).isCurrentVersionPresented());
        QVERIFY(!environment().whatsNewToPresent());
    }

    // Over the 500-point guide the sheet is no wider than the guide, and lies within it.
    void sheetLiesWithinTheGuide() {
        Config config;
        Guide guide(nullptr, &config, environment(), {}, nullptr, m_shortcuts);
        guide.show();
        QTRY_VERIFY(guide.sheet() && guide.sheet()->isVisible());
        const WhatsNewSheet* sheet = guide.sheet();
        QVERIFY(sheet->width() <= guide.width());
        // Containment is retried because the sheet may still be moving into place. On failure, the
        // message gives the sheet's position and size.
        QTRY_VERIFY2(guide.frameGeometry().contains(sheet->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(sheet->x())
                                    .arg(sheet->y())
                                    .arg(sheet->width())
                                    .arg(sheet->height())));
    }

    // Against the single 0.0.5 entry: 1.0.0 and 0.0.5 are at or above it, so it is presented.
    // 0.0.4 is older than every entry, so there is none, and an already presented 1.0.0 also gets
    // none.
    void entryToPresent_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("newer release, no entry of its own") << "1.0.0" << false << "0.0.5";
        QTest::newRow("exact entry") << "0.0.5" << false << "0.0.5";
        QTest::newRow("older than every entry") << "0.0.4" << false << "";
        QTest::newRow("already presented") << "1.0.0" << true << "";
    }

    void entryToPresent() {
        QFETCH(QString, current);
        QFETCH(bool, presented);
        QFETCH(QString, expected);
        WhatsNewEnvironment env = environment(current);
        if (presented) env.markCurrentVersionPresented();
        const auto entry = env.whatsNewToPresent();
        QCOMPARE(entry ? entry->version.text() : QString(), expected);
    }

    void versionParsing_data() {
        QTest::addColumn<QString>("text");
        // Up to three dot-separated numbers parse, with missing parts padded by zero, so "7"
        // becomes 7.0.0. A suffix, empty text or a fourth part is rejected.
        QTest::addColumn<QString>("parsed"); // empty: rejected
        QTest::newRow("three parts") << "1.2.3"
                                     << "1.2.3";
        QTest::newRow("two parts") << "1.2"
                                   << "1.2.0";
        QTest::newRow("one part") << "7"
                                  << "7.0.0";
        QTest::newRow("suffix") << "1.0.0-beta"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("four parts") << "1.2.3.4"
                                    << "";
    }

    void versionParsing() {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const auto version = WhatsNewVersion::parse(text);
        QCOMPARE(version ? version->text() : QString(), parsed);
    }

    // Pins the single bundled entry: its version 0.0.5, its feature titles in order and both
    // button texts. The sheet tests above depend on these.
    void providerEntry() {
        const QList<WhatsNew> entries = WhatsNewProvider::whatsNew();
        QCOMPARE(entries.size(), 1);
        const WhatsNew& entry = entries.first();
        QCOMPARE(entry.version.text(), QStringLiteral("0.0.5"));
        QStringList titles;
        for (const WhatsNewFeature& feature : entry.features)
            titles << feature.title;
        QCOMPARE(titles, (QStringList{"Cropping Tool", QString::fromUtf8("Bézier Curve"), "Presets",
                                      "Aspect Ratio Adjustment", "Image Format Adjustment"}));
        QCOMPARE(entry.primaryActionTitle, QStringLiteral("Continue"));
        QCOMPARE(entry.secondaryActionTitle, QStringLiteral("See details"));
    }
};

QTEST_MAIN(TestAppGuide)
#include "tst_app_guide.moc"
