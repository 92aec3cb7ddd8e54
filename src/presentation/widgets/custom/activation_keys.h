#pragma once

#include <functional>

class QKeyEvent;

namespace kestrevan {

// The keyboard side of activation, one rule for every activatable control: `PressableWidget`
// and the few that cannot derive from it. Return, Enter (the keypad's too) and Space activate.
enum class ActivationKey {
    // Not an activation key, or a modified one (Ctrl+Return and friends belong to shortcuts
    // elsewhere): the control passes it on.
    Other,
    // A fresh press of an activation key: the control activates.
    Press,
    // An auto-repeat of a held activation key: the control takes it without activating again.
    Repeat,
};

ActivationKey activationKeyOf(const QKeyEvent &event);

// Takes a key press by that rule: accepts an activation key and runs `activate` for a fresh
// press. False, with the event left alone, for a key the control passes on.
bool takeActivationKey(QKeyEvent *event, const std::function<void()> &activate);

} // namespace kestrevan
