/*
 * Sorts key events into fresh presses, repeats and all others, and runs an action for fresh
 * presses only.
 */
#include "presentation/widgets/custom/activation_keys.h"

#include <QKeyEvent>

namespace kestrevan {

ActivationKey activationKeyOf(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        break;
    default:
        return ActivationKey::Other;
    }
    // The keypad flag is ignored so that the keypad's Enter counts; any other modifier, Shift
    // included, rules the key out.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return ActivationKey::Other;
    return event.isAutoRepeat() ? ActivationKey::Repeat : ActivationKey::Press;
}

bool takeActivationKey(QKeyEvent *event, const std::function<void()> &activate)
{
    const ActivationKey kind = activationKeyOf(*event);
    if (kind == ActivationKey::Other)
        return false;
    event->accept();
    // One held key is one activation.
    if (kind == ActivationKey::Press && activate)
        activate();
    return true;
}

} // namespace kestrevan
