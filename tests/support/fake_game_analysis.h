#pragma once

#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/game_analysis_provider.h"

#include <QStringList>

namespace kestrevan::test {

// A match-history repository that only records what it is asked; nothing is ever answered.
class SilentGameAnalysisRepository final : public GameAnalysisRepository {
public:
    void getGameAnalysis(const QString &steamId, QObject *, Done) override { loads << steamId; }
    void refreshGameAnalysis(const QString &steamId, QObject *, Done) override { refreshes << steamId; }
    void getGameAnalysisPage(const QString &steamId, int, int, QObject *, Done) override { pages << steamId; }

    QStringList loads;
    QStringList refreshes;
    QStringList pages;
};

// A provider's dependencies that hand out `repository` for every token.
inline GameAnalysisProviderDependencies silentGameHistory(std::shared_ptr<SilentGameAnalysisRepository> repository)
{
    GameAnalysisProviderDependencies dependencies;
    dependencies.makeRepository = [repository](const QString &) { return repository; };
    return dependencies;
}

} // namespace kestrevan::test
