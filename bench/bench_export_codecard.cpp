// Saving and copying a long code card from its palette, as the user does, while the user goes
// on using the palette: a timer ticks every 5 ms and synthetic wheel events (a pan, then a
// Ctrl+wheel zoom in and out) and pointer moves reach the canvas view every 40 ms. Reported
// per save and copy: the time until the file is written or the clipboard filled, the processor
// time the whole process used for it (every thread), the longest time the interface thread
// went without running its event loop (a zoom or any other input waits at least that long),
// and the peak resident size during it. Beside them, the same canvas rendered at once and
// encoded as a PNG on one thread, the least work a save can be. Run offscreen:
//   build/bench/bench_export_codecard [lines ...]          (default 300 2000 8000)
//   build/bench/bench_export_codecard --shapes [lines ...] (default 300 900 2000)
//   build/bench/bench_export_codecard --shots [WxH ...]    (default 3840x2160 8000x8000 3000x30000)
//   build/bench/bench_export_codecard --wide [LINESxCHARS ...]  (default 40x1000)
// With --shapes, each card is saved bare and then with one long shape of each kind over it (a
// line, a curve, an arrow, a rectangle, an ellipse, a text label and a blur area, each over
// most of the card's height), and so is a full display's shot: an annotation should add
// little to a save, however tall the picture.
// With --shots, pictures of those sizes pasted from the clipboard (a pixel a point) in the default
// look, padding and shadow, are saved: a save should cost in proportion to its pixels, a picture
// of four times the pixels about four times the time. With --wide, cards of few but long lines
// are saved and copied: their cost too should grow with their pixels, not with the square of
// their width. TESSARIN_BENCH_LIMIT_S (default 600) bounds the wait for one save, and
// TESSARIN_BENCH_FORMAT=webp saves as WebP.
// bench/export-under-load.sh runs it idle and pinned to two cores beside busy loops.
#include "ProcessStatus.h"
#include "app/AppContext.h"
#include "code/CodeSource.h"
#include "document/CanvasManager.h"
#include "document/DrawableArrow.h"
#include "document/DrawableBlur.h"
#include "document/DrawableCircle.h"
#include "document/DrawableLine.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ImagePaletteContext.h"
#include "document/Source.h"
#include "palette/CanvasRenderer.h"
#include "palette/ImageCanvas.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "platform/ImageCodecs.h"
#include "platform/ProcessMemory.h"
#include "shared/Alert.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

namespace {

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The user at the palette meanwhile: a pan, a zoom in, a zoom out, the pointer moving.
void useThePalette(QWidget* view, int tick) {
    if (!view) return;
    const QPointF at(view->width() / 2.0 + (tick % 7) * 10, view->height() / 2.0);
    const QPointF global = view->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    const int kind = tick % 3;
    const Qt::KeyboardModifiers modifiers = kind == 0 ? Qt::NoModifier : Qt::ControlModifier;
    const QPoint delta(0, kind == 2 ? -120 : 120);
    QWheelEvent wheel(at, global, QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(view, &wheel);
}

// Starts the peak resident size (VmHWM) afresh from the current size.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

CanvasPanel* openPalette() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<CanvasPanel*>(w); panel && !panel->isClosed())
            return panel;
    return nullptr;
}

void waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

const QStringList shapeKinds = {QStringLiteral("bare"),      QStringLiteral("line"),
                                QStringLiteral("curve"),     QStringLiteral("arrow"),
                                QStringLiteral("rectangle"), QStringLiteral("ellipse"),
                                QStringLiteral("text"),      QStringLiteral("blur area")};

// One shape of `kind` over the middle of the canvas, from a tenth of its height to nine
// tenths: the long shapes a tall picture gets (an arrow down a listing, a box round a
// function, a blur area over a block of secrets).
void addLongShape(ImagePaletteContext* ctx, const QString& kind) {
    const CanvasManager* canvas = ctx->canvasManager();
    const double w = canvas->canvasWidth(), h = canvas->canvasHeight();
    const QRectF tall(w * 0.3, h * 0.1, w * 0.4, h * 0.8);
    UndoManager* undo = ctx->undoManager();
    const auto colour = [](DrawableColorType type) { return new DrawableColor(Qt::red, type); };
    ShapePtr shape;
    if (kind == QLatin1String("line") || kind == QLatin1String("curve")) {
        auto line = std::make_shared<DrawableLine>(colour(DrawableColorType::stroke), undo,
                                                   Direction::left, Direction::top, tall);
        if (kind == QLatin1String("curve"))
            line->setDragPoint(true, QPointF(tall.width() * 0.9, tall.height() * 0.3));
        shape = line;
    } else if (kind == QLatin1String("arrow")) {
        shape = std::make_shared<DrawableArrow>(colour(DrawableColorType::stroke), undo,
                                                Direction::right, Direction::top, tall);
    } else if (kind == QLatin1String("rectangle")) {
        shape = std::make_shared<DrawableRect>(undo, tall, colour(DrawableColorType::stroke));
    } else if (kind == QLatin1String("ellipse")) {
        shape = std::make_shared<DrawableCircle>(undo, tall, colour(DrawableColorType::stroke));
    } else if (kind == QLatin1String("text")) {
        QString note;
        for (int i = 0; i < 400; ++i)
            note += QStringLiteral("A note on line %1 of the listing\n").arg(i);
        shape = std::make_shared<DrawableText>(undo, QRectF(w * 0.3, h * 0.1, 260, h * 0.8),
                                               colour(DrawableColorType::fill), note);
    } else if (kind == QLatin1String("blur area")) {
        shape = std::make_shared<DrawableBlur>(undo, QRectF(w * 0.35, h * 0.1, w * 0.2, h * 0.8),
                                               nullptr);
    }
    if (shape) ctx->addShape(shape);
}

// Opens the palette to save or copy: a card of `lines` lines when `shot` is null.
CanvasPanel* open(AppContext& app, const QString& code, const QImage& shot, double shotScale) {
    if (shot.isNull()) {
        app.openCodePalette(code);
    } else {
        auto* source = new ImageSource(shot);
        source->setScaleFactor(shotScale);
        app.openClipboardPalette(source);
    }
    return openPalette();
}

void run(AppContext& app, const QString& code, const QImage& shot, int lines, bool copy,
         const QString& kind = {}, double shotScale = 2) {
    QPointer<CanvasPanel> window = open(app, code, shot, shotScale);
    if (!window) {
        std::puts("no palette opened");
        return;
    }
    ImagePaletteContext* ctx = window->findChild<ImagePalette*>()->ctx();
    if (auto* source = qobject_cast<CodeSource*>(ctx->source()))
        waitFor([&] { return source->attributedText().runs.size() > lines; }, 120000);
    if (!kind.isEmpty()) addLongShape(ctx, kind);
    auto* canvas = window->findChild<ImageCanvas*>();
    bool finished = false;
    for (auto signal : {&ImageCanvas::saved, &ImageCanvas::saveFailed})
        QObject::connect(canvas, signal, canvas, [&] { finished = true; });
    QObject::connect(canvas, &ImageCanvas::copied, canvas, [&] { finished = true; });
    QObject::connect(canvas, &ImageCanvas::copyFailed, canvas, [&] { finished = true; });
    waitFor([] { return false; }, 300); // the palette settles
    ProcessMemory::releaseIdleMemory();

    // A tick every 5 ms; the longest gap between two is the longest stall.
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    // The least a save can cost: the canvas drawn at once and encoded, on this thread.
    double alone = 0, aloneCpu = 0, drawn = 0;
    {
        const double cpu = processCpuSeconds();
        QElapsedTimer once;
        once.start();
        const CanvasRenderer::Rendering rendering = CanvasRenderer::renderExport(ctx);
        drawn = double(once.elapsed());
        const auto encoded = ImageCodecs::encodePNG(rendering.image, rendering.scale);
        alone = double(once.elapsed());
        aloneCpu = processCpuSeconds() - cpu;
        if (!rendering.image.isNull() && !encoded.ok()) std::puts("could not encode");
    }
    ProcessMemory::releaseIdleMemory();
    // Releasing idle memory drops what the open palette keeps to paint itself (a blur area's
    // redaction of the shot), which the app does only once no palette is open: the palette
    // paints again, so the save finds it as the user leaves it, and the first wheel event does
    // not make it afresh on the interface thread.
    window->repaint();

    QTimer user;
    user.setInterval(40);
    int ticks = 0;
    QPointer<QWidget> view = window->findChild<ImageView*>();
    QObject::connect(&user, &QTimer::timeout, [&] { useThePalette(view, ticks++); });
    const double before = statusMegabytes("VmRSS");
    resetPeak();
    const double cpuBefore = processCpuSeconds();
    clock.start();
    ticker.start();
    if (qEnvironmentVariableIsEmpty("TESSARIN_BENCH_UNTOUCHED")) user.start();
    QTimer::singleShot(0, ctx, [ctx, copy] { copy ? ctx->copyCanvas() : ctx->downloadCanvas(); });
    const int limit = qEnvironmentVariableIntValue("TESSARIN_BENCH_LIMIT_S");
    waitFor([&] { return finished; }, 1000 * (limit > 0 ? limit : 600));
    const qint64 total = clock.elapsed();
    const double cpu = processCpuSeconds() - cpuBefore;
    longest = std::max(longest, total - lastTick);
    ticker.stop();
    user.stop();
    const QString what =
        (!finished ? QStringLiteral("UNFINISHED ") : QString()) +
        (shot.isNull() ? QStringLiteral("%1 lines").arg(lines, 5)
                       : QStringLiteral("shot %1x%2").arg(shot.width()).arg(shot.height())) +
        (kind.isEmpty() ? QString() : QStringLiteral(", %1").arg(kind, -9));
    std::printf(
        "%s, %s: %7lld ms, CPU %7.2f s, longest stall %5lld ms, RSS before "
        "%6.1f MB, peak %6.1f MB; drawn at once %6.0f ms and encoded: %7.0f ms, CPU %6.2f s\n",
        qPrintable(what), copy ? "copy" : "save", static_cast<long long>(total), cpu,
        static_cast<long long>(longest), before, statusMegabytes("VmHWM"), drawn, alone, aloneCpu);
    std::fflush(stdout);
    waitFor([&] { return !window; }, 10000);
    ProcessMemory::releaseIdleMemory();
}

// A display's picture of `size` pixels, in bands of colour and detail as a desktop has.
QImage desktopPicture(QSize size) {
    QImage display(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&display);
    for (int y = 0; y < display.height(); y += 40)
        painter.fillRect(0, y, display.width(), 40, QColor::fromHsv((y / 40 * 37) % 360, 60, 230));
    for (int x = 0; x < display.width(); x += 97)
        painter.drawLine(x, 0, x + 500, display.height());
    return display;
}

// "AxB" as two numbers; nothing when it is not that.
std::optional<QSize> pair(const QByteArray& text) {
    const QList<QByteArray> parts = text.split('x');
    if (parts.size() != 2) return std::nullopt;
    const int a = parts[0].toInt(), b = parts[1].toInt();
    if (a <= 0 || b <= 0) return std::nullopt;
    return QSize(a, b);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProcessMemory::adoptLongRunningPolicy(); // as the app does
    QApplication qapp(argc, argv);
    // A refusal (a card too tall to render) is printed, not shown: nobody is there to answer.
    setAlertHandler([](const QString& message, const QString& informative) {
        std::printf("alert: %s | %s\n", qPrintable(message), qPrintable(informative));
    });
    QList<int> counts;
    QList<QSize> sizes; // pictures with --shots, lines x characters with --wide
    bool shapes = false, shots = false, wide = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--shapes")
            shapes = true;
        else if (arg == "--shots")
            shots = true;
        else if (arg == "--wide")
            wide = true;
        else if (const std::optional<QSize> size = pair(arg))
            sizes << *size;
        else
            counts << std::max(1, atoi(argv[i]));
    }
    if (counts.isEmpty())
        counts = shapes ? QList<int>{300, 900, 2000} : QList<int>{300, 2000, 8000};
    // TESSARIN_BENCH_KINDS="bare,blur area" runs those kinds alone.
    const QStringList only = qEnvironmentVariable("TESSARIN_BENCH_KINDS")
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts);
    QTemporaryDir folder;
    AppContext app(nullptr, nullptr);
    auto* config = new Config(&app);
    config->setStorageLocation(folder.path());
    app.setConfig(config);
    auto* imageConfig = new ImageConfig(&app);
    // TESSARIN_BENCH_FORMAT=webp saves as WebP (a copy is PNG whatever it says).
    if (qEnvironmentVariable("TESSARIN_BENCH_FORMAT") == QLatin1String("webp"))
        imageConfig->setFormatOnStorage(ImageStorageFormat::webp);
    app.setImageConfig(imageConfig);
    if (shots) {
        if (sizes.isEmpty()) sizes = {QSize(3840, 2160), QSize(8000, 8000), QSize(3000, 30000)};
        for (const QSize size : std::as_const(sizes))
            run(app, QString(), desktopPicture(size), 0, false, {}, 1);
        return 0;
    }
    if (wide) {
        if (sizes.isEmpty()) sizes = {QSize(40, 1000)};
        for (const QSize size : std::as_const(sizes)) {
            QString line;
            for (int i = 0; line.size() < size.height(); ++i)
                line += QStringLiteral("value%1 = compute(%1); ").arg(i);
            line.truncate(size.height());
            QString code;
            for (int i = 0; i < size.width(); ++i)
                code += line + u'\n';
            for (bool copy : {false, true})
                run(app, code, QImage(), size.width(), copy);
        }
        return 0;
    }
    for (const int lines : std::as_const(counts)) {
        QString code;
        for (int i = 0; i < lines; ++i)
            code += QStringLiteral("const value%1 = compute(%1, \"%1\");\n").arg(i);
        if (shapes) {
            for (const QString& kind : shapeKinds)
                if (only.isEmpty() || only.contains(kind))
                    run(app, code, QImage(), lines, false, kind);
        } else {
            for (bool copy : {false, true})
                run(app, code, QImage(), lines, copy);
        }
    }
    if (shapes) {
        // A 4K display at two pixels a point.
        const QImage display = desktopPicture(QSize(3840, 2160));
        for (const QString& kind : shapeKinds)
            if (only.isEmpty() || only.contains(kind)) run(app, QString(), display, 0, false, kind);
    }
    return 0;
}
