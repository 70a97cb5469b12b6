// A termination signal (a logout's SIGTERM, Ctrl-C, a closed terminal) around a save of a code
// card: the application ends, and nothing modal opens once the signal has come. A save still
// being drawn is dropped, and that is told on stderr; so is a failure found after the signal;
// an alert already open is closed. With a blur area on the card, a worker makes the card's
// bitmap for the export: a signal while it does, or at any moment of a save or a copy, still
// ends the application cleanly (status 0), the picture written whole or dropped and told.
// Each case runs in a child process started as the application starts (the signal handling,
// the application object, the real alert), so the signal ends that child only.
#include "../common/AppStart.h"
#include "../common/ChildApp.h"
#include "../common/OpenPalettes.h"
#include "document/CanvasManager.h"
#include "document/DrawableBlur.h"
#include "palette/ExportWorkers.h"
#include "platform/GlobalShortcuts.h"
#include "platform/TerminationSignals.h"
#include "platform/UserDefaults.h"
#include "shared/Alert.h"
#include "shared/Config.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

using ChildApp::longCode;
using ChildApp::say;
using ChildApp::stepBudgetMs;

// When the signal comes.
namespace Moment {
// The save is being drawn.
constexpr char drawing[] = "drawing";
// The save's failure is shown in its alert.
constexpr char alertOpen[] = "alert";
// A failure is told after the signal, before the event loop has read it.
constexpr char thenFailure[] = "failure";
// A worker makes what the export needs of the whole card.
constexpr char making[] = "making";
// So many milliseconds after the save or copy began ("after 150").
constexpr char after[] = "after ";
} // namespace Moment

// Counts the modal windows shown, and says so at once.
class ModalWatch : public QObject {
public:
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = qobject_cast<QWidget*>(watched);
            if (window && window->isWindow() && window->isModal()) {
                ++shown;
                say("modal shown");
            }
        }
        return false;
    }
};

// The signals stay pending until this thread takes them: a case decides when in its course
// the parent's signal lands. Set before the application starts its threads, which keep it.
void holdSignals(int how) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, s);
    pthread_sigmask(how, &set, nullptr);
}

// Waits until the parent's signal is pending, then lets it in: its handler runs on this thread
// before this returns, while the event loop has not yet heard of it.
bool takeSignal(int signal) {
    const QDeadlineTimer deadline(stepBudgetMs);
    for (;;) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, signal)) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
    holdSignals(SIG_UNBLOCK);
    return true;
}

int child(int argc, char* argv[]) {
    const QByteArray moment = argv[2];
    const int signal = QByteArray(argv[3]).toInt();
    const QString folder = QString::fromLocal8Bit(argv[4]);
    // A copy rather than a save, of a card with a blur area.
    const bool copy = qstrcmp(argv[5], "copy") == 0;
    const bool blurArea = qstrcmp(argv[6], "blur") == 0;
    if (moment != Moment::alertOpen) holdSignals(SIG_BLOCK);

    QApplication app(argc, argv);
    TerminationSignals::install(&app);
    ModalWatch modals;
    app.installEventFilter(&modals);

    UserDefaults defaults(QDir(folder).filePath(QStringLiteral("defaults.conf")));
    defaults.setValue(QString::fromLatin1(WhatsNewVersionStore::key),
                      QStringList{WhatsNewEnvironment::currentApplicationVersion().text()});
    GlobalShortcuts shortcuts(&defaults);
    Tessarin tessarin(
        testEnvironment(QDir(folder).filePath(QStringLiteral("app.store")), &defaults, &shortcuts));
    // The pictures go here; a file in its place makes every save fail.
    const QString pictures = QDir(folder).filePath(QStringLiteral("Pictures"));
    if (moment == Moment::alertOpen)
        QFile(pictures).open(QIODevice::WriteOnly);
    else
        QDir().mkpath(pictures);
    tessarin.config()->setStorageLocation(pictures);
    tessarin.appCtx()->openCodePalette(longCode(blurArea ? 1500 : 120));
    const QList<CanvasPanel*> palettes = TestPalettes::palettes();
    if (palettes.size() != 1) return 3;
    QPointer<ImagePaletteContext> ctx = TestPalettes::ctxOf(palettes.constFirst());
    if (blurArea) {
        const CanvasManager* canvas = ctx->canvasManager();
        ctx->addShape(std::make_shared<DrawableBlur>(
            ctx->undoManager(),
            QRectF(canvas->canvasWidth() * 0.3, canvas->canvasHeight() * 0.4, 160, 60), nullptr));
    }
    const auto start = [&] {
        if (copy)
            ctx->copyCanvas();
        else
            ctx->downloadCanvas();
        say("saving");
    };
    const auto letSignalIn = [&] {
        if (!takeSignal(signal)) QCoreApplication::exit(4);
    };

    QTimer::singleShot(0, &app, [&] {
        if (moment == Moment::making) {
            start();
            // Let in as soon as a worker is seen making the card's bitmap.
            auto* poll = new QTimer(&app);
            const QDeadlineTimer patience(stepBudgetMs);
            QObject::connect(poll, &QTimer::timeout, &app, [&, poll, patience] {
                if (patience.hasExpired()) QCoreApplication::exit(5);
                if (ExportWorkers::instance()->waitForIdle(0)) return;
                poll->stop();
                letSignalIn();
            });
            poll->start(1);
        } else if (moment.startsWith(Moment::after)) {
            start();
            QTimer::singleShot(moment.mid(qstrlen(Moment::after)).toInt(), &app, letSignalIn);
        } else if (moment == Moment::drawing) {
            ctx->downloadCanvas();
            say("saving");
            if (!takeSignal(signal)) QCoreApplication::exit(4);
        } else if (moment == Moment::alertOpen) {
            ctx->downloadCanvas(); // fails at once: the parent waits for its alert
        } else {
            say("ready");
            if (!takeSignal(signal)) QCoreApplication::exit(4);
            showAlert(QStringLiteral("Could not save the image"),
                      QStringLiteral("Told after the signal."));
        }
    });
    const int status = QApplication::exec();
    std::printf("modals %d\n", modals.shown);
    // No export's worker is left to draw on while the application object goes.
    std::printf("workers %s\n", ExportWorkers::instance()->waitForIdle(0) ? "idle" : "busy");
    std::fflush(stdout);
    return status;
}

} // namespace

class TestX11AppTermination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalEndsTheAppAndOpensNothingModal_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("moment");
        QTest::addColumn<QByteArray>("cue");  // what the child says when the signal is due
        QTest::addColumn<int>("modals");      // shown in all, before the signal
        QTest::addColumn<QByteArray>("told"); // the line on stderr, if any
        QTest::addColumn<QByteArray>("what"); // "save" or "copy"
        QTest::addColumn<bool>("blurArea");   // on the card
        // Whether the picture may have been delivered before the signal: then it is written
        // whole (or copied) and nothing is told, else dropped and told.
        QTest::addColumn<bool>("mayFinish");
        const QByteArray dropped("Tessarin was asked to end before the image was drawn.");
        const QByteArray saveDropped = "Tessarin: Could not save the image: " + dropped;
        const QByteArray copyDropped = "Tessarin: Could not copy the image: " + dropped;
        const std::pair<int, const char*> kinds[] = {
            {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
        for (const auto& [signal, name] : kinds) {
            QTest::addRow("%s while the save is drawn", name)
                << signal << QByteArray(Moment::drawing) << QByteArray("saving") << 0 << saveDropped
                << QByteArray("save") << false << false;
            QTest::addRow("%s with the failure's alert open", name)
                << signal << QByteArray(Moment::alertOpen) << QByteArray("modal shown") << 1
                << QByteArray() << QByteArray("save") << false << false;
            QTest::addRow("%s then a failure", name)
                << signal << QByteArray(Moment::thenFailure) << QByteArray("ready") << 0
                << QByteArray("Tessarin: Could not save the image: Told after the signal.")
                << QByteArray("save") << false << false;
            for (const char* what : {"save", "copy"})
                QTest::addRow("%s while a worker makes a %s's card bitmap", name, what)
                    << signal << QByteArray(Moment::making) << QByteArray("saving") << 0
                    << (qstrcmp(what, "save") == 0 ? saveDropped : copyDropped) << QByteArray(what)
                    << true << false;
        }
        // A logout's SIGTERM at several moments; the others at two.
        for (const int ms : {0, 50, 150, 300, 600})
            for (const auto& [signal, name] : kinds)
                for (const char* what : {"save", "copy"}) {
                    if (signal != SIGTERM && ms != 0 && ms != 150) continue;
                    QTest::addRow("%s %d ms into a %s with a blur area", name, ms, what)
                        << signal << Moment::after + QByteArray::number(ms) << QByteArray("saving")
                        << 0 << (qstrcmp(what, "save") == 0 ? saveDropped : copyDropped)
                        << QByteArray(what) << true << true;
                }
    }

    void signalEndsTheAppAndOpensNothingModal() {
        QFETCH(int, signal);
        QFETCH(QByteArray, moment);
        QFETCH(QByteArray, cue);
        QFETCH(int, modals);
        QFETCH(QByteArray, told);
        QFETCH(QByteArray, what);
        QFETCH(bool, blurArea);
        QFETCH(bool, mayFinish);
        QTemporaryDir dir;
        ChildApp::Run run({QString::fromLatin1(moment), QString::number(signal), dir.path(),
                           QString::fromLatin1(what),
                           blurArea ? QStringLiteral("blur") : QStringLiteral("plain")});
        QVERIFY(run.started());
        QProcess& child = run.process();
        QVERIFY2(run.readUntil(cue), qPrintable(run.said()));
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        // Ends when the child does; the limit is only for a child that never would.
        QVERIFY2(child.waitForFinished(stepBudgetMs), "the child never ended");
        const QByteArray out = run.out();
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + err));
        QVERIFY2(out.contains("modals " + QByteArray::number(modals)), qPrintable(out));
        QVERIFY2(out.contains("workers idle"), qPrintable(out));
        // Exactly what the case promises is told, and nothing else of ours.
        QByteArrayList ours;
        for (const QByteArray& line : err.split('\n'))
            if (line.startsWith("Tessarin: Could not")) ours << line;
        const QFileInfo pictures(dir.filePath(QStringLiteral("Pictures")));
        const QStringList written = pictures.isDir()
                                        ? QDir(pictures.filePath())
                                              .entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot)
                                        : QStringList();
        if (mayFinish && ours.isEmpty()) {
            // Delivered before the signal: a save's file is there, whole.
            if (what == "save") {
                QCOMPARE(written.size(), 1);
                QVERIFY(!QImage(QDir(pictures.filePath()).filePath(written.constFirst())).isNull());
            } else {
                QCOMPARE(written, QStringList());
            }
            return;
        }
        QCOMPARE(ours, told.isEmpty() ? QByteArrayList() : QByteArrayList{told});

        // Nothing was written where the pictures were to go: the folder is still there, and
        // empty (no temporary file either), or the file that stood in its way is untouched.
        if (moment == Moment::alertOpen) {
            QVERIFY(pictures.isFile());
            QCOMPARE(pictures.size(), 0);
        } else {
            QVERIFY(pictures.isDir());
            QCOMPARE(written, QStringList());
        }
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 7 && qstrcmp(argv[1], "--child") == 0) return child(argc, argv);
    QApplication app(argc, argv);
    TestX11AppTermination test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_app_termination.moc"
