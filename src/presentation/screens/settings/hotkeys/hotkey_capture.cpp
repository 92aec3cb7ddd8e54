/*
 * Turns key-down events into a combination that only grows or changes its key. Releases are not
 * tracked: pressing Ctrl, Shift, A and then B leaves ctrl and shift with B, however long each was
 * held. The order of checks in press decides what a key means, so Escape and a confirming Enter
 * are taken before anything is recorded.
 */
#include "presentation/screens/settings/hotkeys/hotkey_capture.h"

#include "core/services/hotkey_manager_service.h"
#include "data/models/hotkey_binding_model.h"
#include "platform/unshifted_key_reader.h"

#include <QKeyEvent>

namespace kestrevan {

std::optional<QString> HotkeyCapture::modifierName(int key)
{
    switch (key) {
    case Qt::Key_Control: return QStringLiteral("ctrl");
    case Qt::Key_Shift: return QStringLiteral("shift");
    case Qt::Key_Alt: return QStringLiteral("alt");
    default: return std::nullopt;
    }
}

std::optional<QString> HotkeyCapture::keyName(const QKeyEvent &event) const
{
    // With Shift held, the event may name the shifted symbol, such as "!" for the 1 key, so the
    // scan code is asked first. A zero scan code or an unknown key falls back to the event's own
    // key.
    if (m_keys && event.nativeScanCode() != 0) {
        const Qt::Key key = m_keys->unshiftedKey(event.nativeScanCode());
        if (key != Qt::Key_unknown)
            return HotkeyManagerService::keyNameFor(key);
    }
    return HotkeyManagerService::keyNameFor(Qt::Key(event.key()));
}

HotkeyCapture::Action HotkeyCapture::press(const QKeyEvent &event, bool canConfirm)
{
    if (event.isAutoRepeat())
        return Action::none;
    const int key = event.key();
    if (key == Qt::Key_Escape)
        return Action::close;
    // While nothing can be confirmed, Enter goes on to be treated like any other key.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && canConfirm)
        return Action::confirm;
    if (const std::optional<QString> modifier = modifierName(key)) {
        if (m_modifiers.contains(*modifier))
            return Action::none;
        m_modifiers.append(*modifier);
        return Action::changed;
    }
    // The space bar has no label to show, and keys outside the hotkeys' table (Super among them)
    // could be saved but never grabbed.
    const std::optional<QString> name = keyName(event);
    if (!name || *name == u"space")
        return Action::none;
    m_key = name;
    return Action::changed;
}

QStringList HotkeyCapture::displayTokens() const
{
    if (isEmpty())
        return {};
    QStringList tokens = SingleHotkey(m_modifiers, QString()).toDisplayTokens();
    tokens.removeLast(); // the empty key's token
    tokens.append(m_key ? m_key->toUpper() : QStringLiteral("?"));
    return tokens;
}

} // namespace kestrevan
