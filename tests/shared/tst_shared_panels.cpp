/*
 * Checks the shared window helpers and the alert hook: lookup of live windows by identifier, the
 * window flags and floating state that the guide panel and canvas windows are made with, and an
 * installed alert handler receiving the message and its detail text.
 */
#include "shared/Alert.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

class TestPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsFirstWindowWithIdentifier()
    {
        QVERIFY(!findWindowByIdentifier(QStringLiteral("nothing here")));
        auto* first = makeCanvasWindow(QStringLiteral("canvas A"), new QLabel);
        auto* second = makeCanvasWindow(QStringLiteral("canvas A"), new QLabel);
        auto* other = makePanel<GuidePanel>(QStringLiteral("Guide"), new QLabel);
        // Two windows share this identifier, and the lookup answers with the one made first.
        QCOMPARE(findWindowByIdentifier(QStringLiteral("canvas A")), first);
        QCOMPARE(findWindowByIdentifier(QStringLiteral("Guide")), other);

        // A closed panel no longer counts, even before its deferred deletion runs.
        first->show();
        QVERIFY(first->close());
        QCOMPARE(findWindowByIdentifier(QStringLiteral("canvas A")), second);
        QTest::qWait(0);
        // Flushes pending deferred deletions, so the lookup is checked again after any deletion
        // that closing posted has run, not only while the window is hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(findWindowByIdentifier(QStringLiteral("canvas A")), second);
        delete second;
        QVERIFY(!findWindowByIdentifier(QStringLiteral("canvas A")));
        delete other;
    }

    void guidePanelCannotMinimiseAndFloats()
    {
        auto* guide = makePanel<GuidePanel>(QStringLiteral("Guide"), new QLabel);
        QVERIFY(!guide->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!guide->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(guide->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(guide->isFloating());
        QVERIFY(guide->isMovableByBackground());
        delete guide;

        auto* palette = makeCanvasWindow(QStringLiteral("canvas B"), new QLabel);
        QVERIFY(palette->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!palette->isFloating());
        palette->setFloating(true);
        QVERIFY(palette->isFloating());
        delete palette;
    }

    void alertHandlerReplacesModalDialog()
    {
        QStringList seen;
        // The handler captures the local list by reference, so it is cleared before the list goes
        // out of scope; an alert shown later would otherwise write through a dangling reference.
        setAlertHandler([&](const QString& m, const QString& i) { seen << m << i; });
        showAlert(QStringLiteral("No code found"), QStringLiteral("Please copy some code first"));
        setAlertHandler({});
        QCOMPARE(seen, (QStringList{QStringLiteral("No code found"),
                                    QStringLiteral("Please copy some code first")}));
    }
};

// QTEST_MAIN builds a QApplication, which the widgets made here need.
QTEST_MAIN(TestPanels)
#include "tst_shared_panels.moc"
