#pragma once

#include "presentation/providers/change_notifier.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class GsiService;
class StorageService;

// The set-up states, in their declared order.
enum class GsiSetupState { Initial, PermissionRequired, Searching, CreatingConfig, Verifying, Success, Error };

QString gsiSetupStateName(GsiSetupState state);

// First-run game-integration set-up: finds the Dota 2 installation, writes the game-state config
// into it through the game-state service it is given, and records the finished set-up in the store. One
// lives as long as the application; every change of `state` notifies. All work runs on the UI
// thread; the pauses run on the clock, so each step stays on screen long enough to be read.
class GsiSetupProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSearchPause{500};
    static constexpr std::chrono::milliseconds kWritePause{300};
    static constexpr std::chrono::milliseconds kVerifyPause{300};

    // Not owned; the composition root fills them. Without a game-state service every step ends
    // in `Error`; without a store nothing is recorded.
    struct Dependencies {
        GsiService *gsi = nullptr;
        StorageService *storage = nullptr;
        Clock *clock = nullptr; // none: the process clock
    };

    GsiSetupProvider() = default;
    explicit GsiSetupProvider(Dependencies dependencies);
    ~GsiSetupProvider() override;

    GsiSetupState state() const { return m_state; }
    std::optional<QString> dotaPath() const { return m_dotaPath; }
    std::optional<QString> configPath() const { return m_configPath; }

    // The screen was entered: asks for permission.
    void startSetup();
    // The automatic set-up: search, write, check. `done` runs after the last notification.
    void onPermissionGranted(std::function<void()> done = {});
    // Whether the folder is a Dota 2 installation (not its parent, not one of its sub-folders).
    void validateManualPath(const QString &folder, std::function<void(bool)> done);
    // The write and check for a folder the user picked; `dotaPath` is kept only when it worked.
    void setupWithManualPath(const QString &folder, std::function<void()> done = {});
    // Records a successful set-up in the store and resets; false (nothing recorded) unless the
    // set-up succeeded, and false with `error` when the store failed.
    bool confirmSuccess();
    void reset();

    // Test hook: puts the provider in a state without running a step.
    void setState(GsiSetupState state);

private:
    void writeConfig(const QString &folder, std::function<void()> done);
    void finish(GsiSetupState state, const std::function<void()> &done);
    void enter(GsiSetupState state);
    void pause(std::chrono::milliseconds delay, std::function<void()> then);
    Clock &clock() const;

    Dependencies m_with;
    GsiSetupState m_state = GsiSetupState::Initial;
    std::optional<QString> m_dotaPath;
    std::optional<QString> m_configPath;
};

} // namespace kestrevan
