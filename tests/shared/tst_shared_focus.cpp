#include "shared/FocusRing.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A window marked to show keyboard focus, in the order Qt's focus chain would take:
// "close" first, so that Qt's own move off a control that goes away (to the next stop,
// wrapping round) lands on it; then "opener", whose click shows an overlay inside "area" and
// hands it the focus, as the crop button does with its overlay; "other", a plain stop; and
// "rest", where the window's focus rests.
struct Window {
    QWidget root;
    QPushButton* close = new QPushButton(QStringLiteral("Close"), &root);
    QPushButton* opener = new QPushButton(QStringLiteral("Open"), &root);
    QPushButton* other = new QPushButton(QStringLiteral("Other"), &root);
    QWidget* rest = new QWidget(&root);
    QPointer<QWidget> area = new QWidget(&root);
    QPointer<QWidget> overlay = new QWidget(area);
    bool closed = false;

    Window() {
        showKeyboardFocus(&root);
        auto* column = new QVBoxLayout(&root);
        for (QWidget* w : std::initializer_list<QWidget*>{close, opener, other, rest, area})
            column->addWidget(w);
        close->setObjectName(QStringLiteral("close"));
        opener->setObjectName(QStringLiteral("opener"));
        other->setObjectName(QStringLiteral("other"));
        rest->setObjectName(QStringLiteral("rest"));
        overlay->setObjectName(QStringLiteral("overlay"));
        for (QPushButton* b : {close, opener, other}) {
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::TabFocus);
        }
        rest->setFocusPolicy(Qt::ClickFocus);
        setFocusRest(rest);
        overlay->setFocusPolicy(Qt::ClickFocus);
        area->setMinimumSize(100, 60);
        area->hide();
        QObject::connect(close, &QPushButton::clicked, &root, [this] { closed = true; });
        QObject::connect(opener, &QPushButton::clicked, &root, [this] {
            if (!overlay) return;
            area->show();
            overlay->setFocus(Qt::OtherFocusReason);
        });
    }
};

QString nameOf(const QWidget* w) {
    return w ? w->objectName() : QStringLiteral("(none)");
}

bool ringOn(const QWidget* w) {
    const FocusRing* ring = FocusRing::current();
    return ring && ring->target() == w && ring->isVisible();
}

// Deferred deletes, then whatever they post.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

using Removal = std::function<void(Window&)>;

} // namespace

Q_DECLARE_METATYPE(Removal)

class TestFocus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // However a focused control goes away, the focus goes back to the control that handed it
    // over (with its ring when the user had reached that one with the keyboard), or to the
    // window's resting place when there is none left; never on to the next stop, here the
    // window's close button, where the next Return would close the window.
    void focusReturnsWhenItsControlGoesAway_data() {
        QTest::addColumn<bool>("byKeyboard"); // the opener reached with Tab, worked with Space
        QTest::addColumn<Removal>("remove");
        QTest::addColumn<QString>("expected");

        const Removal hide = [](Window& w) { w.overlay->hide(); };
        const Removal hideArea = [](Window& w) { w.area->hide(); };
        const Removal remove = [](Window& w) { delete w.overlay; };
        const Removal removeArea = [](Window& w) { delete w.area; };
        const Removal removeLater = [](Window& w) {
            w.overlay->hide();
            w.overlay->deleteLater();
        };
        const Removal removeLaterShown = [](Window& w) { w.overlay->deleteLater(); };
        QTest::newRow("hidden") << true << hide << "opener";
        QTest::newRow("its parent hidden") << true << hideArea << "opener";
        QTest::newRow("deleted") << true << remove << "opener";
        QTest::newRow("its parent deleted") << true << removeArea << "opener";
        QTest::newRow("hidden, deleted later") << true << removeLater << "opener";
        QTest::newRow("deleted later while shown") << true << removeLaterShown << "opener";
        QTest::newRow("opened with a click") << false << hide << "rest";
        QTest::newRow("opener gone first") << true << Removal([](Window& w) {
            w.opener->hide();
            w.overlay->hide();
        }) << "rest";
        QTest::newRow("opener disabled first") << true << Removal([](Window& w) {
            w.opener->setEnabled(false);
            w.overlay->hide();
        }) << "rest";
    }

    void focusReturnsWhenItsControlGoesAway() {
        QFETCH(bool, byKeyboard);
        QFETCH(Removal, remove);
        QFETCH(QString, expected);
        Window w;
        w.root.show();
        w.root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.rest->setFocus(Qt::OtherFocusReason);
        if (byKeyboard) {
            QTest::keyClick(w.rest, Qt::Key_Tab); // rest -> close (wrapping)
            QTest::keyClick(w.close, Qt::Key_Tab);
            QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("opener"));
            QVERIFY(ringOn(w.opener));
            QTest::keyClick(w.opener, Qt::Key_Space);
        } else {
            QTest::mouseClick(w.opener, Qt::LeftButton);
        }
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("overlay"));

        remove(w);
        settle();
        QWidget* focus = QApplication::focusWidget();
        QCOMPARE(nameOf(focus), expected);
        // The ring comes back with the focus to a control the user had reached by keyboard.
        QCOMPARE(ringOn(focus), byKeyboard && focus == w.opener);
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(!w.closed);
    }

    // A control the user reached with Tab has handed nothing over: when it goes away the
    // focus rests in its window instead of moving on.
    void tabStopGoneRestsTheFocus() {
        Window w;
        w.root.show();
        w.root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.opener, Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("other"));
        w.other->hide();
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("rest"));
        QVERIFY(!FocusRing::current());
    }
};

QTEST_MAIN(TestFocus)
#include "tst_shared_focus.moc"
