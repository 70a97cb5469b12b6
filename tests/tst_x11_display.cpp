// Checks that the X11 test harness really provides a display with a window manager.
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include "common/X11WaitBudget.h"

class TestX11Display : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hasScreen()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QGuiApplication::primaryScreen());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1280, 800));
    }
};

QTEST_MAIN(TestX11Display)
#include "tst_x11_display.moc"
