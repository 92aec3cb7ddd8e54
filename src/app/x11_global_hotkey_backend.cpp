/*
 * Grabs key combinations on an X11 display and calls a handler when one is pressed. The
 * constructor connects and finds the Num Lock bit, or stores a reason that makes the backend
 * unavailable for good. registerHotkey turns a key into a keysym, then into keycodes, grabs these
 * with their lock variants and records the handler; readEvents strips the lock bits from a key
 * press and looks the handler up in the same list. Both must treat the lock bits alike, or a
 * grabbed key would find no handler.
 */
#include "app/x11_global_hotkey_backend.h"

#include <QKeySequence>
#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <algorithm>
#include <cstdlib>

namespace kestrevan::host {

using platform::GlobalHotkey;
using platform::HotkeyModifier;

namespace {

// The X protocol's error for a grab another client already holds.
constexpr uint8_t kBadAccess = 10;
// The eight modifier bits of a key event's state (the rest are pointer buttons).
constexpr uint16_t kModifierBits = 0xFF;

// Alt is taken to be Mod1, as on the usual keyboard maps. The bits are combined with OR: Control
// (4) and Shift (1) give 5, and a modifier listed twice changes nothing.
uint16_t maskOf(const QList<HotkeyModifier> &modifiers)
{
    uint16_t mask = 0;
    for (HotkeyModifier modifier : modifiers) {
        switch (modifier) {
        case HotkeyModifier::Control: mask |= XCB_MOD_MASK_CONTROL; break;
        case HotkeyModifier::Shift: mask |= XCB_MOD_MASK_SHIFT; break;
        case HotkeyModifier::Alt: mask |= XCB_MOD_MASK_1; break;
        }
    }
    return mask;
}

// For error messages: the modifiers in their given order, then the key's portable name, joined by
// plus signs.
QString describe(const GlobalHotkey &hotkey)
{
    QStringList parts;
    for (HotkeyModifier modifier : hotkey.modifiers)
        parts << platform::hotkeyModifierName(modifier);
    parts << QKeySequence(hotkey.key).toString(QKeySequence::PortableText);
    return parts.join(u'+');
}

// The keycodes that produce `keysym` on the current keyboard map.
QList<xcb_keycode_t> keycodesOf(xcb_key_symbols_t *symbols, xcb_keysym_t keysym)
{
    QList<xcb_keycode_t> codes;
    // xcb returns an allocated list ending in XCB_NO_SYMBOL, or null when no key has the symbol.
    // Null gives an empty list here, and free accepts it.
    xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols, keysym);
    // Each keycode is kept once, so registerHotkey does not grab it twice.
    for (xcb_keycode_t *code = found; code && *code != XCB_NO_SYMBOL; ++code)
        if (!codes.contains(*code))
            codes.append(*code);
    std::free(found);
    return codes;
}

} // namespace

// Holds what belongs to the X connection, so the header needs no xcb types. The constructor fills
// it step by step; after a failure the later members are still null.
struct X11GlobalHotkeyBackend::Connection {
    struct Grab {
        // One entry for each keycode, not for each grab: the lock variants share it.
        xcb_keycode_t keycode;
        uint16_t modifiers; // without the lock bits
        Pressed pressed;
    };

    // The symbol table works through the connection, so it goes first. A connection that failed
    // must still be disconnected to free it.
    ~Connection()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
        if (connection)
            xcb_disconnect(connection);
    }

    // The lock bits that must not stop a combination from matching.
    uint16_t lockMask() const { return XCB_MOD_MASK_LOCK | numLock; }

    // Also notices a connection that was lost after a good start, which isAvailable() does not.
    bool broken() const { return !connection || xcb_connection_has_error(connection); }

    // The modifier bit Num Lock sets on this keyboard map (usually Mod2).
    void findNumLock()
    {
        // Mod2 stays the answer when the query fails or no modifier carries Num Lock.
        numLock = XCB_MOD_MASK_2;
        const QList<xcb_keycode_t> numLockCodes = keycodesOf(symbols, XK_Num_Lock);
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!reply)
            return;
        // The reply holds eight rows of perModifier keycodes in bit order: Shift, Lock, Control,
        // then Mod1 to Mod5. With 2 codes a row, a Num Lock key at index 8 is in row 4, which
        // gives 1 << 4 = 16, or Mod2. Empty slots are 0, which keycodesOf never returns.
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (numLockCodes.contains(codes[modifier * perModifier + i]))
                    numLock = uint16_t(1u << modifier);
        std::free(reply);
    }

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t *symbols = nullptr;
    uint16_t numLock = XCB_MOD_MASK_2;
    QSocketNotifier *notifier = nullptr;
    QList<Grab> grabs;
    QString reason; // why the backend is unavailable
};

X11GlobalHotkeyBackend::X11GlobalHotkeyBackend(const QByteArray &display, QObject *parent)
    : QObject(parent), m_x(std::make_unique<Connection>())
{
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display;
    if (name.isEmpty()) {
        m_x->reason = QStringLiteral("no X11 display");
        return;
    }
    int screenNumber = 0;
    // Never returns null: a failure shows only in the connection's error state. The screen number
    // comes from the display name, so ":0.1" gives 1.
    m_x->connection = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(m_x->connection)) {
        m_x->reason = QStringLiteral("cannot connect to the X11 display ") + QString::fromLocal8Bit(name);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x->connection));
    // rem counts the screens left, so a number past the end leaves it at 0 and is caught below.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        m_x->reason = QStringLiteral("the X11 display has no screen");
        return;
    }
    m_x->root = screens.data->root;
    m_x->symbols = xcb_key_symbols_alloc(m_x->connection);
    m_x->findNumLock();

    // Made last, when the symbol table that readEvents may refresh already exists.
    m_x->notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x->connection), QSocketNotifier::Read, this);
    connect(m_x->notifier, &QSocketNotifier::activated, this, &X11GlobalHotkeyBackend::readEvents);
}

// Defined here because the unique_ptr needs the complete Connection to delete it.
X11GlobalHotkeyBackend::~X11GlobalHotkeyBackend() = default;

bool X11GlobalHotkeyBackend::isAvailable() const
{
    // The reason doubles as the state. Only the constructor sets it, so the answer does not change
    // afterwards.
    return m_x->reason.isEmpty();
}

QString X11GlobalHotkeyBackend::unavailableReason() const
{
    return m_x->reason;
}

quint32 X11GlobalHotkeyBackend::keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    // Both numberings run in step: Key_C is two past Key_A and gives XK_a + 2, which is XK_c.
    // Lower case, because that is what a letter key yields without Shift.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    default: return 0;
    }
}

Qt::Key X11GlobalHotkeyBackend::keyForKeysym(quint32 keysym)
{
    if (keysym >= XK_0 && keysym <= XK_9)
        return Qt::Key(Qt::Key_0 + (keysym - XK_0));
    if (keysym >= XK_a && keysym <= XK_z)
        return Qt::Key(Qt::Key_A + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return Qt::Key(Qt::Key_A + (keysym - XK_A));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return Qt::Key(Qt::Key_F1 + (keysym - XK_F1));
    // The keypad's Enter counts as Return. This goes one way only, since keysymFor turns Return
    // into XK_Return.
    if (keysym == XK_KP_Enter)
        return Qt::Key_Return;
    // Matched through keysymFor, so the pairs are written down once. A key added to that switch
    // has to be added here too.
    static const Qt::Key named[] = {Qt::Key_Space,  Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab,
                                    Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Home,
                                    Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up,
                                    Qt::Key_Down,   Qt::Key_Left,   Qt::Key_Right};
    for (Qt::Key key : named)
        if (keysymFor(key) == keysym)
            return key;
    return Qt::Key_unknown;
}

const platform::UnshiftedKeyReader *X11GlobalHotkeyBackend::keyReader() const
{
    return isAvailable() ? this : nullptr;
}

Qt::Key X11GlobalHotkeyBackend::unshiftedKey(quint32 nativeScanCode) const
{
    // X keycodes fit in a byte: without the upper limit the cast would cut 294 to 38 and name
    // another key. While the backend is unavailable the symbol table may be null.
    if (!isAvailable() || nativeScanCode == 0 || nativeScanCode > 255)
        return Qt::Key_unknown;
    // Column 0: the symbol without Shift, which is also what the grabs are made for.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(m_x->symbols, xcb_keycode_t(nativeScanCode), 0);
    return keysym == XCB_NO_SYMBOL ? Qt::Key_unknown : keyForKeysym(keysym);
}

// Each path calls done once, before this function returns; an empty string means success.
void X11GlobalHotkeyBackend::registerHotkey(const GlobalHotkey &hotkey, Pressed pressed, Done done)
{
    if (!isAvailable())
        return done(QStringLiteral("global hotkeys are unavailable: ") + m_x->reason);
    if (m_x->broken())
        return done(QStringLiteral("the connection to the X11 display was lost"));
    const quint32 keysym = keysymFor(hotkey.key);
    const QList<xcb_keycode_t> keycodes = keysym ? keycodesOf(m_x->symbols, keysym) : QList<xcb_keycode_t>{};
    if (keycodes.isEmpty())
        return done(QStringLiteral("no key on this keyboard produces ") + describe(hotkey));

    const uint16_t modifiers = maskOf(hotkey.modifiers);
    // For Control (4) with Num Lock on Mod2 (16), the states grabbed below are 4, 6, 20 and 22.
    QList<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_x->numLock)
        variants << m_x->numLock << uint16_t(XCB_MOD_MASK_LOCK | m_x->numLock);

    struct Sent {
        xcb_keycode_t keycode;
        uint16_t state;
        xcb_void_cookie_t cookie;
    };
    // All requests go out before the first answer is awaited, which avoids a round trip for every
    // single grab.
    QList<Sent> sent;
    for (xcb_keycode_t keycode : keycodes)
        for (uint16_t lock : variants) {
            const uint16_t state = modifiers | lock;
            // The async modes keep keyboard and pointer events flowing while a grab is active.
            sent.append({keycode, state,
                         xcb_grab_key_checked(m_x->connection, 1, m_x->root, state, keycode, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC)});
        }
    QString error;
    QList<Sent> held;
    for (const Sent &grab : sent) {
        xcb_generic_error_t *failure = xcb_request_check(m_x->connection, grab.cookie);
        if (!failure) {
            held.append(grab);
            continue;
        }
        // The first error is the one reported. The loop still goes on: each failure has its own
        // error to free, and each success must be known for the undo below.
        if (error.isEmpty())
            error = failure->error_code == kBadAccess
                        ? describe(hotkey) + QStringLiteral(" is already grabbed by another program (X11 access error)")
                        : QStringLiteral("X11 error %1 while grabbing %2").arg(failure->error_code).arg(describe(hotkey));
        std::free(failure);
    }
    if (!error.isEmpty()) {
        // All or nothing: drop the variants this call did get, unless an earlier hotkey of ours
        // holds the same combination.
        const bool ours = std::any_of(m_x->grabs.cbegin(), m_x->grabs.cend(), [&](const Connection::Grab &g) {
            return keycodes.contains(g.keycode) && g.modifiers == modifiers;
        });
        if (!ours)
            for (const Sent &grab : held)
                xcb_ungrab_key(m_x->connection, grab.keycode, m_x->root, grab.state);
        // The ungrabs are unchecked and may sit in xcb's output buffer until this flush.
        xcb_flush(m_x->connection);
        scheduleRead();
        return done(error);
    }
    // Recorded without lock bits. If a combination is registered twice, readEvents takes the later
    // entry.
    for (xcb_keycode_t keycode : keycodes)
        m_x->grabs.append({keycode, modifiers, pressed});
    scheduleRead();
    done(QString());
}

void X11GlobalHotkeyBackend::unregisterAll(Done done)
{
    // Cleared first and on every path, so a key press still waiting in the queue finds no handler.
    m_x->grabs.clear();
    if (!isAvailable())
        return done(QString());
    if (m_x->broken())
        return done(QStringLiteral("the connection to the X11 display was lost"));
    // Only this connection's grabs go: every other program keeps its own.
    xcb_generic_error_t *failure = xcb_request_check(
        m_x->connection, xcb_ungrab_key_checked(m_x->connection, XCB_GRAB_ANY, m_x->root, XCB_MOD_MASK_ANY));
    QString error;
    if (failure) {
        error = QStringLiteral("X11 error %1 while releasing the hotkeys").arg(failure->error_code);
        std::free(failure);
    }
    scheduleRead();
    done(error);
}

void X11GlobalHotkeyBackend::scheduleRead()
{
    // A round trip may have moved events off the socket into xcb's queue, where the notifier no
    // longer sees them.
    QMetaObject::invokeMethod(this, &X11GlobalHotkeyBackend::readEvents, Qt::QueuedConnection);
}

void X11GlobalHotkeyBackend::readEvents()
{
    if (m_x->broken()) {
        // A closed socket stays readable, so a notifier left on would keep firing.
        if (m_x->notifier)
            m_x->notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_x->connection)) {
        // The top bit only marks an event made with SendEvent. Errors of unchecked requests arrive
        // as type 0 and are just freed.
        const uint8_t type = event->response_type & 0x7F;
        Pressed pressed;
        if (type == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
            // Control (4), Shift (1), Num Lock on Mod2 (16) and a held first mouse button (256)
            // make 277; the two masks leave 5, the value maskOf gives for Control and Shift.
            const uint16_t state = press->state & kModifierBits & ~m_x->lockMask();
            for (const Connection::Grab &grab : std::as_const(m_x->grabs))
                if (grab.keycode == press->detail && grab.modifiers == state)
                    pressed = grab.pressed;
        } else if (type == XCB_MAPPING_NOTIFY) {
            // Updates the cached symbol table that unshiftedKey and later registrations read.
            xcb_refresh_keyboard_mapping(m_x->symbols, reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        }
        std::free(event);
        // A handler may release every grab; it runs on its own copy.
        if (pressed)
            pressed();
    }
}

std::shared_ptr<platform::GlobalHotkeyBackend> createGlobalHotkeyBackend(const QString &qtPlatform,
                                                                        const QByteArray &display)
{
    // The prefix also covers names such as "wayland-egl". Handled apart from the other platforms,
    // so that the reason names Wayland.
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        return std::make_shared<platform::NullGlobalHotkeyBackend>(
            QStringLiteral("a Wayland session offers no global key grabs"));
    if (qtPlatform != QLatin1String("xcb"))
        return std::make_shared<platform::NullGlobalHotkeyBackend>(
            QStringLiteral("no X11 display (Qt platform \"%1\")").arg(qtPlatform));
    auto x11 = std::make_shared<X11GlobalHotkeyBackend>(display);
    // The caller gets a null backend with the same reason, and the X11 object is dropped here.
    if (!x11->isAvailable())
        return std::make_shared<platform::NullGlobalHotkeyBackend>(x11->unavailableReason());
    return x11;
}

} // namespace kestrevan::host
