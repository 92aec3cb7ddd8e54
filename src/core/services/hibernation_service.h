#pragma once

#include <QObject>
#include <QString>

namespace kestrevan {

enum class HibernationState {
    Awake,
    Hibernating, // the window is minimised for a match
};

// "awake" or "hibernating".
QString hibernationStateName(HibernationState state);

// The process-wide hibernation service: whether the window is hidden for a match. Anyone may read
// the state at any moment; reading never fails and never waits. The window steps that move the
// state (hibernate, wake) belong to the application shell.
class HibernationService final : public QObject {
    Q_OBJECT

public:
    explicit HibernationService(QObject *parent = nullptr) : QObject(parent) {}

    // The one start-up created (awake).
    static HibernationService &instance();

    HibernationState state() const noexcept { return m_state; }
    bool isHibernating() const noexcept { return m_state == HibernationState::Hibernating; }

    // Test hook: moves the state as a hibernate or wake sequence would.
    void setStateForTesting(HibernationState state) { setState(state); }

signals:
    // One emission per change, in order, after the state was set.
    void stateChanged(kestrevan::HibernationState state);

private:
    void setState(HibernationState state);

    HibernationState m_state = HibernationState::Awake;
};

} // namespace kestrevan
