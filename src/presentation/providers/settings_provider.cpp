/*
 * Sends diagnostics reports through a repository made for the current token and keeps the outcome
 * for the settings screen. An upload needs a repository from updateAuth first. Listeners are
 * notified when it starts and again when its answer arrives, and a success adds the time that
 * isRateLimited later prunes and counts.
 */
#include "presentation/providers/settings_provider.h"

#include "core/utils/clock.h"

namespace kestrevan {

SettingsProvider::SettingsProvider(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

SettingsProvider::~SettingsProvider() = default;

void SettingsProvider::updateAuth(const QString &token)
{
    // The held token starts empty, so an empty first token returns here and leaves no repository.
    if (token == m_token)
        return;
    m_token = token;
    m_repository = m_deps.makeRepository ? m_deps.makeRepository(token) : nullptr;
}

QDateTime SettingsProvider::now() const
{
    return (m_deps.clock ? *m_deps.clock : Clock::instance()).wallNow();
}

bool SettingsProvider::isRateLimited()
{
    const QDateTime current = now();
    // Whole hours: an upload 59 min 59 s ago still counts.
    m_uploadTimes.removeIf([&current](const QDateTime &sent) { return sent.secsTo(current) / 3600 >= 1; });
    return m_uploadTimes.size() >= kReportsPerHour;
}

void SettingsProvider::uploadDiagnostics()
{
    if (m_uploading || !m_repository)
        return;
    m_error.reset();
    m_ticketId.reset();
    m_uploading = true;
    notifyListeners();

    // The repository may be replaced while this one is sending; it finishes all the same.
    std::shared_ptr<SettingsRepository> repository = m_repository;
    // The captured pointer keeps this repository alive until its answer, even after updateAuth
    // drops it.
    repository->uploadDiagnostics(m_token, this, [this, repository](const DiagnosticsUploadResult &result) {
        m_uploading = false;
        if (result.response) {
            m_ticketId = result.response->ticketId;
            m_uploadTimes.append(now());
        } else {
            // A failure without text still needs something to show, hence the fallback.
            const QString message = result.failure ? result.failure->message() : QString();
            m_error = message.isEmpty() ? kUploadFailed : message;
        }
        notifyListeners();
    });
}

} // namespace kestrevan
