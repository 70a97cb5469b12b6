#pragma once

#include <QObject>

class ImagePaletteContext;

// The process-wide save and copy broadcast. Every canvas view connects to it directly, so a
// post returns only after every receiver ran; the receiver whose palette context is the
// sender (the one whose isSaving is true) renders and writes the file or fills the clipboard.
class CanvasNotifications : public QObject {
    Q_OBJECT
public:
    static CanvasNotifications* instance();

    void postDownloadCanvas(ImagePaletteContext* sender) { Q_EMIT downloadCanvas(sender); }
    void postCopyCanvas(ImagePaletteContext* sender) { Q_EMIT copyCanvas(sender); }

Q_SIGNALS:
    // "DownloadCanvas": render the canvas of the sending palette and save it to a file.
    void downloadCanvas(ImagePaletteContext* sender);
    // "CopyCanvas": render it and put the image on the clipboard.
    void copyCanvas(ImagePaletteContext* sender);

private:
    CanvasNotifications() = default;
};
