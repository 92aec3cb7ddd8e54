// The custom role tab alone: nothing picked (the placeholder), and carry with mid picked.
#include "../gallery_registry.h"
#include "goal_fixtures.h"

#include "core/utils/game_data/hero_icon_helper.h"
#include "data/repositories/goal_settings_repository.h"
#include "page_surface.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/screens/goals/custom_goal_setting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Answers at once with fixed meta heroes and areas to focus.
class PreviewGoals final : public GoalSettingsRepository {
public:
    // Calls `done` before returning, so the caller has its answer without the event loop turning.
    // The selected role is ignored: heroes for carry and mid come back either way.
    void fetchMetaData(bool, std::optional<int>, const QString &selectedRole, QObject *,
                       Done<GoalSettingsResult> done) override
    {
        MetaDataModel meta;
        meta.metaHeroes.insert(QStringLiteral("carry"), {"1", "8", "6", "44", "94"});
        meta.metaHeroes.insert(QStringLiteral("mid"), {"11", "74", "17", "39", "13"});
        Q_UNUSED(selectedRole);
        done(GoalSettingsResult{meta, std::nullopt});
    }
    void fetchAreasToFocus(const QStringList &roles, const QString &steamId, QObject *,
                           Done<std::optional<AreasToFocusResponse>> done) override
    {
        AreasToFocusResponse response;
        response.steamId = steamId;
        response.success = true;
        // Builds one entry for each role asked for, so a role picked later finds goals as well.
        // The texts are the same for all of them.
        for (const QString &role : roles) {
            RoleGoals goals;
            goals.focusAreas = {
                QStringLiteral("Last hits before ten minutes — aim for 60. Skip the first rune fight."),
                QStringLiteral("Buy your first big item by 18 minutes.")};
            goals.gamesAnalyzed = 20;
            goals.personalized = true;
            response.goals.insert(role, goals);
        }
        done(response);
    }
    // `done` is not called here or in the benchmark fetch below, so a caller waiting for either
    // would get no answer. The page has to get by on the two fetches above.
    void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &, const QList<MatchEndModel> &,
                        QObject *, Done<SessionAnalyticsResult>) override
    {
    }
    void fetchBenchmarkDataV2(qint64, qint64, const QString &, const QString &, QObject *,
                              Done<BenchmarkResult>) override
    {
    }
};

// Takes the list by value and moves it in, so the braced lists at the calls are not copied a
// second time.
RoleStatsModel role(qint64 games, QList<RoleHeroStatsModel> heroes)
{
    RoleStatsModel stats;
    stats.games = games;
    stats.heroes = std::move(heroes);
    return stats;
}

class CustomGoalSettingPage final : public PageSurface {
public:
    explicit CustomGoalSettingPage(bool picked)
    {
        loadHeroes();
        m_performance = new PerformanceProvider;
        m_performance->setParent(this);
        PlayerStatsResponseModel stats{.playerName = QStringLiteral("Miracle"), .rankInfo = 54};
        RoleDistributionModel distribution;
        // Each role's game count is the sum of the second values of its heroes: 20 + 16 + 12 = 48
        // for carry, 18 + 13 = 31 for mid and 9 for offlane.
        distribution.carry = role(48, {hero(1, 20, 55), hero(8, 16, 50), hero(6, 12, 58.5)});
        distribution.mid = role(31, {hero(11, 18, 61), hero(74, 13, 46)});
        distribution.offlane = role(9, {hero(129, 9, 44.4)});
        stats.roleDistribution = distribution;
        // The total of the three roles, 48 + 31 + 9 = 88. Change it together with the counts above
        // or the shares no longer add up.
        stats.totalMatchesAvailable = 88;
        m_performance->setStats(stats);

        GoalSettingProvider::CoachControl control;
        // The provider gets its repository from this factory, which is how the fixed answers take
        // the place of a real backend. Each call makes a new PreviewGoals, which is harmless as it
        // holds no state.
        control.makeRepository = [](const QString &) { return std::make_shared<PreviewGoals>(); };
        m_goals = new GoalSettingProvider(control);
        m_goals->setParent(this);
        // The provider is signed in before the view is built on it. PreviewGoals copies the Steam
        // id it is asked about into its response, so the two agree.
        m_goals->updateAuth(QStringLiteral("preview"), QStringLiteral("76561198000000001"));

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(48, 40, 48, 40);
        GoalsContext context;
        context.goals = m_goals;
        context.performance = m_performance;
        m_view = new CustomGoalSetting(context, this);
        CustomGoalSetting::CardHooks hooks;
        hooks.logEvent = [](const QString &, const QVariantMap &) {};
        // Answers at once with no file, so a card is not left waiting for its similar heroes.
        hooks.tryNextLoader = [](const QString &, QObject *,
                                 std::function<void(std::optional<SimilarHeroesFile>)> done) {
            done(std::nullopt);
        };
        // The hooks go in before the taps below, so cards that a tap brings up do not start
        // without them.
        m_view->setCardHooks(hooks);
        layout->addWidget(m_view);
        if (picked) {
            // Picks the roles through the view's own tap handler, so the page reaches this state
            // as a user would. Indexes 0 and 2 are the carry and mid that the registration below
            // names.
            m_view->onRoleTap(0);
            m_view->onRoleTap(2);
        }
    }

private:
    PerformanceProvider *m_performance;
    GoalSettingProvider *m_goals;
    CustomGoalSetting *m_view;
};

const Registration kEmpty({
    QStringLiteral("custom_goal_setting_empty"),
    QStringLiteral("Custom goal setting: no role picked, the placeholder panel"),
    kWindowSizes,
    [] { return std::make_unique<CustomGoalSettingPage>(false); },
});

const Registration kPicked({
    QStringLiteral("custom_goal_setting_two_roles"),
    QStringLiteral("Custom goal setting: carry and mid picked with their cards"),
    kWindowSizes,
    [] { return std::make_unique<CustomGoalSettingPage>(true); },
});

} // namespace
} // namespace kestrevan::gallery
