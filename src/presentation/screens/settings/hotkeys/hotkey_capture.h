#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QKeyEvent;

namespace kestrevan {

namespace platform {
class UnshiftedKeyReader;
}

// The combination the capture dialog records from key presses: modifiers in the order first
// pressed, then one key. Only combinations the global hotkeys can grab are recorded: Control,
// Shift and Alt ("ctrl", "shift", "alt"; the Super key is ignored) and a key among the hotkey
// service's key names, read as the unshifted key.
class HotkeyCapture {
public:
    // What a key press asks of the dialog.
    enum class Action { none, changed, confirm, close };

    // `keys` reads the unshifted key from a press's scan code; null: the press's own key.
    explicit HotkeyCapture(const platform::UnshiftedKeyReader *keys = nullptr) : m_keys(keys) {}

    // A key-down. Auto-repeats change nothing. `canConfirm` says whether Enter confirms now.
    Action press(const QKeyEvent &event, bool canConfirm);

    const QStringList &modifiers() const { return m_modifiers; }
    const std::optional<QString> &key() const { return m_key; }
    bool isEmpty() const { return m_modifiers.isEmpty() && !m_key; }
    // A key and at least one modifier.
    bool isComplete() const { return m_key && !m_modifiers.isEmpty(); }
    // The key caps: the modifiers' tokens, then the key in upper case or "?" without one.
    QStringList displayTokens() const;

    // The modifier name of a key; none for any other key.
    static std::optional<QString> modifierName(int key);
    // The hotkey key name of a press; none for a key the hotkeys cannot grab.
    std::optional<QString> keyName(const QKeyEvent &event) const;

private:
    const platform::UnshiftedKeyReader *m_keys;
    QStringList m_modifiers;
    std::optional<QString> m_key;
};

} // namespace kestrevan
