/*
 * Drives the guided tour through stops 0 to 30 by changing the stop, mode and active state in
 * memory, sending each step to the event logger and then notifying listeners. maybeStart or replay
 * opens the full tour, next and back move it, and pauseUntilSessionEnd hands over to
 * resumeFromSessionEnd; the mini tour has its own start and end. All store access goes through
 * write, readFlag and storedMode, which turn a standard exception into a plain answer. Events read
 * the stop and mode at the moment of the call, so a method that changes them does so before it
 * logs.
 */
#include "presentation/providers/tour_provider.h"

#include "core/services/storage_service.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>

#include <exception>

namespace kestrevan {

namespace {

void tourDebugLine(const QString &line)
{
    qDebug().noquote() << "[TOUR] " + line;
}

} // namespace

TourProvider::TourProvider(StorageService *storage, EventLogger logEvent)
    : m_storage(storage), m_logEvent(std::move(logEvent))
{
}

bool TourProvider::maybeStart()
{
    if (m_active) {
        tourDebugLine(QStringLiteral("should show tour: no (already active)"));
        return false;
    }
    // A missing store or a failed read counts as not seen, so the tour starts in those cases too.
    if (hasSeenTour()) {
        tourDebugLine(QStringLiteral("should show tour: false (already seen)"));
        return false;
    }
    tourDebugLine(QStringLiteral("should show tour: true (first launch)"));
    m_active = true;
    m_stopIndex = 0;
    // Set before the events below, which carry the mode. The start does not depend on the mode
    // being stored.
    setMode(TourMode::firstRun);
    logEvent(QStringLiteral("tour_started"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
    return true;
}

void TourProvider::next()
{
    if (!m_active)
        return;
    // The last stop has nothing after it: going from 29 shows stop 30, and the next call completes
    // the tour.
    if (m_stopIndex == kLastStop) {
        complete();
        return;
    }
    ++m_stopIndex;
    tourDebugLine(QStringLiteral("advanced to stop %1").arg(m_stopIndex));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
}

void TourProvider::back()
{
    // The mini tour has its own lower end: from stop 16 it goes back to 15 and stays there, while
    // the full tour can go on from 15 to 14.
    if (!m_active || m_stopIndex == 0 || (m_miniTour && m_stopIndex <= kFirstSessionEndStop))
        return;
    --m_stopIndex;
    tourDebugLine(QStringLiteral("went back to stop %1").arg(m_stopIndex));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
}

bool TourProvider::skip()
{
    if (!m_active)
        return true;
    tourDebugLine(QStringLiteral("skipped at stop %1").arg(m_stopIndex));
    logEvent(QStringLiteral("tour_skipped"));
    // Kept before the flag is cleared, because it decides below which of the two store flags is
    // written.
    const bool wasMiniTour = m_miniTour;
    m_active = false;
    m_miniTour = false;
    if (!write([](StorageService &s) { s.setWelcomeTourPausedAtSessionEnd(false); }))
        return false;
    // Skipping the mini tour leaves the full tour's completion as it was.
    const bool written = wasMiniTour ? write([](StorageService &s) { s.setWelcomeTourSessionEndSeen(true); })
                                     : write([](StorageService &s) { s.setWelcomeTourCompleted(true); });
    if (!written)
        return false;
    notifyListeners();
    return true;
}

bool TourProvider::complete()
{
    if (!m_active)
        return true;
    tourDebugLine(QStringLiteral("completed at stop %1").arg(m_stopIndex));
    logEvent(QStringLiteral("tour_completed"));
    m_active = false;
    // The pause flag goes first, and a failure there leaves completion unwritten. If only the
    // second write fails, the store still counts the tour as not completed and maybeStart can
    // start it again.
    if (!write([](StorageService &s) { s.setWelcomeTourPausedAtSessionEnd(false); }) ||
        !write([](StorageService &s) { s.setWelcomeTourCompleted(true); }))
        return false;
    notifyListeners();
    return true;
}

bool TourProvider::pauseUntilSessionEnd()
{
    // The stop is not stored with the pause: resumeFromSessionEnd begins at stop 15 wherever the
    // pause was made.
    if (!m_active)
        return true;
    tourDebugLine(QStringLiteral("paused at stop %1 until session end").arg(m_stopIndex));
    logEvent(QStringLiteral("tour_paused"));
    m_active = false;
    if (!write([](StorageService &s) { s.setWelcomeTourPausedAtSessionEnd(true); }))
        return false;
    notifyListeners();
    return true;
}

void TourProvider::notifyAnchorActionTaken(int stopIndex)
{
    // Drops a report that comes late or from another element: an action for stop 18 does nothing
    // once the tour is at 19.
    if (!m_active || stopIndex != m_stopIndex)
        return;
    tourDebugLine(QStringLiteral("anchor-action taken at stop %1").arg(stopIndex));
    if (stopIndex == kLaunchGameStop)
        pauseUntilSessionEnd();
    else
        next();
}

void TourProvider::jumpToGameAnalysis()
{
    if (!m_active)
        return;
    // Goes forward or back to stop 18 from wherever the active tour is; from stop 14 this passes
    // over the session-end stops 15 to 17.
    m_stopIndex = kGameAnalysisStop;
    tourDebugLine(QStringLiteral("jumped to Game Analysis at stop %1").arg(kGameAnalysisStop));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
}

bool TourProvider::markSessionEndStopsSeen()
{
    // Saves a needless write. A failed read counts as not seen, so the flag is then written again.
    if (hasSeenSessionEndStops())
        return true;
    return write([](StorageService &s) { s.setWelcomeTourSessionEndSeen(true); });
}

bool TourProvider::completeMiniTour()
{
    // A full tour that passes through the same stops is not ended here.
    if (!m_active || !m_miniTour)
        return true;
    tourDebugLine(QStringLiteral("mini-tour completed at stop %1").arg(m_stopIndex));
    logEvent(QStringLiteral("tour_completed"));
    m_active = false;
    m_miniTour = false;
    if (!write([](StorageService &s) { s.setWelcomeTourSessionEndSeen(true); }))
        return false;
    notifyListeners();
    return true;
}

void TourProvider::startSessionEndMiniTour()
{
    // The stored flags are not looked at, so a caller that wants the mini tour only once has to
    // ask hasSeenSessionEndStops first.
    if (m_active)
        return;
    m_active = true;
    m_miniTour = true;
    m_mode = TourMode::sessionEnd; // in memory only: a resumed full tour keeps its stored mode
    m_stopIndex = kFirstSessionEndStop;
    tourDebugLine(QStringLiteral("mini-tour started at stop %1").arg(kFirstSessionEndStop));
    logEvent(QStringLiteral("tour_session_end_started"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
}

bool TourProvider::resumeFromSessionEnd()
{
    if (m_active || !isPausedAtSessionEnd())
        return true;
    tourDebugLine(QStringLiteral("resuming from session end at stop %1").arg(kFirstSessionEndStop));
    m_active = true;
    m_stopIndex = kFirstSessionEndStop;
    // After a restart m_mode is back at firstRun, so a paused replay gets its mode from the store.
    // Without a readable, known name the current mode stays.
    if (const auto stored = tourModeFromWireName(storedMode()))
        m_mode = *stored;
    if (!write([](StorageService &s) { s.setWelcomeTourPausedAtSessionEnd(false); }))
        return false;
    logEvent(QStringLiteral("tour_resumed"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
    return true;
}

bool TourProvider::replay()
{
    // The store is reset before anything in memory, so a failed write leaves a running tour at its
    // stop and in its mode. Flags cleared before the failure stay cleared.
    if (!write([](StorageService &s) { s.setWelcomeTourCompleted(false); }) ||
        !write([](StorageService &s) { s.setWelcomeTourPausedAtSessionEnd(false); }) ||
        !write([](StorageService &s) { s.setWelcomeTourSessionEndSeen(false); }))
        return false;
    m_active = true;
    m_miniTour = false;
    setMode(TourMode::replay);
    m_stopIndex = 0;
    tourDebugLine(QStringLiteral("replay triggered"));
    logEvent(QStringLiteral("tour_started"));
    logEvent(QStringLiteral("tour_stop_viewed"));
    notifyListeners();
    return true;
}

bool TourProvider::hasSeenTour() const
{
    return readFlag(&StorageService::isWelcomeTourCompleted);
}

bool TourProvider::hasSeenSessionEndStops() const
{
    return readFlag(&StorageService::isWelcomeTourSessionEndSeen);
}

bool TourProvider::isPausedAtSessionEnd() const
{
    return readFlag(&StorageService::isWelcomeTourPausedAtSessionEnd);
}

bool TourProvider::readFlag(bool (StorageService::*flag)() const) const
{
    // Without a store the tour therefore looks neither completed nor paused.
    if (!m_storage)
        return false;
    try {
        return (m_storage->*flag)();
    } catch (const std::exception &error) {
        // The store passes these read failures on unreported; a view must never see them.
        qWarning().noquote() << "[TOUR] reading a tour flag failed (read as false):"
                             << SecretRedactor::redact(QString::fromUtf8(error.what()));
        return false;
    }
}

std::optional<QString> TourProvider::storedMode() const
{
    if (!m_storage)
        return std::nullopt;
    try {
        return m_storage->welcomeTourMode();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TOUR] reading the tour mode failed (kept the current mode):"
                             << SecretRedactor::redact(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

void TourProvider::setMode(TourMode mode)
{
    m_mode = mode;
    // Not waited for: a failed write of the mode is the store's to report and goes no further.
    write([mode](StorageService &s) { s.setWelcomeTourMode(wireName(mode)); });
}

void TourProvider::logEvent(const QString &name) const
{
    if (!m_logEvent)
        return;
    // The stop index counts from 0, so the last stop is sent as 30 beside a total of 31.
    m_logEvent(name, {{QStringLiteral("stop_index"), m_stopIndex},
                      {QStringLiteral("tour_mode"), wireName(m_mode)},
                      {QStringLiteral("total_stops"), kTotalStops}});
}

bool TourProvider::write(const std::function<void(StorageService &)> &work)
{
    // Counts as written, so that callers go on to notify their listeners and the tour also works
    // without a store.
    if (!m_storage)
        return true;
    try {
        work(*m_storage);
        return true;
    } catch (const std::exception &) {
        // The store reported the failure before it raised it again.
        return false;
    }
}

} // namespace kestrevan
