#pragma once

#include "core/services/coach/status/coach_lifecycle.h"

#include <QObject>

#include <optional>

namespace kestrevan {

// The coach's health as the views see it: a lifecycle value and, while reconnecting or
// degraded, the cause. Listeners always see a new cause together with its value.
class CoachLifecycleNotifier : public QObject {
    Q_OBJECT

public:
    explicit CoachLifecycleNotifier(QObject *parent = nullptr) : QObject(parent) {}

    CoachLifecycle value() const { return m_value; }
    std::optional<CoachRecoveryCause> cause() const { return m_cause; }

    // The cause is kept only with `reconnecting` and `degraded`.
    void set(CoachLifecycle value, std::optional<CoachRecoveryCause> cause = std::nullopt);

signals:
    void changed();

private:
    CoachLifecycle m_value = CoachLifecycle::stopped;
    std::optional<CoachRecoveryCause> m_cause;
};

} // namespace kestrevan
