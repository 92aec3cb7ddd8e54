#pragma once

#include "presentation/providers/change_notifier.h"

#include <QVariantMap>

#include <functional>

namespace kestrevan {

// The guided tour. A later change brings its stops and copy; here it starts, advances and pauses.
class TourProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr int kSessionEndStop = 14;

    enum class Mode { None, FirstRun };

    // `completedBefore` answers whether the tour was completed before (default: the store);
    // `logEvent` sends an analytics event (default: the analytics service).
    TourProvider();
    TourProvider(std::function<bool()> completedBefore, std::function<void(const QString &, const QVariantMap &)> logEvent);

    // Starts the first-run tour at stop 0 unless one is active or it was completed before.
    bool maybeStart();
    // Ignored unless active at `stopIndex`. The session-end stop pauses until the session ends;
    // any other stop moves on.
    void notifyAnchorActionTaken(int stopIndex);

    bool isActive() const { return m_active; }
    bool isPaused() const { return m_paused; }
    int stopIndex() const { return m_stop; }
    Mode mode() const { return m_mode; }

private:
    void viewStop();

    std::function<bool()> m_completedBefore;
    std::function<void(const QString &, const QVariantMap &)> m_logEvent;
    bool m_active = false;
    bool m_paused = false;
    int m_stop = 0;
    Mode m_mode = Mode::None;
};

} // namespace kestrevan
