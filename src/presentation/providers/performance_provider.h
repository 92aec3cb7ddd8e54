#pragma once

#include "data/models/player_stats/player_stats_response_model.h"
#include "presentation/providers/change_notifier.h"

#include <QString>

#include <optional>

namespace kestrevan {

// The player's performance profile. A later change brings its repository and loading; here it
// holds the sign-in inputs, the statistics and the state the shell reads.
class PerformanceProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    enum class State { Initial, Loading, Loaded, Error };

    PerformanceProvider() = default;

    // Rebuilds the data stack when any of the three changed; the new-signup flag is only a trigger.
    void updateAuth(const QString &token, bool newSignup, const QString &steamId);
    // Loads the statistics; nothing before sign-in has built the data stack.
    void loadPlayerStats(const QString &steamId);
    // Forgets statistics, failure, state, Steam id, token and data stack; notifies.
    void reset();

    // Stores statistics as a load would; notifies.
    void setStats(std::optional<PlayerStatsResponseModel> stats);
    std::optional<QString> rankName() const;

    const std::optional<PlayerStatsResponseModel> &stats() const { return m_stats; }
    State state() const { return m_state; }
    QString steamId() const { return m_steamId; }
    QString token() const { return m_token; }
    bool hasRepository() const { return m_hasRepository; }
    // How often the data stack was built, for the wiring's callers.
    int dataStackBuilds() const { return m_builds; }

private:
    QString m_token;
    QString m_steamId;
    bool m_newSignup = false;
    bool m_hasRepository = false;
    int m_builds = 0;
    State m_state = State::Initial;
    std::optional<PlayerStatsResponseModel> m_stats;
    std::optional<QString> m_failure;
};

} // namespace kestrevan
