// Opening a palette window for a capture result.
#include "app/AppContext.h"

#include "capture/SelectionContext.h"
#include "document/DominantColor.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/PaletteWindow.h"

#include <QDateTime>
#include <QUuid>

void AppContext::openPalette(SelectionContext* selection) {
    if (!selection) return;
    const std::shared_ptr<CaptureResult> result = selection->result();
    // No palette opens for a null selection, a missing result or an empty image.
    if (!result || !result->image || result->image->isNull()) return;

    auto* source = new ImageSource(*result->image);
    source->setScaleFactor(double(result->scaleFactor));
    source->setThemeColor(dominantColor(*result->image));

    // The ID is "canvas " followed by an upper-case UUID without braces, as in the code palettes.
    const QString windowID =
        QStringLiteral("canvas ") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    auto* ctx = new ImagePaletteContext(windowID, source, QDateTime::currentDateTime());

    const std::optional<CaptureDisplay> display = selection->display();
    // The palette context is built before the display is checked, so it must be deleted here when
    // the display is missing.
    if (!display) {
        delete ctx;
        return;
    }
    // The window is sized to fit 70% of the capture display's width and height.
    fitPaletteSize(ctx, display->width() * 0.7, display->height() * 0.7);
    presentPalette(this, ctx);
}
