#pragma once

#include <Qt>

namespace kestrevan::platform {

// Which key a key press came from, whatever modifiers were held: the key's symbol at the
// unshifted level of the current keyboard map, so Ctrl+Shift+1 reads as the "1" key, not "!".
// The global hotkeys grab keys this way, so a combination recorded through it is one they match.
// The hotkey service offers it where it can read the keyboard map (see `GlobalHotkeyBackend`).
class UnshiftedKeyReader {
public:
    virtual ~UnshiftedKeyReader() = default;

    // The key at `nativeScanCode` (a key event's native scan code), or Qt::Key_unknown when the
    // code names no key the hotkeys use.
    virtual Qt::Key unshiftedKey(quint32 nativeScanCode) const = 0;
};

} // namespace kestrevan::platform
