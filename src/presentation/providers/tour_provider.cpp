#include "presentation/providers/tour_provider.h"

#include "core/di/process_instance.h"
#include "core/services/analytics_service.h"
#include "core/services/storage_service.h"

#include <QVariantMap>

namespace kestrevan {

TourProvider::TourProvider()
    : TourProvider(
          [] {
              auto *storage = ProcessInstance<StorageService>::find();
              return storage && storage->isWelcomeTourCompleted();
          },
          [](const QString &name, const QVariantMap &parameters) {
              if (auto *analytics = ProcessInstance<AnalyticsService>::find())
                  analytics->logEvent(name, parameters);
          })
{
}

TourProvider::TourProvider(std::function<bool()> completedBefore,
                           std::function<void(const QString &, const QVariantMap &)> logEvent)
    : m_completedBefore(std::move(completedBefore)), m_logEvent(std::move(logEvent))
{
}

bool TourProvider::maybeStart()
{
    if (m_active || (m_completedBefore && m_completedBefore()))
        return false;
    m_active = true;
    m_paused = false;
    m_stop = 0;
    m_mode = Mode::FirstRun;
    if (m_logEvent)
        m_logEvent(QStringLiteral("tour_started"), {{QStringLiteral("mode"), QStringLiteral("first_run")}});
    viewStop();
    notifyListeners();
    return true;
}

void TourProvider::notifyAnchorActionTaken(int stopIndex)
{
    if (!m_active || m_paused || stopIndex != m_stop)
        return;
    if (stopIndex == kSessionEndStop) {
        m_paused = true;
    } else {
        ++m_stop;
        viewStop();
    }
    notifyListeners();
}

void TourProvider::viewStop()
{
    if (m_logEvent)
        m_logEvent(QStringLiteral("tour_stop_viewed"), {{QStringLiteral("stop"), m_stop}});
}

} // namespace kestrevan
