#include "palette/ImageSaver.h"

#include "platform/ImageCodecs.h"
#include "shared/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_GLOBAL_STATIC(QThreadPool, writerPool)

// An outcome on its way to whoever asked for the write.
struct Handover {
    QFuture<SaveOutcome> future;
    QPointer<QObject> receiver;
    std::function<void(const SaveOutcome&)> done;
};

// Those not handed over yet; touched on the receivers' thread (the interface thread) only.
QList<std::shared_ptr<Handover>>& pendingHandovers() {
    static QList<std::shared_ptr<Handover>> pending;
    return pending;
}

// Hands an outcome over once, whichever comes first: the event loop or the wait at quit.
void handOver(const std::shared_ptr<Handover>& handover) {
    if (!pendingHandovers().removeOne(handover)) return;
    if (handover->receiver) handover->done(handover->future.result());
}

QString reason(int error) {
    if (error == ENAMETOOLONG) return QStringLiteral("the path is too long.");
    return QString::fromLocal8Bit(std::strerror(error));
}

// What our temporary files are called; a write killed half way leaves one behind.
constexpr char temporaryPrefix[] = ".Tessarin-";
constexpr char temporarySuffix[] = ".part";
constexpr int temporaryRandomChars = 6;

// Whether name is exactly what mkostemps makes of our template: the prefix and suffix as
// spelled, and between them six letters or digits. Anything else in the folder belongs to
// someone else, however much it looks like ours.
bool isOurTemporaryName(const char* name) {
    const size_t prefixLength = sizeof(temporaryPrefix) - 1;
    const size_t suffixLength = sizeof(temporarySuffix) - 1;
    if (std::strlen(name) != prefixLength + temporaryRandomChars + suffixLength) return false;
    if (std::memcmp(name, temporaryPrefix, prefixLength) != 0) return false;
    const char* random = name + prefixLength;
    for (int i = 0; i < temporaryRandomChars; ++i) {
        const char c = random[i];
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return std::memcmp(random + temporaryRandomChars, temporarySuffix, suffixLength) == 0;
}

// Removes leftovers of writes that never finished: only regular files of our own exact name
// pattern and owner, untouched for a day (a save running now in another process is newer).
void removeStaleTemporaries(const QString& folder) {
    const QByteArray dirPath = QFile::encodeName(folder);
    const int dirFd = ::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    // The listing reads a copy of the descriptor: the same folder, and dirFd stays open for
    // the checks below.
    const int listFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0) ::close(listFd);
        ::close(dirFd);
        return;
    }
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(listing))
        if (isOurTemporaryName(entry->d_name)) candidates << QByteArray(entry->d_name);
    ::closedir(listing);

    const time_t dayAgo = ::time(nullptr) - 24 * 60 * 60;
    for (const QByteArray& entry : std::as_const(candidates)) {
        struct stat st {};
        if (::fstatat(dirFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::getuid() && st.st_mtime < dayAgo)
            ::unlinkat(dirFd, entry.constData(), 0);
    }
    ::close(dirFd);
}

// The folder a file goes into: there, or (only the default folder) made now. Empty when
// usable, else why not.
QString prepareFolder(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? QString()
                                   : QStringLiteral("the storage location is not a folder.");
    const int error = errno;
    if (error != ENOENT) return reason(error);
    if (isDefaultStorageFolder(folder) && QDir().mkpath(folder)) return {};
    return QStringLiteral("the folder does not exist.");
}

QString failure(const QString& path, const QString& why) {
    return QStringLiteral("Could not save “%1”: %2").arg(QDir::toNativeSeparators(path), why);
}

// Makes a file that did not exist, as any program of the user makes one: mode 0666 less the
// user's umask (or as the folder's default ACL says), never through a link or over a name
// already there. A descriptor, or -1 with errno set.
int createNewFile(const QByteArray& path) {
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// A new temporary file of our name pattern in `folder`; its name is left in `path`.
int createTemporaryFile(const QString& folder, QByteArray* path) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString random;
        for (int i = 0; i < temporaryRandomChars; ++i)
            random += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
        *path = QFile::encodeName(joinPath(folder, QString::fromLatin1(temporaryPrefix) + random +
                                                       QString::fromLatin1(temporarySuffix)));
        const int fd = createNewFile(*path);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray& data, int* error) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL) {
        *error = errno;
        return false;
    }
    return true;
}

// Gives the finished temporary file the name `target` only when nothing (not even a dangling
// symbolic link) has that name yet. Returns 0, EEXIST, or another errno.
int claimName(const QByteArray& temp, const QByteArray& target, const QByteArray& data) {
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;

    // File systems without no-replace renames: a hard link fails on any existing name too.
    if (::link(temp.constData(), target.constData()) == 0) {
        ::unlink(temp.constData());
        return 0;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) return error;

    // No hard links either (FAT and friends): create the name exclusively and copy.
    const int fd = createNewFile(target);
    if (fd < 0) return errno;
    int writeError = 0;
    const bool ok = writeAll(fd, data, &writeError);
    ::close(fd);
    if (!ok) {
        ::unlink(target.constData());
        return writeError;
    }
    ::unlink(temp.constData());
    return 0;
}

} // namespace

QString ImageSaver::destinationProblem(const QString& path) {
    const QString folderProblem = prepareFolder(QFileInfo(path).path());
    return folderProblem.isEmpty() ? QString() : failure(path, folderProblem);
}

SaveOutcome ImageSaver::writeNewFile(const QString& path, const QByteArray& data) {
    if (const QString problem = destinationProblem(path); !problem.isEmpty())
        return {false, {}, problem};
    const QFileInfo info(path);
    const QString folder = info.path();
    removeStaleTemporaries(folder);

    QByteArray temp;
    const int fd = createTemporaryFile(folder, &temp);
    if (fd < 0) return {false, {}, failure(path, reason(errno))};
    int error = 0;
    const bool written = writeAll(fd, data, &error);
    if (::close(fd) != 0 && written) error = errno;
    if (!written || error != 0) {
        ::unlink(temp.constData());
        return {false, {}, failure(path, reason(error))};
    }

    // Split on the last dot only: the time in the name has dots of its own.
    const QString suffix = info.suffix();
    const QString base =
        suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    const QString dot = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    for (int n = 1; n <= 9999; ++n) {
        const QString name =
            n == 1 ? base + dot : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(dot);
        const QString candidate = joinPath(folder, name);
        const int result = claimName(temp, QFile::encodeName(candidate), data);
        if (result == 0) return {true, candidate, {}};
        if (result != EEXIST) {
            ::unlink(temp.constData());
            return {false, {}, failure(path, reason(result))};
        }
    }
    ::unlink(temp.constData());
    return {false, {}, failure(path, QStringLiteral("too many files of that name."))};
}

SaveOutcome ImageSaver::writeImage(const QString& path, ImageStorageFormat format,
                                   const QImage& image, double scale) {
    // Before the encoding, which takes seconds for a large canvas: a folder that cannot take
    // the file is known at once.
    if (const QString problem = destinationProblem(path); !problem.isEmpty())
        return {false, {}, problem};
    const ImageCodecs::Encoded encoded = ImageCodecs::encode(image, format, scale);
    if (!encoded.ok()) return {false, {}, failure(path, encoded.error)};
    return writeNewFile(path, encoded.data);
}

SaveOutcome ImageSaver::writePNG(const QImage& image, double scale, const QString& path) {
    return writeImage(path, ImageStorageFormat::png, image, scale);
}

SaveOutcome ImageSaver::writeWebP(const QImage& image, const QString& path) {
    return writeImage(path, ImageStorageFormat::webp, image, 1);
}

QFuture<SaveOutcome> ImageSaver::saveAsync(const QString& path, ImageStorageFormat format,
                                           const QImage& image, double scale, QObject* receiver,
                                           std::function<void(const SaveOutcome&)> done) {
    static const bool hooked = [] {
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                             &ImageSaver::waitForPendingWrites);
        return true;
    }();
    Q_UNUSED(hooked);
    QFuture<SaveOutcome> future = QtConcurrent::run(writerPool(), [path, format, image, scale] {
        return writeImage(path, format, image, scale);
    });
    if (receiver && done) {
        auto handover = std::make_shared<Handover>(Handover{future, receiver, std::move(done)});
        pendingHandovers().append(handover);
        future.then(receiver, [handover](const SaveOutcome&) { handOver(handover); });
    }
    return future;
}

void ImageSaver::waitForPendingWrites() {
    if (!writerPool.isDestroyed()) writerPool()->waitForDone();
    // Run at quit, after the event loop that would carry the outcomes: handed over here, or a
    // failure would never be told.
    const QList<std::shared_ptr<Handover>> waiting = pendingHandovers();
    for (const std::shared_ptr<Handover>& handover : waiting) {
        if (!handover->receiver || handover->receiver->thread() == QThread::currentThread())
            handOver(handover);
    }
}
