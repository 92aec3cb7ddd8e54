#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kestrevan {

// The application's lifecycle, as the window system sees it.
enum class LifecycleState {
    Resumed,  // visible and focused
    Inactive, // visible, another application has the focus
    Hidden,   // minimised or hidden
    Paused,
    Detached,
};

// "resumed", "inactive", "hidden", "paused", "detached".
QString lifecycleStateName(LifecycleState state);

// The one rule for "in the foreground": only a resumed application, or one whose state is not known yet.
bool lifecycleIsForeground(std::optional<LifecycleState> state);

// The lifecycle state. The UI layer feeds the process's one from the window and the platform; logic
// that must not depend on widgets (the performance monitor, timers) reads it and listens here.
class AppLifecycle final : public QObject {
    Q_OBJECT

public:
    explicit AppLifecycle(QObject *parent = nullptr) : QObject(parent) {}

    // The one the composition root installed.
    static AppLifecycle &instance();

    // Absent until the platform has reported a state.
    std::optional<LifecycleState> state() const { return m_state; }
    bool isForeground() const { return lifecycleIsForeground(m_state); }

    // Records a new state; notifies only when it differs from the current one.
    void setState(LifecycleState state);

    // Test hook: back to "not yet known", without notifying.
    void resetForTesting() { m_state.reset(); }

signals:
    void stateChanged(kestrevan::LifecycleState state);

private:
    std::optional<LifecycleState> m_state;
};

// Hands `state` to the lifecycle as if the platform had reported it, when it differs from the
// current one: every observer is told, as for a real change. True when the lifecycle now is
// `state` after such a hand-over; false when no change was needed or anything failed (an observer
// that throws included). Never throws.
bool postLifecycleIfChanged(AppLifecycle &lifecycle, LifecycleState state);
// The same for the lifecycle the composition root installed.
bool postLifecycleIfChanged(LifecycleState state);

} // namespace kestrevan
