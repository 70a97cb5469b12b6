// Quit ends the event loop once no work holds it, and work taken on after the end was queued
// holds it as well: Quit is once per process, so this executable is Quit's alone.
#include "platform/Quit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {
// Whether the event loops were told to end: once they are, a loop started anew ends at once.
bool endRequested() {
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&] { probe.exit(1); });
    return probe.exec() == -1;
}
} // namespace

class TestPlatformQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workTakenBeforeTheQueuedEndHoldsTheLoop() {
        // Nothing is held at Quit: the end is queued. Work taken before it runs holds it off.
        Quit::request();
        std::optional<Quit::Work> late(std::in_place);
        QCoreApplication::sendPostedEvents();
        QVERIFY2(!endRequested(), "the loops were ended while work was held");
        // Letting the work go ends them.
        late.reset();
        QCoreApplication::sendPostedEvents();
        QVERIFY(endRequested());
    }
};

QTEST_GUILESS_MAIN(TestPlatformQuit)
#include "tst_platform_quit.moc"
