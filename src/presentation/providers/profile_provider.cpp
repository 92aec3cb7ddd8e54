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

void ProfileProvider::isProfilePublic()
{
    if (!m_check || m_checking || m_auth.steamId.isEmpty())
        return;
    m_checking = true;
    m_hasChecked = false;
    m_status.reset();
    m_failed = false;
    notifyListeners();
    const int generation = m_generation;
    QPointer<ProfileProvider> self(this);
    m_check(m_auth.steamId, [self, generation](std::optional<int> status, bool failed) {
        if (!self)
            return;
        if (self->m_generation != generation)
            return; // signed out or another player since: the answer is not theirs
        self->m_checking = false;
        self->setCheckAnswer(status, failed);
    });
}

void ProfileProvider::setCheckAnswer(std::optional<int> status, bool failed)
{
    m_hasChecked = true;
    m_status = failed ? std::nullopt : status;
    m_failed = failed;
    notifyListeners();
}

void ProfileProvider::clearState()
{
    m_checking = false;
    m_hasChecked = false;
    m_status.reset();
    m_failed = false;
    ++m_generation;
}

} // namespace kestrevan
