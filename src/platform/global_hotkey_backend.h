#pragma once

#include "platform/platform_service.h"
#include "platform/unshifted_key_reader.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <Qt>

#include <functional>

namespace kestrevan::platform {

// A modifier of a system-wide hotkey. The Command key of the binding names has no key of its own
// here: it is Control, as everywhere on this platform.
enum class HotkeyModifier { Control, Shift, Alt };

QString hotkeyModifierName(HotkeyModifier modifier);

// One combination to grab for the whole desktop, whatever window has the keyboard.
struct GlobalHotkey {
    QUuid identifier;
    Qt::Key key = Qt::Key_unknown; // a digit, letter, function, editing or arrow key
    QList<HotkeyModifier> modifiers;
};

// The system's global hotkey service: grabs key combinations for the whole desktop and calls
// back when one is pressed. Calls run on the UI thread; each `done` runs exactly once, there too,
// with an empty text on success or the reason it failed. Never throws.
class GlobalHotkeyBackend : public PlatformService {
public:
    using Done = std::function<void(const QString &error)>;
    using Pressed = std::function<void()>;

    GlobalHotkeyBackend() : PlatformService(ServiceKind::Hotkeys) {}

    // Why nothing can be grabbed here; empty while the service works.
    virtual QString unavailableReason() const { return {}; }

    // Grabs `hotkey`; `pressed` runs on every press until the next unregisterAll. A combination
    // another program holds fails with a text that says so.
    virtual void registerHotkey(const GlobalHotkey &hotkey, Pressed pressed, Done done) = 0;
    // Releases every combination this process grabbed.
    virtual void unregisterAll(Done done) = 0;

    // How key presses map to the keys this service grabs; null where it cannot tell.
    virtual const UnshiftedKeyReader *keyReader() const { return nullptr; }
};

// The service where the desktop offers none (a Wayland session, no display): it reports
// "unavailable" with its reason, refuses every registration and has nothing to release.
class NullGlobalHotkeyBackend final : public GlobalHotkeyBackend {
public:
    explicit NullGlobalHotkeyBackend(QString reason) : m_reason(std::move(reason)) {}

    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }

    void registerHotkey(const GlobalHotkey &hotkey, Pressed pressed, Done done) override;
    void unregisterAll(Done done) override;

private:
    QString m_reason;
};

} // namespace kestrevan::platform
