#pragma once

#include "shared/ImageStorageFormat.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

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

    // Encodes and writes on the saver's worker pool. The future's value comes back to the
    // caller's thread through a watcher or QFuture::then with a context object.
    static QFuture<SaveOutcome> saveAsync(const QString& path, ImageStorageFormat format,
                                          const QImage& image, double scale);

    // Blocks until every write started so far has finished. Run at quit, so a save the user
    // asked for is never cut off by the process ending.
    static void waitForPendingWrites();
};
