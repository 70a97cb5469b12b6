#pragma once

#include "capture/Capture.h"
#include "capture/CaptureHost.h"
#include "capture/Selection.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

// One capture in progress, shared by the command that starts it, its mask and the palette
// opener. Fields fill in order during a preparation: screen, then display and mainDisplay,
// then windows (window road) or fullScreenResult (area and full-screen roads).
class SelectionContext : public QObject {
    Q_OBJECT
public:
    explicit SelectionContext(CaptureHost* appCtx, QObject* parent = nullptr);
    ~SelectionContext() override;

    // The application that runs this capture.
    CaptureHost* appCtx() const { return m_appCtx.get(); }
    void setAppCtx(CaptureHost* value);
    Selection* selection() const { return m_selection; }
    void setSelection(Selection* value);
    QList<CaptureWindow> windows() const { return m_windows; }
    void setWindows(const QList<CaptureWindow>& value);
    QMap<quint32, std::shared_ptr<WindowCaptureResult>> windowResults() const {
        return m_windowResults;
    }
    void setWindowResults(const QMap<quint32, std::shared_ptr<WindowCaptureResult>>& value);
    std::shared_ptr<CaptureResult> fullScreenResult() const { return m_fullScreenResult; }
    void setFullScreenResult(std::shared_ptr<CaptureResult> value);
    std::shared_ptr<CaptureResult> result() const { return m_result; }
    void setResult(std::shared_ptr<CaptureResult> value);
    std::optional<CaptureDisplay> display() const { return m_display; }
    void setDisplay(const std::optional<CaptureDisplay>& value);
    QScreen* screen() const { return m_screen; }
    void setScreen(QScreen* value);
    std::optional<CaptureDisplay> mainDisplay() const { return m_mainDisplay; }
    void setMainDisplay(const std::optional<CaptureDisplay>& value);
    // The window road's picture of the display taken before the mask covered it. Only set
    // when no compositing manager runs: the mask cannot be see-through then, so it shows
    // this picture, and the chosen window is cut from it.
    std::shared_ptr<CaptureResult> backdrop() const { return m_backdrop; }
    void setBackdrop(std::shared_ptr<CaptureResult> value);

    // Both run their X work on a worker thread and call `done` on this object's thread once
    // every field is stored. A failure stops the preparation silently (a failed display
    // capture prints its reason); `done` is called all the same.
    void prepareWindowSelection(std::function<void()> done);
    void prepareAreaSelection(std::function<void()> done);

Q_SIGNALS:
    void appCtxChanged();
    void selectionChanged();
    void windowsChanged();
    void windowResultsChanged();
    void fullScreenResultChanged();
    void resultChanged();
    void displayChanged();
    void screenChanged();
    void mainDisplayChanged();
    void backdropChanged();

private:
    enum class Road { window, area };
    void prepare(Road road, std::function<void()> done);

    CaptureHostPointer m_appCtx;
    Selection* m_selection = nullptr;
    QList<CaptureWindow> m_windows;
    QMap<quint32, std::shared_ptr<WindowCaptureResult>> m_windowResults;
    std::shared_ptr<CaptureResult> m_fullScreenResult;
    std::shared_ptr<CaptureResult> m_result;
    std::optional<CaptureDisplay> m_display;
    QPointer<QScreen> m_screen;
    std::optional<CaptureDisplay> m_mainDisplay;
    std::shared_ptr<CaptureResult> m_backdrop;
};

// Windows never offered for selection, by exact title and by exact owner (window class).
const QSet<QString>& excludedWindowTitles();
const QSet<QString>& excludedOwnerBundleIDs();

// Whether the window road offers `window`: not excluded by title, owner or its EWMH type
// (desktop, dock, notification).
bool isSelectableWindow(const CaptureWindow& window);
