#include "../common/Pixels.h"
#include "palette/ImageSaver.h"
#include "platform/ImageCodecs.h"
#include "platform/TerminationSignals.h"
#include "shared/Config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ImageStorageFormat)

namespace {

QImage sample(int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, 128));
    return image;
}

QStringList visibleFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Noise compresses badly, so its PNG takes a while to write.
QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        random.fillRange(line, w);
        for (int x = 0; x < w; ++x)
            line[x] |= 0xFF000000u;
    }
    return image;
}

constexpr QSize slowSaveSize(4000, 3000);
// What the child of savesInFlightFinishOnTerminationSignals may take for each of its steps.
constexpr int childBudgetMs = 240000;

// The child of savesInFlightFinishOnTerminationSignals: the app's signal handling, one slow
// save started, and the event loop running until a signal ends it.
int slowSaveChild(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    TerminationSignals::install(&app);
    const QString path = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(0, &app, [path] {
        ImageSaver::saveAsync(path, ImageStorageFormat::png,
                              noise(slowSaveSize.width(), slowSaveSize.height()), 2);
        std::puts("saving");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

} // namespace

class TestImageFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenFilesReadBack_data() {
        QTest::addColumn<ImageStorageFormat>("format");
        QTest::addColumn<bool>("carriesDpi");
        QTest::newRow("png") << ImageStorageFormat::png << true;
        QTest::newRow("jpg") << ImageStorageFormat::jpg << true;
        QTest::newRow("webp") << ImageStorageFormat::webp << false;
    }

    void writtenFilesReadBack() {
        QFETCH(ImageStorageFormat, format);
        QFETCH(bool, carriesDpi);
        QTemporaryDir dir;
        const QString path = dir.path() + "/Tessarin-2026-01-02 03.04.05." + extension(format);

        const SaveOutcome outcome = ImageSaver::writeImage(path, format, sample(800, 600), 2);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(outcome.path, path);
        QCOMPARE(visibleFiles(dir.path()), QStringList{QFileInfo(path).fileName()});

        QImage back;
        if (format == ImageStorageFormat::webp) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP");
            back = ImageCodecs::decodeWebP(bytes);
        } else {
            QImageReader reader(path);
            back = reader.read();
        }
        QCOMPARE(back.size(), QSize(800, 600));
        if (carriesDpi) {
            QCOMPARE(back.dotsPerMeterX(), ImageCodecs::dotsPerMeter144Dpi);
            QCOMPARE(back.dotsPerMeterY(), ImageCodecs::dotsPerMeter144Dpi);
        }
        // Lossy formats stay close to the pixels; PNG is exact.
        const QRgb want = sample(800, 600).pixel(40, 30);
        const QRgb got = back.pixel(40, 30);
        const int tolerance = format == ImageStorageFormat::png ? 0 : 12;
        QVERIFY2(near(want, got, tolerance, PixelChannels::rgb),
                 qPrintable(QString::number(got, 16)));
    }

    // Noise this large has more block modes than WebP's fastest lossy coding can hold: it is
    // still saved, whole.
    void busyLargePictureIsSavedAsWebP() {
        const QImage picture = noise(4000, 4000);
        const ImageCodecs::Encoded encoded =
            ImageCodecs::encode(picture, ImageStorageFormat::webp, 1);
        QVERIFY2(encoded.ok(), qPrintable(encoded.error));
        const QImage back = ImageCodecs::decodeWebP(encoded.data);
        QCOMPARE(back.size(), picture.size());
    }

    // A file states the resolution of its own pixels, 72 DPI for each pixel per point, so
    // that it opens again at the scale it was drawn at. Below 72 DPI it opens at 1.
    void filesStateTheResolutionOfTheirPixels_data() {
        QTest::addColumn<ImageStorageFormat>("format");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("reopensAt");
        for (const ImageStorageFormat format : {ImageStorageFormat::png, ImageStorageFormat::jpg}) {
            const QByteArray name = extension(format).toLatin1();
            QTest::newRow(name + ", 2x") << format << 2.0 << 144 << 2.0;
            QTest::newRow(name + ", 1x") << format << 1.0 << 72 << 1.0;
            QTest::newRow(name + ", 3x") << format << 3.0 << 216 << 3.0;
            QTest::newRow(name + ", a fraction") << format << 0.75 << 54 << 1.0;
        }
    }
    void filesStateTheResolutionOfTheirPixels() {
        QFETCH(ImageStorageFormat, format);
        QFETCH(double, scale);
        QFETCH(int, dpi);
        QFETCH(double, reopensAt);
        QTemporaryDir dir;
        const SaveOutcome outcome = ImageSaver::writeImage(
            dir.filePath("shot." + extension(format)), format, sample(120, 80), scale);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        const QImage back = QImageReader(outcome.path).read();
        QCOMPARE(std::lround(back.dotsPerMeterX() * 0.0254), long(dpi));
        QCOMPARE(std::lround(back.dotsPerMeterY() * 0.0254), long(dpi));
        const ImageCodecs::LoadedImage reopened = ImageCodecs::readImageFile(outcome.path);
        QCOMPARE(reopened.image.size(), QSize(120, 80));
        QCOMPARE(reopened.scale, reopensAt);
    }

    // A saved picture is an ordinary new file of the user's: 0666 less the umask, like the
    // settings and the store.
    void savedFilesTakeTheUsersUmask_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("077") << 077;
        QTest::newRow("022") << 022;
        QTest::newRow("002") << 002;
    }
    void savedFilesTakeTheUsersUmask() {
        QFETCH(int, mask);
        QTemporaryDir dir;
        const mode_t old = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([old] { ::umask(old); });
        QStringList written;
        for (const ImageStorageFormat format :
             {ImageStorageFormat::png, ImageStorageFormat::jpg, ImageStorageFormat::webp}) {
            const SaveOutcome outcome = ImageSaver::writeImage(
                dir.filePath("shot." + extension(format)), format, sample(), 2);
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            written << outcome.path;
        }
        for (const QString& path : std::as_const(written)) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 07777), 0666 & ~mask);
        }
    }

    void takenNamesGetANumberBeforeTheExtension() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Tessarin-2026-01-02 03.04.05.png";
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            const SaveOutcome outcome =
                ImageSaver::writeNewFile(path, QByteArray("file") + char('0' + i));
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            written << QFileInfo(outcome.path).fileName();
        }
        QCOMPARE(written, (QStringList{"Tessarin-2026-01-02 03.04.05.png",
                                       "Tessarin-2026-01-02 03.04.05 (2).png",
                                       "Tessarin-2026-01-02 03.04.05 (3).png"}));
        QFile first(path);
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("file0"));
        QCOMPARE(visibleFiles(dir.path()).size(), 3); // no temporary file left behind
    }

    void existingLinksAreNeitherFollowedNorReplaced() {
        QTemporaryDir dir;
        const QString victim = dir.path() + "/victim.txt";
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep me");
        v.close();
        const QString path = dir.path() + "/shot.png";
        QVERIFY(QFile::link(victim, path));
        QVERIFY(QFile::link(dir.path() + "/nowhere", dir.path() + "/shot (2).png")); // dangling

        const SaveOutcome outcome = ImageSaver::writeNewFile(path, "new bytes");
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(QFileInfo(outcome.path).fileName(), QString("shot (3).png"));
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep me"));
        QVERIFY(!QFileInfo::exists(dir.path() + "/nowhere"));
    }

    void failuresAreReportedWithAReason() {
        QTemporaryDir dir;
        SaveOutcome missing = ImageSaver::writeImage(dir.path() + "/gone/shot.png",
                                                     ImageStorageFormat::png, sample(), 2);
        QVERIFY(!missing.ok);
        QVERIFY2(missing.error.contains("does not exist"), qPrintable(missing.error));

        const QString file = dir.path() + "/plain";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        SaveOutcome tooLong = ImageSaver::writeNewFile(
            dir.path() + "/" + QString(300, u'a') + "/shot.png", "x");
        QVERIFY(!tooLong.ok);
        QVERIFY2(tooLong.error.contains("too long"), qPrintable(tooLong.error));
        SaveOutcome nameTooLong =
            ImageSaver::writeNewFile(dir.path() + "/" + QString(300, u'b') + ".png", "x");
        QVERIFY2(nameTooLong.error.contains("too long"), qPrintable(nameTooLong.error));

        SaveOutcome notAFolder = ImageSaver::writeNewFile(file + "/shot.png", "x");
        QVERIFY(!notAFolder.ok);
        QVERIFY(!notAFolder.error.isEmpty());

        SaveOutcome empty =
            ImageSaver::writeImage(dir.path() + "/shot.webp", ImageStorageFormat::webp, QImage(), 2);
        QVERIFY(!empty.ok);
        QVERIFY(!QFileInfo::exists(dir.path() + "/shot.webp"));
        // Refused with the reason, not the encoder's error number.
        QImage tall(8, 16384, QImage::Format_ARGB32);
        tall.fill(Qt::white);
        const SaveOutcome tooTall =
            ImageSaver::writeImage(dir.path() + "/shot.webp", ImageStorageFormat::webp, tall, 1);
        QVERIFY(!tooTall.ok);
        QVERIFY2(tooTall.error.endsWith(": WebP holds at most 16,383 pixels a side."),
                 qPrintable(tooTall.error));
        QVERIFY(!QFileInfo::exists(dir.path() + "/shot.webp"));

        if (::geteuid() != 0) { // root writes anywhere
            const QString locked = dir.path() + "/locked";
            QVERIFY(QDir().mkdir(locked));
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
            SaveOutcome denied = ImageSaver::writeNewFile(locked + "/shot.png", "x");
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!denied.ok);
            QVERIFY2(denied.error.contains("ermission"), qPrintable(denied.error));
        }
        QCOMPARE(visibleFiles(dir.path()), QStringList{"plain"});
    }

    // A write killed half way leaves its temporary file; the next save into that folder
    // removes such files once they are a day old, and nothing else.
    void staleTemporariesAreRemovedBySaving() {
        QTemporaryDir dir;
        const auto make = [&](const QString& name, int ageHours) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'p'));
            f.flush(); // the time set below must not be overwritten by the close
            f.setFileTime(QDateTime::currentDateTime().addSecs(-ageHours * 3600),
                          QFileDevice::FileModificationTime);
        };
        make(".Tessarin-a1B2c3.part", 30);  // ours, stale
        make(".Tessarin-Zz9Yy8.part", 1);   // ours, perhaps a save running now
        make(".Tessarin-abc.part", 30);     // not our pattern
        make("Tessarin-a1B2c3.part", 30);   // not hidden: not ours
        make("holiday.png", 30);
        QVERIFY(QFile::link(dir.filePath("holiday.png"), dir.filePath(".Tessarin-LiNk00.part")));
        const SaveOutcome saved = ImageSaver::writeNewFile(dir.filePath("shot.png"), "png bytes");
        QVERIFY(saved.ok);
        QCOMPARE(visibleFiles(dir.path()),
                 (QStringList{".Tessarin-LiNk00.part", ".Tessarin-Zz9Yy8.part", ".Tessarin-abc.part",
                              "Tessarin-a1B2c3.part", "holiday.png", "shot.png"}));
    }

    // Only names of exactly our temporary pattern are cleaned up: the prefix and suffix as
    // spelled and six letters or digits between. Each look-alike belongs to someone else.
    void cleanUpTakesOnlyOurExactNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("ours, letters and digits") << ".Tessarin-qW3rTy.part" << true;
        QTest::newRow("ours, digits only") << ".Tessarin-000000.part" << true;
        QTest::newRow("prefix in lower case") << ".tessarin-abc125.part" << false;
        QTest::newRow("all upper case") << ".TESSARIN-ABC126.PART" << false;
        QTest::newRow("suffix capitalised") << ".Tessarin-QW3RTY.Part" << false;
        QTest::newRow("spaces") << ".Tessarin-a b cd.part" << false;
        QTest::newRow("punctuation") << ".Tessarin-a_b-c!.part" << false;
        QTest::newRow("seven characters") << ".Tessarin-abcdefg.part" << false;
        QTest::newRow("five characters") << ".Tessarin-abcde.part" << false;
        QTest::newRow("non-ASCII letter") << ".Tessarin-abcdé.part" << false;
        QTest::newRow("suffix doubled") << ".Tessarin-abcdef.part.part" << false;
    }
    void cleanUpTakesOnlyOurExactNames() {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("someone's bytes");
        f.flush();
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-3),
                              QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(ImageSaver::writeNewFile(dir.filePath("shot.png"), "png bytes").ok);
        QCOMPARE(QFileInfo::exists(dir.filePath(name)), !removed);
        QVERIFY(QFileInfo::exists(dir.filePath("shot.png")));
    }

    // The first save of a new profile goes into the XDG download folder, made on the spot;
    // a folder the user chose and later removed is still reported.
    void firstSaveCreatesTheDefaultFolder() {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        Config config;
        QCOMPARE(config.storageLocation(), home.path() + "/Downloads/");
        const QString path = config.screenshotPath(ImageStorageFormat::png);
        QVERIFY2(!path.contains("//"), qPrintable(path));
        const SaveOutcome saved = ImageSaver::writeImage(path, ImageStorageFormat::png, sample(), 2);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(saved.path, path);
        QVERIFY(QFileInfo(path).isFile());

        config.setStorageLocation(home.filePath("Chosen"));
        const SaveOutcome gone = ImageSaver::writeImage(config.screenshotPath(ImageStorageFormat::png),
                                                        ImageStorageFormat::png, sample(), 2);
        QVERIFY(!gone.ok);
        QVERIFY2(gone.error.contains("does not exist"), qPrintable(gone.error));
        QVERIFY(!QFileInfo::exists(home.filePath("Chosen")));
    }

    void pendingWritesFinishWhenWaitedFor() {
        QTemporaryDir dir;
        QList<QFuture<SaveOutcome>> futures;
        for (int i = 0; i < 4; ++i)
            futures << ImageSaver::saveAsync(dir.path() + "/same.png", ImageStorageFormat::png,
                                             sample(1200, 900), 2);
        ImageSaver::waitForPendingWrites();
        QSet<QString> paths;
        for (auto& f : futures) {
            QVERIFY(f.isFinished());
            QVERIFY2(f.result().ok, qPrintable(f.result().error));
            paths.insert(f.result().path);
        }
        QCOMPARE(paths.size(), 4); // same second, same name: four distinct files
        QCOMPARE(visibleFiles(dir.path()).size(), 4);
    }

    // A logout's SIGTERM (or Ctrl-C, or a closed terminal) while a save is written ends the
    // process only after the complete file is in place, as Quit does.
    void savesInFlightFinishOnTerminationSignals_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void savesInFlightFinishOnTerminationSignals() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString path = dir.filePath("slow.png");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--slow-save", path});
        QVERIFY(child.waitForStarted());
        while (!child.readAllStandardOutput().contains("saving"))
            QVERIFY2(child.waitForReadyRead(childBudgetMs), "the child never started its save");
        QVERIFY(!QFileInfo::exists(path)); // still being written
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        // Ends when the child does; the limit is only for a child that never would, and is
        // far beyond what the write takes on a machine busy with the whole suite.
        QVERIFY2(child.waitForFinished(childBudgetMs), "the child never ended");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QImageReader reader(path);
        QCOMPARE(reader.size(), slowSaveSize);
        QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
        QCOMPARE(visibleFiles(dir.path()), QStringList{"slow.png"}); // no temporary left
    }

    // Quitting with saves still being written lets them finish before the event loop ends, and
    // hands their outcomes over there, once: no event loop would carry them afterwards.
    void quitWaitsForPendingWrites() {
        QTemporaryDir dir;
        QFuture<SaveOutcome> future;
        QObject receiver;
        QList<SaveOutcome> outcomes;
        const auto keep = [&outcomes](const SaveOutcome& outcome) { outcomes << outcome; };
        QTimer::singleShot(0, [&] {
            future = ImageSaver::saveAsync(dir.path() + "/late.png", ImageStorageFormat::png,
                                           sample(3000, 2000), 2, &receiver, keep);
            // A folder that is not one: the failure comes back as well.
            ImageSaver::saveAsync(dir.path() + "/late.png/in.png", ImageStorageFormat::png,
                                  sample(3000, 2000), 2, &receiver, keep);
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        QVERIFY(future.isFinished());
        QVERIFY2(future.result().ok, qPrintable(future.result().error));
        QVERIFY(QFileInfo::exists(dir.path() + "/late.png"));
        QCoreApplication::processEvents(); // what the event loop would still have carried
        QCOMPARE(outcomes.size(), 2);
        QVERIFY(outcomes[0].ok != outcomes[1].ok);
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 3 && qstrcmp(argv[1], "--slow-save") == 0) return slowSaveChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestImageFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_palette_imagefiles.moc"
