/*
 * Keeps named global shortcuts: each name's combination is read from the user defaults and grabbed
 * through an X11KeyGrabber, with the name's index in m_names as its grab id. track adds a name and
 * binds it. rebind works out its State, and setStatus records that state, prints a Taken notice
 * and runs the retry timer. A key release comes back as an id, and fire turns it into the name's
 * handlers. suspend and resume are counted, and every rebind waits until the count is back to
 * zero.
 */
#include "platform/GlobalShortcuts.h"

#include "platform/GlobalShortcutsX11.h"
#include "platform/Quit.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cstdio>

// Made lazily and parented to the application; the QPointer lets a deleted instance be created
// again on the next call.
GlobalShortcuts* GlobalShortcuts::shared() {
    static QPointer<GlobalShortcuts> instance;
    if (!instance)
        instance = new GlobalShortcuts(UserDefaults::standard(), QCoreApplication::instance());
    return instance;
}

// m_grabber may be null, for instance without an X11 display. Every grab step then leaves the
// names Unassigned, Refused, Duplicate or Unavailable.
GlobalShortcuts::GlobalShortcuts(UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_grabber(X11KeyGrabber::create()) {
    m_retryTaken.setInterval(retryTakenMs);
    connect(&m_retryTaken, &QTimer::timeout, this, &GlobalShortcuts::retryTaken);
    if (m_grabber) {
        // Both arrive queued: the facility may be gone by then.
        QPointer<GlobalShortcuts> self(this);
        m_grabber->onRelease = [self](int id) {
            if (self) self->fire(id);
        };
        m_grabber->onKeyboardChanged = [self] {
            if (self) self->rebindAll();
        };
    }
    // The grabs live on the application's X connection, which is gone before the
    // application's children are deleted: let them go while it still exists.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &GlobalShortcuts::letGo);
    // An app that is quitting answers no shortcut, and a new copy may take the keys at once.
    connect(Quit::instance(), &Quit::goingAway, this, &GlobalShortcuts::letGo);
    // Changes to keys that are not tracked names are ignored here.
    connect(m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (!m_names.contains(key)) return;
        // Every name: one that waited behind this one's old combination may grab it now.
        rebindAll();
        Q_EMIT shortcutChanged(key);
    });
}

GlobalShortcuts::~GlobalShortcuts() = default;

QKeySequence GlobalShortcuts::shortcut(const QString& name) const {
    const QKeySequence stored =
        QKeySequence::fromString(m_defaults->value(name).toString(), QKeySequence::PortableText);
    // Canonical on reading as well, so stored text naming a keypad key with NumLock off still
    // compares equal to its NumLock-on form.
    return stored.isEmpty() ? QKeySequence() : QKeySequence(canonical(stored[0]));
}

void GlobalShortcuts::setShortcut(const QString& name, const QKeySequence& sequence) {
    // Tracking first means the defaults' change signal below finds the name and rebinds every name
    // with the new value.
    track(name);
    if (sequence.isEmpty())
        m_defaults->remove(name);
    else
        m_defaults->setValue(
            name, QKeySequence(canonical(sequence[0])).toString(QKeySequence::PortableText));
}

void GlobalShortcuts::onKeyUp(const QString& name, std::function<void()> handler) {
    track(name);
    m_handlers[name].append(std::move(handler));
}

GlobalShortcuts::State GlobalShortcuts::status(const QString& name) const {
    // A name never tracked is never grabbed: stored but untracked reads as Unavailable.
    if (!m_names.contains(name))
        return shortcut(name).isEmpty() ? State::Unassigned : State::Unavailable;
    return m_status.value(name, State::Unassigned);
}

bool GlobalShortcuts::isModifierKey(int key) {
    switch (key) {
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        // Zero, meaning no key at all, counts as a modifier too.
        return key == 0;
    }
}

bool GlobalShortcuts::isAcceptable(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    if (isModifierKey(key)) return false;
    // Examples: F5 or Print alone is accepted, Ctrl+A is accepted, and Shift+A falls through to
    // the modifier test and is refused.
    if ((key >= Qt::Key_F1 && key <= Qt::Key_F24) || key == Qt::Key_Print) return true;
    return bool(combination.keyboardModifiers() &
                (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QKeyCombination GlobalShortcuts::canonical(QKeyCombination combination) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // Example: keypad Home with Ctrl becomes Ctrl with the keypad flag and Key_7. Keys outside the
    // table, or without the keypad flag, are returned unchanged.
    if (!modifiers.testFlag(Qt::KeypadModifier)) return combination;
    static const QHash<int, Qt::Key> numLockOn = {
        {Qt::Key_Insert, Qt::Key_0},   {Qt::Key_End, Qt::Key_1},         {Qt::Key_Down, Qt::Key_2},
        {Qt::Key_PageDown, Qt::Key_3}, {Qt::Key_Left, Qt::Key_4},        {Qt::Key_Clear, Qt::Key_5},
        {Qt::Key_Right, Qt::Key_6},    {Qt::Key_Home, Qt::Key_7},        {Qt::Key_Up, Qt::Key_8},
        {Qt::Key_PageUp, Qt::Key_9},   {Qt::Key_Delete, Qt::Key_Period},
    };
    const auto it = numLockOn.constFind(int(combination.key()));
    return it == numLockOn.constEnd() ? combination : QKeyCombination(modifiers, *it);
}

bool GlobalShortcuts::hasGrabbableKey(QKeyCombination combination) {
    return X11KeyGrabber::keysymForKey(
               int(combination.key()),
               combination.keyboardModifiers().testFlag(Qt::KeypadModifier)) != 0;
}

QString GlobalShortcuts::displayText(QKeyCombination combination) {
    // A combination of modifiers only has no text.
    if (isModifierKey(combination.key())) return {};
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    const std::pair<Qt::KeyboardModifier, const char*> names[] = {
        {Qt::ControlModifier, "Ctrl+"},
        {Qt::AltModifier, "Alt+"},
        {Qt::ShiftModifier, "Shift+"},
        {Qt::MetaModifier, "Super+"},
    };
    for (const auto& [modifier, name] : names)
        if (modifiers.testFlag(modifier)) text += QLatin1String(name);
    if (modifiers.testFlag(Qt::KeypadModifier)) text += QLatin1String("Keypad ");
    // The key alone, in the same words the stored text uses.
    return text + QKeySequence(combination.key()).toString(QKeySequence::PortableText);
}

QString GlobalShortcuts::nameUsing(QKeyCombination combination, const QString& except) const {
    for (const QString& name : m_names) {
        if (name == except) continue;
        const QKeySequence stored = shortcut(name);
        // The comparison is exact against the canonical stored form, so a non-canonical
        // combination finds no match.
        if (!stored.isEmpty() && stored[0] == combination) return name;
    }
    return {};
}

// Names are only ever appended, so a name's index, and with it its grab id, stays the same for the
// object's life.
void GlobalShortcuts::track(const QString& name) {
    if (m_names.contains(name)) return;
    m_names.append(name);
    rebind(name);
}

void GlobalShortcuts::suspend() {
    // Only the first suspend ungrabs, and only ids 0 to size minus one, the ones names can have.
    if (m_suspended++ > 0 || !m_grabber) return;
    for (int id = 0; id < m_names.size(); ++id)
        m_grabber->ungrab(id);
}

void GlobalShortcuts::resume() {
    // A resume without a suspend is ignored; only the one that brings the count to zero rebinds.
    if (m_suspended == 0 || --m_suspended > 0) return;
    rebindAll();
}

void GlobalShortcuts::rebindAll() {
    for (const QString& name : std::as_const(m_names))
        rebind(name);
}

void GlobalShortcuts::rebind(const QString& name) {
    // While suspended the state stays as it was, and the last resume's rebindAll brings it up to
    // date.
    const int id = int(m_names.indexOf(name));
    // Picked up again on resume.
    if (m_suspended > 0) return;
    const QKeySequence sequence = shortcut(name);
    if (sequence.isEmpty()) {
        if (m_grabber) m_grabber->ungrab(id);
        setStatus(name, State::Unassigned);
        return;
    }
    if (!isAcceptable(sequence[0])) {
        // Ungrabbing here also releases a grab the name held under an earlier, acceptable
        // combination.
        if (m_grabber) m_grabber->ungrab(id);
        setStatus(name, State::Refused);
        return;
    }
    // Names are bound in order, so the earlier of two equal names keeps the grab.
    const QString holder = nameUsing(sequence[0], name);
    // Example: A at index 0 and B at index 1 both hold Ctrl+K. For B, nameUsing returns A, whose
    // index is lower, so B is Duplicate. For A, it returns B, whose index is higher, so A goes on
    // to grab.
    if (!holder.isEmpty() && m_names.indexOf(holder) < id) {
        if (m_grabber) m_grabber->ungrab(id);
        setStatus(name, State::Duplicate);
        return;
    }
    if (!m_grabber) {
        setStatus(name, State::Unavailable);
        return;
    }
    switch (m_grabber->grab(id, sequence[0])) {
    case X11KeyGrabber::Result::Grabbed:
        setStatus(name, State::Active);
        break;
    case X11KeyGrabber::Result::Taken:
        setStatus(name, State::Taken);
        break;
    case X11KeyGrabber::Result::Unmappable:
        setStatus(name, State::Unavailable);
        break;
    }
}

void GlobalShortcuts::setStatus(const QString& name, State status) {
    const auto it = m_status.constFind(name);
    // An unchanged state returns early, so the stderr line prints once per move into Taken and
    // statusChanged fires only on real changes.
    if (it != m_status.constEnd() && *it == status) return;
    m_status.insert(name, status);
    if (status == State::Taken) {
        // Where a user starting us from a terminal or reading the session's log looks first;
        // the settings say it under the shortcut's field.
        const QString line =
            QStringLiteral("Tessarin: another program holds %1, so the shortcut \"%2\" does not "
                           "work until it lets go.\n")
                .arg(displayText(shortcut(name)[0]), name);
        std::fputs(qPrintable(line), stderr);
        std::fflush(stderr);
    }
    // X11 tells nobody when a grab is let go: while another program holds one of ours, ask
    // again from time to time.
    const bool anyTaken =
        std::any_of(m_status.cbegin(), m_status.cend(), [](State s) { return s == State::Taken; });
    if (anyTaken && !m_retryTaken.isActive())
        m_retryTaken.start();
    else if (!anyTaken)
        m_retryTaken.stop();
    Q_EMIT statusChanged(name);
}

void GlobalShortcuts::letGo() {
    // Dropping the grabber ends its grabs and its callbacks; any later rebind finds no grabber and
    // reports Unavailable.
    m_grabber.reset();
    m_retryTaken.stop();
    m_handlers.clear();
}

void GlobalShortcuts::retryTaken() {
    // Retrying while suspended would grab keys a recorder should receive.
    if (m_suspended > 0) return;
    for (const QString& name : std::as_const(m_names))
        if (m_status.value(name) == State::Taken) rebind(name);
}

void GlobalShortcuts::fire(int id) {
    // Ids come from the grabber; one outside the names, for example after letGo, is ignored.
    if (id < 0 || id >= m_names.size()) return;
    // Copy: a handler may register another one.
    const auto handlers = m_handlers.value(m_names.at(id));
    for (const auto& handler : handlers)
        handler();
}
