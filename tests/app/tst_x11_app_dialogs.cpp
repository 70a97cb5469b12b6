// Alerts and the what's-new sheet as the window manager shows them to the user: dialogs with
// no minimise or maximise button, laid out to their texts.
#include "../common/CaptureTestWindows.h"
#include "app/WhatsNew.h"
#include "app/WhatsNewSheet.h"
#include "shared/Alert.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "../common/X11WaitBudget.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cmath>

namespace {

// A property of 32-bit items of a window, as the X server holds it.
QList<unsigned long> property32(const QWidget* window, const char* name, Atom type) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11->display();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> items;
    if (XGetWindowProperty(display, window->winId(), XInternAtom(display, name, False), 0, 64,
                           False, type, &actualType, &format, &count, &remaining,
                           &data) == Success &&
        format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            items << values[i];
    }
    if (data) XFree(data);
    return items;
}

// How the window manager framed the window: a dialog window, and no title bar, which is where
// a window manager puts minimise and maximise buttons (openbox puts them on every titled
// window, whatever the hints ask). The window manager reports its frame once it manages it.
bool framedAsDialog(const QWidget* window, QString* seen) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QList<unsigned long> extents = property32(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    const QList<unsigned long> types = property32(window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    const Atom dialog = XInternAtom(x11->display(), "_NET_WM_WINDOW_TYPE_DIALOG", False);
    QStringList sides;
    for (unsigned long e : extents)
        sides << QString::number(e);
    *seen = QStringLiteral("frame extents (left, right, top, bottom): %1; dialog type: %2")
                .arg(sides.join(u' '), types.contains(dialog) ? "yes" : "no");
    return extents.size() == 4 && extents[2] <= 2 && types.contains(dialog);
}

} // namespace

class TestX11Dialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(TestWindows::waitForWindowManager());
    }

    // An alert is a dialog with nothing to minimise or maximise; its message is a bold
    // headline over the explanation, shown whole however long, and no empty room is kept at
    // the left of the text.
    void alertIsADialog_data() {
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("short headline")
            << QStringLiteral("Fail to check for updates")
            << QStringLiteral("Please check your network connection and try again.");
        QTest::newRow("headline wider than the explanation's words")
            << QStringLiteral("The image in your clipboard is too large")
            << QString::fromUtf8("It is 40,000 × 40 pixels; Tessarin opens at most 32,767 "
                                 "pixels a side and 2 GB an image.");
    }
    void alertIsADialog() {
        QFETCH(QString, headline);
        QFETCH(QString, explanation);
        bool checked = false;
        QTimer::singleShot(20000, this, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const auto dismiss = qScopeGuard([box] {
                if (box) box->accept();
            });
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box, kWindowManagerBudget));
            QString frame;
            QTRY_VERIFY2(framedAsDialog(box, &frame), qPrintable(frame));

            auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            QVERIFY(title && text);
            QVERIFY(title->font().bold());
            QVERIFY(!text->font().bold());
            QVERIFY(title->geometry().bottom() <= text->geometry().top());
            // On one line as wide as its text, or broken into lines it has the height for.
            const int oneLine = int(
                std::ceil(QFontMetricsF(title->font(), title).horizontalAdvance(title->text())));
            QVERIFY2(
                title->contentsRect().width() >= oneLine ||
                    (title->wordWrap() && title->height() >= title->heightForWidth(title->width())),
                qPrintable(QStringLiteral("headline %1 wide, needs %2")
                               .arg(title->contentsRect().width())
                               .arg(oneLine)));
            QVERIFY(box->rect().contains(QRect(title->mapTo(box, QPoint(0, 0)), title->size())));
            // Whatever fills the room at the left of the texts is drawn: an icon, not a gap.
            auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
            const int textLeft = title->geometry().left();
            if (textLeft > 40) {
                QVERIFY(icon && icon->isVisible());
                QVERIFY(!icon->pixmap().isNull());
                QVERIFY(icon->geometry().right() < textLeft);
            }
            checked = true;
        });
        showAlert(headline, explanation);
        QVERIFY(checked);
    }

    // The sheet is as wide as its title on one line, and framed as a dialog: no maximise
    // button.
    void whatsNewSheetFitsItsTitle() {
        const QList<WhatsNew> all = WhatsNewProvider::whatsNew();
        QVERIFY(!all.isEmpty());
        WhatsNew entry = all.constFirst();
        WhatsNewSheet sheet(entry, {}, nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet, kWindowManagerBudget));
        QString frame;
        QTRY_VERIFY2(framedAsDialog(&sheet, &frame), qPrintable(frame));

        QLabel* title = nullptr;
        for (auto* label : sheet.findChildren<QLabel*>())
            if (label->text() == entry.title) title = label;
        QVERIFY(title);
        const int oneLine = title->fontMetrics().horizontalAdvance(entry.title);
        QVERIFY2(title->contentsRect().width() >= oneLine,
                 qPrintable(QStringLiteral("title %1 wide, needs %2")
                                .arg(title->contentsRect().width())
                                .arg(oneLine)));
        QVERIFY(title->height() < 2 * title->fontMetrics().lineSpacing());
        // Every feature's text is shown whole within the sheet.
        for (auto* label : sheet.findChildren<QLabel*>()) {
            const QRect inSheet(label->mapTo(&sheet, QPoint(0, 0)), label->size());
            QVERIFY(sheet.rect().contains(inSheet));
            if (label->wordWrap())
                QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }
};

QTEST_MAIN(TestX11Dialogs)
#include "tst_x11_app_dialogs.moc"
