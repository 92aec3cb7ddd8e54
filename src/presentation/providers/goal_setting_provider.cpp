#include "presentation/providers/goal_setting_provider.h"

#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/performance_provider.h"

#include <QDebug>
#include <QRegularExpression>

namespace kestrevan {

void GoalSettingProvider::updateAuth(const QString &token, const QString &steamId)
{
    const QString previousId = m_auth.steamId;
    const bool hadId = m_auth.seen && !previousId.isEmpty();
    if (!m_auth.replace(token, steamId))
        return;
    if (steamId != previousId) {
        if (m_coach.forgetUserSettings)
            m_coach.forgetUserSettings();
        if (hadId && m_coach.clearCoachPlayer)
            m_coach.clearCoachPlayer();
    }
    if (!token.isEmpty())
        m_hasRepository = true;
    if (!steamId.isEmpty() && !m_coachStarted) {
        m_coachStarted = true;
        m_backendStatus = QStringLiteral("Starting backend...");
        if (m_coach.startCoach)
            m_coach.startCoach();
    }
}

void GoalSettingProvider::setProviders(PerformanceProvider *performance, GameAnalysisProvider *gameAnalysis)
{
    m_performance = performance;
    m_gameAnalysis = gameAnalysis;
}

QFuture<void> GoalSettingProvider::stopBackend()
{
    QFuture<void> stopping = QtFuture::makeReadyFuture();
    try {
        if (m_coach.stopCoach)
            stopping = m_coach.stopCoach();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[GoalSetting] stopBackend failed:" << error.what();
    }
    setBackendReady(false);
    return stopping;
}

void GoalSettingProvider::requestSessionNavigation()
{
    m_pendingNavigation = true;
    notifyListeners();
}

void GoalSettingProvider::clearPendingNavigation()
{
    m_pendingNavigation = false;
    notifyListeners();
}

void GoalSettingProvider::setBackendReady(bool ready)
{
    if (ready == m_backendReady)
        return;
    m_backendReady = ready;
    notifyListeners();
}

void GoalSettingProvider::setBackendStatus(const QString &status)
{
    if (status == m_backendStatus)
        return;
    m_backendStatus = status;
    notifyListeners();
}

void GoalSettingProvider::setDownloadProgress(double progress, const QString &status)
{
    if (progress == m_downloadProgress && status == m_downloadStatus)
        return;
    m_downloadProgress = progress;
    m_downloadStatus = status;
    notifyListeners();
}

std::optional<QString> GoalSettingProvider::friendlyBackendStatus(const QString &line)
{
    static const QString kUserMessage = QStringLiteral("UIMSG - ");
    if (line.startsWith(kUserMessage)) {
        const QString rest = line.mid(kUserMessage.size()).trimmed();
        return rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
    }
    if (line.contains(QLatin1String("INFO"))) {
        static const QRegularExpression info(QStringLiteral("INFO\\s*-\\s*(.+)"));
        const auto match = info.match(line);
        if (match.hasMatch()) {
            const QString text = match.captured(1).trimmed();
            if (!text.isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

} // namespace kestrevan
