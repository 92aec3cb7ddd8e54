#pragma once

#include "core/services/coach/status/coach_lifecycle.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CoachLifecycleNotifier;

// The chip text while the coach is being restarted, by the cause of the restart.
QString coachReconnectingLabel(std::optional<CoachRecoveryCause> cause);

// The app bar's word on the coach when something is wrong: a chip while it restarts (only with
// `showReconnecting`), "Coach unavailable" with a Retry button when automatic restarts have
// stopped, nothing otherwise. It keeps no state: every change of the lifecycle rebuilds it.
class CoachHealthIndicator : public QWidget {
    Q_OBJECT

public:
    static inline const QString kSyncIcon = QStringLiteral(":/assets/icons/sync.svg");
    static inline const QString kErrorIcon = QStringLiteral(":/assets/icons/error-outline.svg");
    static inline const QString kRetryKey = QStringLiteral("coach-health-retry");
    static inline const QString kChipName = QStringLiteral("coach-health-chip");

    enum class Shown { Nothing, Reconnecting, Unavailable };

    // `canRetry` and `retry` reach the recovery supervisor through the backend service.
    CoachHealthIndicator(const CoachLifecycleNotifier &notifier, std::function<bool()> canRetry,
                         std::function<void()> retry, bool showReconnecting = false, QWidget *parent = nullptr);

    bool showReconnecting() const { return m_showReconnecting; }
    Shown shown() const { return m_shown; }
    int buildCount() const { return m_builds; }

private:
    void rebuild();

    QPointer<const CoachLifecycleNotifier> m_notifier;
    std::function<bool()> m_canRetry;
    std::function<void()> m_retry;
    bool m_showReconnecting;
    Shown m_shown = Shown::Nothing;
    QPointer<QWidget> m_content;
    int m_builds = 0;
};

} // namespace kestrevan
