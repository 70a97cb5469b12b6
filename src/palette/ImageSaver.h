#pragma once

#include "shared/ImageStorageFormat.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>
#include <functional>

class QObject;

// What became of one write: the path really written (it may carry " (2)" and so on), or the
// reason it failed, in words fit for an alert.
struct SaveOutcome {
    bool ok = false;
    QString path;
    QString error;
};

// Writes rendered canvases as image files. Nothing here ever replaces or follows an existing
// file: the bytes go to a temporary file in the target folder first, and that file is then
// given the first free name, so a crash or a full disk never leaves half a file under the
// final name. A file gets the mode any new file of the user gets (0666 less the umask).
class ImageSaver {
public:
    // Writes data under path, or under "name (2).ext", "name (3).ext", ... when taken.
    static SaveOutcome writeNewFile(const QString& path, const QByteArray& data);

    // Encodes and writes synchronously, on the calling thread. `scale` is the pixels per point
    // the image was drawn at; PNG and JPEG files state it as their resolution (72 DPI a pixel
    // per point).
    static SaveOutcome writeImage(const QString& path, ImageStorageFormat format,
                                  const QImage& image, double scale);
    static SaveOutcome writePNG(const QImage& image, double scale, const QString& path);
    static SaveOutcome writeWebP(const QImage& image, const QString& path);

    // Encodes and writes on the saver's worker pool. With a receiver, `done` gets the outcome
    // once on the receiver's thread (call this there), from its event loop or else in
    // waitForPendingWrites, unless the receiver is gone by then.
    static QFuture<SaveOutcome> saveAsync(const QString& path, ImageStorageFormat format,
                                          const QImage& image, double scale,
                                          QObject* receiver = nullptr,
                                          std::function<void(const SaveOutcome&)> done = {});

    // Why a file could not be written under path ("Could not save “…”: …"), known before any
    // work: its folder is not one, or is missing (the default folder is made now). Empty when
    // none is known; the write may still fail.
    static QString destinationProblem(const QString& path);

    // Blocks until every write started so far has finished, then hands over the outcomes of
    // this thread's receivers still waiting for theirs. Run at quit, so a save the user asked for
    // is never cut off by the process ending, and its failure is still told, after the event
    // loop that would have carried it.
    static void waitForPendingWrites();
};
