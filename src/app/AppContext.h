#pragma once

#include "app/Config.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class AutoUpdateManager;


class ImagePaletteContext;
class ImageSource;
class ModelContainer;
class SelectionContext;

// The application-wide context, one per process: the capture-in-progress flag, the loaded
// settings rows, the update check and the object store, plus the user commands that the
// shortcuts and the tray menu call.
class AppContext : public QObject {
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
    void setIsSelecting(bool value);
    Config* config() const { return m_config; }
    void setConfig(Config* value);
    ImageConfig* imageConfig() const { return m_imageConfig; }
    void setImageConfig(ImageConfig* value);
    AutoUpdateManager* autoUpdateManager() const { return m_autoUpdateManager; }
    ModelContainer* sharedModelContainer() const { return m_container.get(); }

    // User commands (shortcuts and tray menu).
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
    bool m_isSelecting = false;
    QPointer<Config> m_config;
    QPointer<ImageConfig> m_imageConfig;
    AutoUpdateManager* m_autoUpdateManager = nullptr;
    std::unique_ptr<ModelContainer> m_container;
};

// The store every process uses; on failure prints "Could not create ModelContainer: <reason>"
// and stops the process.
std::unique_ptr<ModelContainer> makeSharedModelContainer();

// The text selected in whatever window has it: the X11 PRIMARY selection. None when the
// platform has no selection or nothing is selected.
std::optional<QString> selectedTextOfFocusedElement();
