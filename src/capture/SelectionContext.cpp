/*
 * Keeps one capture's state in setters that signal each change, and prepares that state in two
 * steps. On the calling thread, prepare looks up the screen under the mouse, the displays and the
 * host's settings. A worker then does the X reads and returns a Prepared value. A watcher, a child
 * of the context, stores that value through the setters on the context's thread and only then
 * calls done. The window road lists and filters windows, taking a backdrop when no compositing
 * manager runs; the area road captures the display.
 */
#include "capture/SelectionContext.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

namespace {

// What the worker hands back; stored through the setters on the context's thread.
struct Prepared {
    // Each field is filled only when its step succeeded, and the handler stores only the filled
    // ones.
    std::optional<CaptureDisplay> display;
    std::optional<CaptureDisplay> mainDisplay;
    std::optional<QList<CaptureWindow>> windows;
    std::shared_ptr<CaptureResult> fullScreenResult;
    std::shared_ptr<CaptureResult> backdrop;
    QString error;
};

} // namespace

SelectionContext::SelectionContext(CaptureHost* appCtx, QObject* parent)
    : QObject(parent), m_appCtx(appCtx), m_selection(new Selection(this)) {}

SelectionContext::~SelectionContext() = default;

void SelectionContext::setAppCtx(CaptureHost* value) {
    // get() is null once the host's owner is gone.
    if (m_appCtx.get() == value) return;
    m_appCtx = value;
    Q_EMIT appCtxChanged();
}

void SelectionContext::setSelection(Selection* value) {
    // A null value is ignored; the old selection is deleted later only if this context owns it,
    // and a new one without a parent is adopted.
    if (m_selection == value || !value) return;
    if (m_selection && m_selection->parent() == this) m_selection->deleteLater();
    m_selection = value;
    if (!m_selection->parent()) m_selection->setParent(this);
    Q_EMIT selectionChanged();
}

void SelectionContext::setWindows(const QList<CaptureWindow>& value) {
    // No equality test here, so every call emits.
    m_windows = value;
    Q_EMIT windowsChanged();
}

void SelectionContext::setWindowResults(
    const QMap<quint32, std::shared_ptr<WindowCaptureResult>>& value) {
    // The map's values compare as pointers, not by their pictures.
    if (m_windowResults == value) return;
    m_windowResults = value;
    Q_EMIT windowResultsChanged();
}

void SelectionContext::setFullScreenResult(std::shared_ptr<CaptureResult> value) {
    // Pointers are compared, so changing the object a pointer holds, as cropToArea does, emits
    // nothing here.
    if (m_fullScreenResult == value) return;
    m_fullScreenResult = std::move(value);
    Q_EMIT fullScreenResultChanged();
}

void SelectionContext::setResult(std::shared_ptr<CaptureResult> value) {
    if (m_result == value) return;
    m_result = std::move(value);
    Q_EMIT resultChanged();
}

void SelectionContext::setDisplay(const std::optional<CaptureDisplay>& value) {
    if (m_display == value) return;
    m_display = value;
    Q_EMIT displayChanged();
}

void SelectionContext::setScreen(QScreen* value) {
    if (m_screen == value) return;
    m_screen = value;
    Q_EMIT screenChanged();
}

void SelectionContext::setMainDisplay(const std::optional<CaptureDisplay>& value) {
    if (m_mainDisplay == value) return;
    m_mainDisplay = value;
    Q_EMIT mainDisplayChanged();
}

void SelectionContext::setBackdrop(std::shared_ptr<CaptureResult> value) {
    if (m_backdrop == value) return;
    m_backdrop = std::move(value);
    Q_EMIT backdropChanged();
}

void SelectionContext::prepareWindowSelection(std::function<void()> done) {
    prepare(Road::window, std::move(done));
}

void SelectionContext::prepareAreaSelection(std::function<void()> done) {
    prepare(Road::area, std::move(done));
}

void SelectionContext::prepare(Road road, std::function<void()> done) {
    // Wrapping done lets an empty function pass.
    auto finish = [this, done = std::move(done)] {
        if (done) done();
    };
    // The screen lookups are GUI-thread work; the X reads go to a worker.
    QScreen* screen = screenUnderMouse();
    const std::optional<quint32> number = displayID(screen);
    // With no screen or display ID, done still runs, but on the next event-loop turn, the same as
    // the worker path.
    if (!screen || !number) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    setScreen(screen);
    const QList<CaptureDisplay> displays = currentDisplays();
    // The host is asked here, on this thread, and the worker gets only copies.
    const bool showsCursor = m_appCtx && m_appCtx->capturesCursor();
    // Our own palettes, settings and guide are offered like any window; a mask never is.
    const QSet<quint32> masks = m_appCtx ? m_appCtx->maskWindowIDs() : QSet<quint32>();

    // The watcher is this context's child: the result is stored on this thread, and not at
    // all once the context is gone (a continuation whose context has died asserts).
    auto* watcher = new QFutureWatcher<Prepared>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, finish] {
        // deleteLater keeps the watcher alive until this handler returns.
        watcher->deleteLater();
        const Prepared p = watcher->result();
        // mainDisplay is stored only together with a found display.
        if (p.display) {
            setDisplay(p.display);
            setMainDisplay(p.mainDisplay);
        }
        if (p.windows) setWindows(*p.windows);
        if (p.backdrop) setBackdrop(p.backdrop);
        if (p.fullScreenResult) setFullScreenResult(p.fullScreenResult);
        if (!p.error.isEmpty()) {
            // Only the area road's failed capture fills error.
            std::fputs(p.error.toLocal8Bit().constData(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        finish();
    });
    // The lambda captures only values, never this, so the worker touches no context state.
    watcher->setFuture(QtConcurrent::run([road, displays, id = *number, showsCursor, masks] {
        Prepared p;
        // The area road needs no window list, only the displays and the first of them.
        const ShareableContent content = road == Road::window
                                             ? fetchShareableContent(displays)
                                             : ShareableContent{{}, displays, displays.value(0)};
        for (const CaptureDisplay& d : content.displays) {
            if (d.displayID == id) {
                p.display = d;
                break;
            }
        }
        // Without a matching display, the handler stores nothing but done is still called.
        if (!p.display) return p;
        p.mainDisplay = content.firstDisplay;
        if (road == Road::window) {
            QList<CaptureWindow> kept;
            for (const CaptureWindow& w : content.windows)
                if (isSelectableWindow(w) && !masks.contains(w.windowID)) kept.append(w);
            p.windows = kept;
            // A failed backdrop read is dropped, leaving the backdrop unset.
            if (!compositorRunning()) {
                try {
                    p.backdrop = captureDisplay(*p.display);
                } catch (const CaptureError&) {
                    // The mask then shows nothing behind it; a confirm reads the screen anew.
                }
            }
            return p;
        }
        try {
            // Only the area road applies the host's cursor setting.
            p.fullScreenResult = captureDisplay(
                *p.display, [showsCursor](StreamConfiguration& c) { c.showsCursor = showsCursor; });
        } catch (const CaptureError& e) {
            p.error = QString::fromUtf8(e.what());
        }
        return p;
    }));
}

const QSet<QString>& excludedWindowTitles() {
    // Built once and kept for the process.
    static const QSet<QString> titles{QStringLiteral("Desktop"), QStringLiteral("Wallpaper")};
    return titles;
}

const QSet<QString>& excludedOwnerBundleIDs() {
    static const QSet<QString> owners{QStringLiteral("com.apple.wallpaper.agent"),
                                      QStringLiteral("com.apple.dock"),
                                      QStringLiteral("com.apple.notificationcenterui")};
    return owners;
}

// A window passes only if neither its title nor its owner is in the sets and its type is normal.
bool isSelectableWindow(const CaptureWindow& window) {
    if (excludedWindowTitles().contains(window.title)) return false;
    if (excludedOwnerBundleIDs().contains(window.owner)) return false;
    return window.type == CaptureWindow::Type::normal;
}
