/*
 * Names modifiers for text use and implements the backend that grabs nothing: registering fails
 * with the stored reason, releasing succeeds with an empty text, and both call `done` before they
 * return.
 */
#include "platform/global_hotkey_backend.h"

namespace kestrevan::platform {

QString hotkeyModifierName(HotkeyModifier modifier)
{
    switch (modifier) {
    case HotkeyModifier::Control: return QStringLiteral("Control");
    case HotkeyModifier::Shift: return QStringLiteral("Shift");
    case HotkeyModifier::Alt: return QStringLiteral("Alt");
    }
    return QString();
}

void NullGlobalHotkeyBackend::registerHotkey(const GlobalHotkey &, Pressed, Done done)
{
    done(QStringLiteral("global hotkeys are unavailable: ") + m_reason);
}

void NullGlobalHotkeyBackend::unregisterAll(Done done)
{
    done(QString());
}

} // namespace kestrevan::platform
