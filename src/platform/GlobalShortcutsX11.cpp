#include "platform/GlobalShortcutsX11.h"

#include "platform/ApplicationX11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScopeGuard>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
constexpr quint16 relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// XKB event kinds that change which key code gives which keysym.
constexpr quint8 xkbNewKeyboardNotify = 0;
constexpr quint8 xkbMapNotify = 1;

// The keypad's keys by what Qt reports for them; with NumLock off the digits arrive as the
// arrows and the page keys, which sit on the same key codes.
quint32 keypadKeysymForKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return quint32(XK_KP_0 + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F4) return quint32(XK_KP_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Asterisk:
        return XK_KP_Multiply;
    case Qt::Key_Plus:
        return XK_KP_Add;
    case Qt::Key_Minus:
        return XK_KP_Subtract;
    case Qt::Key_Period:
        return XK_KP_Decimal;
    case Qt::Key_Comma:
        return XK_KP_Separator;
    case Qt::Key_Slash:
        return XK_KP_Divide;
    case Qt::Key_Equal:
        return XK_KP_Equal;
    case Qt::Key_Space:
        return XK_KP_Space;
    case Qt::Key_Tab:
        return XK_KP_Tab;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return XK_KP_Enter;
    case Qt::Key_Home:
        return XK_KP_Home;
    case Qt::Key_End:
        return XK_KP_End;
    case Qt::Key_Left:
        return XK_KP_Left;
    case Qt::Key_Up:
        return XK_KP_Up;
    case Qt::Key_Right:
        return XK_KP_Right;
    case Qt::Key_Down:
        return XK_KP_Down;
    case Qt::Key_PageUp:
        return XK_KP_Prior;
    case Qt::Key_PageDown:
        return XK_KP_Next;
    case Qt::Key_Insert:
        return XK_KP_Insert;
    case Qt::Key_Delete:
        return XK_KP_Delete;
    case Qt::Key_Clear:
        return XK_KP_Begin;
    default:
        return 0;
    }
}
} // namespace

std::unique_ptr<X11KeyGrabber> X11KeyGrabber::create() {
    auto* x11 = applicationX11();
    if (!x11 || !x11->connection() || !x11->display()) return nullptr;
    Display* display = x11->display();
    auto grabber = std::unique_ptr<X11KeyGrabber>(
        new X11KeyGrabber(x11->connection(), display, quint32(DefaultRootWindow(display))));
    QCoreApplication::instance()->installNativeEventFilter(grabber.get());
    return grabber;
}

X11KeyGrabber::X11KeyGrabber(void* connection, void* display, quint32 root)
    : m_connection(connection), m_display(display), m_root(root), m_numLockMask(0) {
    m_numLockMask = findNumLockMask();
    // Without this, holding the keys sends release/press pairs and would fire repeatedly.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(static_cast<Display*>(m_display), True, &supported);
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(static_cast<Display*>(m_display), &opcode, &eventBase, &errorBase, &major,
                          &minor))
        m_xkbEventBase = eventBase;
}

// Key codes are looked up in a fresh copy of the server's keyboard mapping: Xlib's cached
// copy never hears of changes, because the application's events are read through xcb.
quint8 X11KeyGrabber::keycodeFor(quint32 keysym) const {
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols) return 0;
    quint8 keycode = 0;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        keycode = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        free(codes);
    }
    xcb_key_symbols_free(symbols);
    return keycode;
}

quint16 X11KeyGrabber::findNumLockMask() const {
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    const quint8 numLock = keycodeFor(XK_Num_Lock);
    quint16 mask = 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && numLock; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (codes[modifier * perModifier + i] == numLock) mask = quint16(1u << modifier);
            }
        }
        free(reply);
    }
    return mask ? mask : quint16(XCB_MOD_MASK_2);
}

X11KeyGrabber::~X11KeyGrabber() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab& grab : std::as_const(m_grabs))
        ungrabAllVariants(grab);
    xcb_flush(static_cast<xcb_connection_t*>(m_connection));
}

QList<quint16> X11KeyGrabber::lockVariants(quint16 numLockMask) {
    return {0, XCB_MOD_MASK_LOCK, numLockMask, quint16(XCB_MOD_MASK_LOCK | numLockMask)};
}

X11KeyGrabber::Result X11KeyGrabber::grab(int id, QKeyCombination combination) {
    const quint32 keysym = keysymForKey(
        int(combination.key()), combination.keyboardModifiers().testFlag(Qt::KeypadModifier));
    const quint8 keycode = keysym ? keycodeFor(keysym) : 0;
    if (!keycode) {
        ungrab(id);
        return Result::Unmappable;
    }
    Grab grab{keycode, modifierMaskFor(combination.keyboardModifiers()), m_numLockMask};
    // The same keys stay grabbed untouched, so a key being held keeps its press.
    const auto current = m_grabs.constFind(id);
    if (current != m_grabs.constEnd() && current->keycode == grab.keycode &&
        current->modifiers == grab.modifiers && current->numLockMask == grab.numLockMask)
        return Result::Grabbed;
    ungrab(id);
    if (!grabAllVariants(grab)) return Result::Taken;
    m_grabs.insert(id, grab);
    return Result::Grabbed;
}

void X11KeyGrabber::ungrab(int id) {
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.constEnd()) return;
    const Grab grab = *it;
    m_grabs.erase(it);
    if (m_pressedId == id) m_pressedId = -1;
    // Two ids may share keys only when one grab failed; never release a grab still in use.
    for (const Grab& other : std::as_const(m_grabs)) {
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers) return;
    }
    ungrabAllVariants(grab);
    xcb_flush(static_cast<xcb_connection_t*>(m_connection));
}

bool X11KeyGrabber::grabAllVariants(const Grab& grab) {
    for (const Grab& other : std::as_const(m_grabs)) {
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return true; // already ours under another name
    }
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    // Events go to the root window even while one of our own windows has the focus, so a
    // shortcut also works from the settings window.
    QList<xcb_void_cookie_t> cookies;
    for (quint16 lock : lockVariants(grab.numLockMask))
        cookies.append(xcb_grab_key_checked(connection, 0, m_root, grab.modifiers | lock,
                                            grab.keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            ok = false; // BadAccess: another client holds this combination
            free(error);
        }
    }
    if (!ok) ungrabAllVariants(grab);
    return ok;
}

void X11KeyGrabber::ungrabAllVariants(const Grab& grab) {
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    for (quint16 lock : lockVariants(grab.numLockMask))
        xcb_ungrab_key(connection, grab.keycode, m_root, grab.modifiers | lock);
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY ||
        (m_xkbEventBase >= 0 && type == m_xkbEventBase &&
         (event->pad0 == xkbNewKeyboardNotify || event->pad0 == xkbMapNotify))) {
        keyboardChanged();
        return false; // Qt follows the new keyboard too
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != m_root) return false;

    if (type == XCB_KEY_PRESS) {
        const quint16 modifiers = key->state & relevantModifiers;
        for (auto it = m_grabs.constBegin(); it != m_grabs.constEnd(); ++it) {
            if (it->keycode == key->detail && it->modifiers == modifiers) {
                m_pressedId = it.key();
                return true;
            }
        }
        return false;
    }

    // The release counts whatever modifiers are still held: users often let go of the
    // modifiers before the key.
    if (m_pressedId < 0 || !m_grabs.contains(m_pressedId) ||
        m_grabs.value(m_pressedId).keycode != key->detail)
        return false;
    const int id = m_pressedId;
    m_pressedId = -1;
    if (onRelease) {
        // Handlers may run modal loops (alerts); never run them inside the event filter.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback = onRelease, id] { callback(id); },
            Qt::QueuedConnection);
    }
    return true;
}

void X11KeyGrabber::keyboardChanged() {
    // One change arrives as several events; answer them once, after they are all in.
    if (m_keyboardChangePending) return;
    m_keyboardChangePending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired()) return;
            m_keyboardChangePending = false;
            m_numLockMask = findNumLockMask();
            if (onKeyboardChanged) onKeyboardChanged();
        },
        Qt::QueuedConnection);
}

quint16 X11KeyGrabber::modifierMaskFor(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
    return mask;
}

std::optional<X11KeyGrabber::KeyOnMap> X11KeyGrabber::keyOnMap(quint32 keycode, quint32 state) {
    auto* x11 = applicationX11();
    auto* display = x11 ? x11->display() : nullptr;
    if (!display || keycode < 8 || keycode > 255) return std::nullopt;
    // A fresh copy, as for the grabs: Xlib's own never hears of another layout.
    const XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return std::nullopt;
    const auto release = qScopeGuard([xkb] { XkbFreeKeyboard(xkb, 0, True); });
    const auto code = KeyCode(keycode);
    const int groups = XkbKeyNumGroups(xkb, code);
    if (groups <= 0) return std::nullopt;
    // The symbol of the level the key type gives these modifiers, as the server picks it.
    const auto symbolAt = [&](int group, unsigned modifiers) -> quint32 {
        const XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, group);
        const unsigned relevant = modifiers & type->mods.mask;
        int level = 0;
        for (int i = 0; i < type->map_count; ++i) {
            if (type->map[i].active && type->map[i].mods.mask == relevant) {
                level = type->map[i].level;
                break;
            }
        }
        if (level >= XkbKeyGroupWidth(xkb, code, group)) level = 0;
        return quint32(XkbKeySymEntry(xkb, code, level, group));
    };
    // A group beyond the key's own wraps round, the server's default for such keys.
    const int pressGroup = XkbGroupForCoreState(state) % groups;
    const unsigned modifiers = state & 0xff;
    KeyOnMap key;
    key.unshifted = symbolAt(pressGroup, modifiers & ~unsigned(ShiftMask));
    for (int group = 0; group < groups && !key.latin; ++group) {
        const quint32 symbol = symbolAt(group, modifiers);
        if (symbol >= 0x20 && symbol <= 0xff) key.latin = symbol;
    }
    return key;
}

bool X11KeyGrabber::sameSymbol(quint32 a, quint32 b) {
    KeySym lowerA = 0, lowerB = 0, upper = 0;
    XConvertCase(a, &lowerA, &upper);
    XConvertCase(b, &lowerB, &upper);
    return lowerA == lowerB;
}

quint32 X11KeyGrabber::keysymForKey(int qtKey, bool keypad) {
    if (keypad) return keypadKeysymForKey(qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return quint32(XK_a + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) return quint32(XK_F1 + (qtKey - Qt::Key_F1));
    // Latin-1 keys share their code with the keysym.
    if (qtKey >= 0x20 && qtKey <= 0xff) return quint32(qtKey);
    switch (qtKey) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backtab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Insert:
        return XK_Insert;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Pause:
        return XK_Pause;
    case Qt::Key_Print:
        return XK_Print;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_PageUp:
        return XK_Page_Up;
    case Qt::Key_PageDown:
        return XK_Page_Down;
    case Qt::Key_Menu:
        return XK_Menu;
    default:
        return 0;
    }
}
