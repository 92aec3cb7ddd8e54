#pragma once

#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_mode.h"
#include "presentation/providers/change_notifier.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrevan {

class StorageService;

// The guided tour's state: whether a tour is showing, at which stop of kTourStops(), whether it is
// the session-end mini tour (stops 15-17) and in which mode it runs. Its progress lives in four
// cache-store keys, so the tour runs once, pauses at the Launch Game stop until the user is back
// from a coached match, and can be replayed. Every step goes to product analytics with the stop,
// the mode and the number of stops. It also holds the registry where screens attach the elements
// the stops highlight.
//
// Operations that write the store stop at a failed write: the in-memory change and the event have
// happened, the later writes and the notification do not. The store has reported the failure;
// they answer false then. Listeners are notified once after every change they can see.
class TourProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr int kTotalStops = 31;
    static constexpr int kLastStop = 30;           // settings.delete_account: next completes
    static constexpr int kLaunchGameStop = 14;     // goals.launch_game: its anchor action pauses
    static constexpr int kFirstSessionEndStop = 15; // session.summary: where resume and mini tour begin
    static constexpr int kLastSessionEndStop = 17; // session.view_full_match
    static constexpr int kGameAnalysisStop = 18;   // main_tabs.game_analysis: the jump from 14

    using EventLogger = std::function<void(const QString &name, const QVariantMap &properties)>;

    // `storage` may be null (flags read false, writes do nothing); it must outlive the provider.
    // `logEvent` may be empty (nothing is logged).
    TourProvider(StorageService *storage, EventLogger logEvent);

    // Starts the first-run tour at stop 0 unless one is active or the tour was completed.
    bool maybeStart();
    void next();
    void back();
    bool skip();
    bool complete();
    bool pauseUntilSessionEnd();
    // The user used the real element of stop `stopIndex`: ignored unless that is the current stop.
    // The Launch Game stop pauses until the session ends; any other stop moves on.
    void notifyAnchorActionTaken(int stopIndex);
    void jumpToGameAnalysis();
    bool markSessionEndStopsSeen();
    bool completeMiniTour();
    void startSessionEndMiniTour();
    bool resumeFromSessionEnd();
    // Restarts the full tour at stop 0 from any state, an active tour included.
    bool replay();

    // Read from the store on every call.
    bool hasSeenTour() const;
    bool hasSeenSessionEndStops() const;
    bool isPausedAtSessionEnd() const;

    bool isActive() const { return m_active; }
    int stopIndex() const { return m_stopIndex; }
    bool isMiniTour() const { return m_miniTour; }
    TourMode mode() const { return m_mode; }

    TourAnchorRegistry &anchors() { return m_anchors; }

private:
    void setMode(TourMode mode);
    void logEvent(const QString &name) const;
    // A stored flag; a failed read reads as false.
    bool readFlag(bool (StorageService::*flag)() const) const;
    std::optional<QString> storedMode() const;
    // Runs one store write; false when it failed.
    bool write(const std::function<void(StorageService &)> &work);

    StorageService *m_storage;
    EventLogger m_logEvent;
    bool m_active = false;
    int m_stopIndex = 0;
    bool m_miniTour = false;
    TourMode m_mode = TourMode::firstRun;
    TourAnchorRegistry m_anchors;
};

} // namespace kestrevan
