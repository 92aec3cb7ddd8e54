#include "presentation/providers/profile_provider.h"

#include "presentation/providers/performance_provider.h"

namespace kestrevan {

ProfileProvider::ProfileProvider(PerformanceProvider &performance) : m_performance(&performance) {}

void ProfileProvider::updateAuth(const QString &token, bool signedIn, const QString &steamId)
{
    const QString previousId = m_auth.steamId;
    const bool wasSignedIn = m_signedIn;
    const bool changed = m_auth.replace(token, steamId) || signedIn != m_signedIn;
    m_signedIn = signedIn;
    if (!changed)
        return;
    if (!signedIn || steamId != previousId || !wasSignedIn)
        clearState();
}

void ProfileProvider::reset()
{
    clearState();
    notifyListeners();
}

void ProfileProvider::clearState()
{
    m_status.reset();
    m_failed = false;
    ++m_generation;
}

} // namespace kestrevan
