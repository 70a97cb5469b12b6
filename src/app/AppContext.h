#pragma once

#include "capture/CaptureHost.h"
#include "document/PaletteHost.h"
#include "shared/Config.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AutoUpdateManager;


class ImagePaletteContext;
class ImageSource;
class ModelContainer;
class SelectionContext;
class QMimeData;

// The application-wide context, one per process: the capture-in-progress flag, the loaded
// settings rows, the update check and the object store, plus the user commands that the
// shortcuts and the tray menu call.
class AppContext : public PaletteHost, public CaptureHost {
    Q_OBJECT
    Q_PROPERTY(bool isSelecting READ isSelecting WRITE setIsSelecting NOTIFY isSelectingChanged)
    Q_PROPERTY(Config* config READ config WRITE setConfig NOTIFY configChanged)
    Q_PROPERTY(ImageConfig* imageConfig READ imageConfig WRITE setImageConfig NOTIFY imageConfigChanged)
public:
    // Opens the store at its default place; stops the process when it cannot.
    explicit AppContext(QObject* parent = nullptr);
    // For tests: an already opened store and an update endpoint of the caller's choice.
    AppContext(std::unique_ptr<ModelContainer> container, AutoUpdateManager* updateManager,
               QObject* parent = nullptr);
    ~AppContext() override;

    bool isSelecting() const { return m_isSelecting; }
    void setIsSelecting(bool value) override;
    Config* config() const override { return m_config; }
    void setConfig(Config* value);
    ImageConfig* imageConfig() const override { return m_imageConfig; }
    void setImageConfig(ImageConfig* value);
    AutoUpdateManager* autoUpdateManager() const { return m_autoUpdateManager; }
    ModelContainer* sharedModelContainer() const { return m_container.get(); }

    // User commands (shortcuts and tray menu). Code capture and opening from the clipboard
    // return at once: the palette or the alert follows once the clipboard has answered.
    void captureArea();
    void captureWindow();
    void captureFullScreen();
    void captureCode();
    void openImageFromClipboard();

    // Masks and palette openers.
    void showAreaMask(SelectionContext* selection);
    void showWindowMask(SelectionContext* selection);
    void openPalette(SelectionContext* selection);
    void openCodePalette(const QString& code);
    bool openClipboardPalette(ImageSource* source);

Q_SIGNALS:
    void isSelectingChanged();
    void configChanged();
    void imageConfigChanged();

private:
    void openClipboardContent(const QMimeData& data);

    // What a capture asks of the application (AppContextCapture.cpp).
    QObject* captureOwner() override { return this; }
    bool capturesCursor() const override;
    QSet<quint32> maskWindowIDs() const override;
    void closeMask() override;
    void deliverCapture(SelectionContext* context) override;

    bool m_isSelecting = false;
    QPointer<Config> m_config;
    QPointer<ImageConfig> m_imageConfig;
    AutoUpdateManager* m_autoUpdateManager = nullptr;
    std::unique_ptr<ModelContainer> m_container;
};

// The store every process uses; on failure prints "Could not create ModelContainer: <reason>",
// shows the reason in an alert where there is a screen, and stops the process (refuseStart).
std::unique_ptr<ModelContainer> makeSharedModelContainer();

// The text selected in whatever window has it: the X11 PRIMARY selection, handed to done on
// context's thread once read (never inside this call). None when the platform has no
// selection, nothing is selected, or the window holding it does not answer in time.
void selectedTextOfFocusedElement(QObject* context,
                                  std::function<void(const std::optional<QString>&)> done);

// The file a clipboard names, as the bytes the file system holds it under: the first
// address of a text/uri-list, or else a text that is one absolute path or one file address
// (what a terminal's copy gives). Percent-escapes are decoded to bytes, so a name that is
// not UTF-8 opens. nullopt when nothing is named; an empty name when the address is not a
// file on this machine.
std::optional<QByteArray> fileNamedOnClipboard(const QMimeData& data);
