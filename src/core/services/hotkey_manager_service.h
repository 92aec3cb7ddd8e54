#pragma once

#include "data/models/hotkey_binding_model.h"
#include "platform/global_hotkey_backend.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class ErrorSink;

// The global role hotkeys: five system-wide combinations, one per role position, each of which
// tells the coach the role the player is on while the game has the keyboard. The binding set is
// the caller's; every registerAll is handed all of it and starts by releasing everything.
//
// Register and unregister calls run one after another in the order they were made, so the last
// call decides what stays grabbed even when an earlier one is still waiting on the system.
class HotkeyManagerService : public QObject {
    Q_OBJECT
public:
    // `error` is always null: releasing never fails for the caller.
    using Done = std::function<void(const std::exception_ptr &error)>;
    using Registered = std::function<void(int count)>;
    using BoolDone = std::function<void(bool)>;

    struct Dependencies {
        // The system's hotkey service, asked at each step; none or null: there is none.
        std::function<platform::GlobalHotkeyBackend *()> backend;
        // Sends a role to the coach; true only when the coach took it. Default: the coach service.
        std::function<void(const QString &role, BoolDone done)> roleOverride;
        std::function<void(const QString &event, const QVariantMap &parameters)> logEvent;
        ErrorSink *errors = nullptr;
        // A console line; default: the debug console.
        std::function<void(const QString &line)> print;
    };

    static constexpr int kPositions = 5;
    static constexpr char kFiredEvent[] = "b_role_override_hotkey_fired";
    static constexpr char kRegisterFailedReason[] = "hotkey_register_failed";
    static constexpr char kOverrideFailedReason[] = "role_override_hotkey_failed";

    // Without dependencies: no hotkey service, the coach service for roles, the console.
    HotkeyManagerService();
    explicit HotkeyManagerService(Dependencies dependencies, QObject *parent = nullptr);
    ~HotkeyManagerService() override;

    static HotkeyManagerService &instance();

    // The role text sent for a position 1..5; none for any other.
    static std::optional<QString> roleFor(int position);
    // The conversion tables, matched after lower-casing; none for a name they do not hold.
    static std::optional<platform::HotkeyModifier> modifierFor(const QString &name);
    static std::optional<Qt::Key> keyFor(const QString &name);
    // Every key name the key table holds.
    static QStringList keyNames();
    // The name a binding stores for `key` (one of keyNames: "1", "q", "f5", "enter", "up", ...);
    // none for a key the hotkeys do not use.
    static std::optional<QString> keyNameFor(Qt::Key key);

    // True after a registerAll that registered at least one position, until the next release.
    bool active() const { return m_active; }

    // Replaces every global hotkey of the process with the role hotkeys of `bindings`; `done`
    // gets how many positions were registered (0 to 5).
    void registerAll(const HotkeyBindingModel &bindings, Registered done = {});
    // Releases every global hotkey of the process. A failure of the system is only printed.
    void unregisterAll(Done done = {});
    void dispose(Done done = {});

private:
    struct Registration;
    using Operation = std::function<void(std::function<void()> finished)>;

    void enqueue(Operation operation);
    void runNext();

    void release(std::function<void()> then);
    void registerPosition(std::shared_ptr<Registration> run);
    void finishRegistration(const std::shared_ptr<Registration> &run);
    QList<platform::HotkeyModifier> convertModifiers(const QStringList &names) const;
    std::optional<Qt::Key> convertKey(const QString &name) const;

    void onPressed(int position);
    void reportOverrideError(const QString &error);

    platform::GlobalHotkeyBackend &backend();
    void print(const QString &line) const;

    Dependencies m_deps;
    std::unique_ptr<platform::NullGlobalHotkeyBackend> m_none;
    bool m_active = false;
    std::deque<Operation> m_queue;
    bool m_running = false;
};

} // namespace kestrevan
