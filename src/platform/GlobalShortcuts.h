#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class UserDefaults;
class X11KeyGrabber;

// Named global keyboard shortcuts. Each name's key combination lives in the user defaults
// under the name itself (as portable text such as "Ctrl+Shift+A"); no name has a default.
// Handlers fire once when the combination's key is released, from the event loop. Assigning
// a new combination takes effect at once.
//
// Only an acceptable combination (isAcceptable) is ever grabbed, whatever the defaults hold:
// a grab takes the keys from every other program. Two names never share one grab: when a
// stored combination repeats an earlier name's, the later name stays ungrabbed (Duplicate)
// until the earlier one lets it go. A combination another program holds (the X server refuses
// the grab) is Taken: said once on stderr, naming the shortcut and the keys, and tried again
// every few seconds, so it becomes Active once that program lets go. Once the app goes away for
// the user (Quit::goAway), or the event loop ends, every grab is let go and no handler fires
// again.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    enum class State {
        Unassigned,  // no combination stored
        Active,      // grabbed: it will fire
        Taken,       // another program holds the combination
        Unavailable, // no X11 display, or a key the keyboard cannot produce
        Refused,     // not acceptable as a global shortcut (a bare key): never grabbed
        Duplicate,   // another of our names already holds the combination
    };
    Q_ENUM(State)

    static GlobalShortcuts* shared();
    explicit GlobalShortcuts(UserDefaults* defaults, QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    // The stored combination of a name, empty when none.
    QKeySequence shortcut(const QString& name) const;
    // Stores (or, with an empty sequence, clears) a name's combination. Only the first
    // combination of a sequence is kept, in its canonical form.
    void setShortcut(const QString& name, const QKeySequence& sequence);

    // Adds a key-up handler for a name; handlers are never replaced.
    void onKeyUp(const QString& name, std::function<void()> handler);

    State status(const QString& name) const;

    // Whether a combination may become a global shortcut: a key with at least one of Ctrl,
    // Alt or Super, or F1-F24 or Print, with or without modifiers. Shift alone is not
    // enough, since Shift+A is how a capital letter is typed.
    static bool isAcceptable(QKeyCombination combination);
    // Modifiers and lock keys, which only ever make part of a combination.
    static bool isModifierKey(int key);
    // One name per key: a keypad key as NumLock on names it ("Num+7", never "Num+Home"),
    // since NumLock changes what the key types, not which key it is.
    static QKeyCombination canonical(QKeyCombination combination);
    // Whether the combination's key is one a grab can name: a combination without one would
    // show as set and never fire.
    static bool hasGrabbableKey(QKeyCombination combination);
    // The combination as the user reads it: X11's names for the modifiers ("Super", never
    // "Meta") and keypad keys marked as such, e.g. "Ctrl+Super+Keypad 7".
    static QString displayText(QKeyCombination combination);
    // The first other known name whose stored combination is this one, empty when none.
    QString nameUsing(QKeyCombination combination, const QString& except = {}) const;

    // While a recorder listens, every grab is let go so the keys reach it (also the
    // combination a shortcut already has); counted, so nested recorders are fine.
    void suspend();
    void resume();
    bool isSuspended() const { return m_suspended > 0; }

Q_SIGNALS:
    void shortcutChanged(const QString& name);
    void statusChanged(const QString& name);

private:
    void track(const QString& name);
    void rebind(const QString& name);
    void rebindAll();
    void setStatus(const QString& name, State status);
    void retryTaken();
    void fire(int id);
    // Lets every grab go for good and forgets the handlers: the app is ending.
    void letGo();

    static constexpr int retryTakenMs = 3000;

    UserDefaults* m_defaults;
    std::unique_ptr<X11KeyGrabber> m_grabber;
    QStringList m_names; // index = grab id
    QHash<QString, QList<std::function<void()>>> m_handlers;
    QHash<QString, State> m_status;
    QTimer m_retryTaken;
    int m_suspended = 0;
};
