#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeyCombination>
#include <functional>
#include <memory>
#include <optional>

// X11 half of the global shortcuts: passive key grabs on the root window through the
// application's own xcb connection, and the native event filter that turns the grabbed key's
// release into a callback.
class X11KeyGrabber : public QAbstractNativeEventFilter {
public:
    enum class Result { Grabbed, Taken, Unmappable };

    // Null when the application does not run on the xcb platform.
    static std::unique_ptr<X11KeyGrabber> create();
    ~X11KeyGrabber() override;

    // Grabs the combination under an id of the caller's; replaces an earlier grab of that id
    // unless it sits on the same keys.
    Result grab(int id, QKeyCombination combination);
    void ungrab(int id);

    // Called (on the GUI thread, from the event loop) when a grabbed key is released.
    std::function<void(int id)> onRelease;
    // Called once the keyboard mapping changed (another layout, a new keyboard): the grabs
    // sit on key codes, so the caller grabs its combinations again.
    std::function<void()> onKeyboardChanged;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X keysym of a Qt key, 0 when there is none. `keypad` picks the keypad's own key
    // (Qt's KeypadModifier): Ctrl+7 on the keypad is another key than Ctrl+7 above the letters.
    static quint32 keysymForKey(int qtKey, bool keypad = false);
    // The core X modifier mask (Shift, Control, Mod1, Mod4) of Qt modifiers.
    static quint16 modifierMaskFor(Qt::KeyboardModifiers modifiers);

    // What one key gives on the keyboard map as the server holds it now, for a key press's X
    // key code and state (its modifiers, locks and group). Symbols are X keysyms, 0 for none.
    struct KeyOnMap {
        // In the press's group, with its locks but without Shift.
        quint32 unshifted = 0;
        // In the first group where the press gives a Latin-1 symbol.
        quint32 latin = 0;
    };
    // Nothing when the application does not run on the xcb platform or the key is unknown.
    static std::optional<KeyOnMap> keyOnMap(quint32 keycode, quint32 state);
    // Whether two keysyms are one symbol, a letter's two cases alike.
    static bool sameSymbol(quint32 a, quint32 b);

private:
    X11KeyGrabber(void* connection, void* display, quint32 root);
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        quint16 numLockMask = 0; // as when grabbed, so the same variants are released
    };
    bool grabAllVariants(const Grab& grab);
    void ungrabAllVariants(const Grab& grab);
    static QList<quint16> lockVariants(quint16 numLockMask);
    quint8 keycodeFor(quint32 keysym) const;
    quint16 findNumLockMask() const;
    void keyboardChanged();

    void* m_connection;
    void* m_display;
    quint32 m_root;
    quint16 m_numLockMask;
    int m_xkbEventBase = -1;
    bool m_keyboardChangePending = false;
    // Queued work checks this so it never runs after the grabber is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QHash<int, Grab> m_grabs;
    int m_pressedId = -1;
};
