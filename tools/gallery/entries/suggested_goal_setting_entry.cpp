// The suggested roles tab on its own: the player's two top roles with their data, the same while
// the areas load, and the locked sample shown to a player whose match data is not public.
#include "../gallery_registry.h"
#include "components_page.h"
#include "goal_fixtures.h"

#include "core/theme/app_dimensions.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "data/repositories/goal_settings_repository.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/screens/goals/suggested_goal_setting.h"
#include "presentation/widgets/common/responsive_wrapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kestrevan::gallery {
namespace {

// Answers meta at once; answers areas at once unless they are to stay loading.
class FixtureGoalsRepository final : public GoalSettingsRepository {
public:
    // Previews the suggested roles tab on fixed data, with a repository that answers from memory.
    // The page builds real goal, performance and profile providers, fills in statistics for three
    // roles and hands the providers to the view. A single State value picks the variant: it
    // decides whether the repository answers the request for areas and which answer the profile
    // check receives. The constructor ends by processing pending events, so that the first fetch
    // has run before the page is handed over.
    explicit FixtureGoalsRepository(bool answerAreas) : m_answerAreas(answerAreas) {}

    void fetchMetaData(bool, std::optional<int>, const QString &selectedRole, QObject *,
                       Done<GoalSettingsResult> done) override
    {
        // Keyed by the role number as text, while the areas further down are keyed by role name.
        // Role "2" yields the name mid with heroes 11, 17, 74, 13 and 39.
        static const QHash<QString, std::pair<QString, QStringList>> kMeta = {
            {QStringLiteral("1"), {QStringLiteral("carry"), {"1", "8", "6", "44", "94"}}},
            {QStringLiteral("2"), {QStringLiteral("mid"), {"11", "17", "74", "13", "39"}}},
        };
        MetaDataModel meta;
        // An unknown role gives an empty name and an empty list, which are still inserted and
        // reported without an error.
        const auto found = kMeta.value(selectedRole);
        meta.metaHeroes.insert(found.first, found.second);
        done(GoalSettingsResult{meta, std::nullopt});
    }
    void fetchAreasToFocus(const QStringList &roles, const QString &steamId, QObject *,
                           Done<std::optional<AreasToFocusResponse>> done) override
    {
        // Returning without calling done leaves the request pending, and that is what holds the
        // tab in its loading state.
        if (!m_answerAreas)
            return;
        AreasToFocusResponse response;
        response.steamId = steamId;
        response.success = true;
        const QHash<QString, QStringList> areas = {
            {QStringLiteral("mid"),
             {QStringLiteral("Win the mid lane by 8:00. Trade only when your wave is bigger."),
              QStringLiteral("Rotate after your bottle refill. A rune and a kill beat a lost wave."),
              QStringLiteral("Farm the jungle between waves. Keep your net worth ahead of the curve.")}},
            {QStringLiteral("carry"),
             {QStringLiteral("Last hits before ten minutes. Aim for 60 on the safe lane."),
              QStringLiteral("Buy your first big item by 18 minutes. Skip fights that delay it.")}},
        };
        // Puts in one entry for each requested role: mid gets three areas and carry two, while a
        // role not in the table gets an empty list.
        for (const QString &role : roles)
            response.goals.insert(role, RoleGoals{areas.value(role), 20, true});
        // Called before this method returns, so the caller's handler runs inside its own request.
        done(response);
    }
    void analyzeSession(const QList<std::optional<BenchmarGCSModel>> &, const QList<MatchEndModel> &,
                        QObject *, Done<SessionAnalyticsResult>) override
    {
    }
    // Like analyzeSession above, this never calls done, so a caller that waits for a result here
    // would go on waiting.
    void fetchBenchmarkDataV2(qint64, qint64, const QString &, const QString &, QObject *,
                              Done<BenchmarkResult>) override
    {
    }

private:
    bool m_answerAreas;
};

RoleStatsModel share(double percentage, QList<RoleHeroStatsModel> heroes)
{
    RoleStatsModel stats;
    stats.percentage = percentage;
    stats.heroes = std::move(heroes);
    return stats;
}

// LoadingAreas differs from Cards only in the repository, and Locked only in the answer to the
// profile check; the statistics are the same in all three.
enum class State { Cards, LoadingAreas, Locked };

class SuggestedGoalSettingPage final : public ComponentsPage {
public:
    explicit SuggestedGoalSettingPage(State state) : ComponentsPage(QStringLiteral("Suggested roles"))
    {
        loadHeroes();
        GoalSettingProvider::CoachControl control;
        const bool answerAreas = state != State::LoadingAreas;
        // Captures the flag by value, since the provider may call the factory after this
        // constructor's locals are gone. The return type is spelled out so that the fixture is
        // returned as a pointer to its base class.
        control.makeRepository = [answerAreas](const QString &) -> std::shared_ptr<GoalSettingsRepository> {
            return std::make_shared<FixtureGoalsRepository>(answerAreas);
        };
        m_goals = std::make_unique<GoalSettingProvider>(control);
        m_goals->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        m_profile = std::make_unique<ProfileProvider>(m_performance);
        // The only setting that sets Locked apart: it passes 15 where the other two variants pass
        // 1.
        m_profile->setCheckAnswer(state == State::Locked ? 15 : 1, false);

        PlayerStatsResponseModel stats;
        stats.playerName = QStringLiteral("Miracle");
        stats.rankInfo = 75;
        stats.totalMatchesAvailable = 42;
        RoleDistributionModel distribution;
        // The three shares add up to 100. Mid leads with 45 and carry follows with 30, which
        // leaves offlane with 25 outside the top two.
        distribution.carry = share(30, {hero(1, 14, 52.5), hero(8, 9, 61.2), hero(6, 7, 42.9)});
        distribution.mid =
            share(45, {hero(11, 18, 58.1), hero(17, 12, 49.4), hero(74, 6, 66.7), hero(13, 2, 50)});
        distribution.offlane = share(25, {hero(2, 10, 40)});
        stats.roleDistribution = distribution;
        // The statistics are complete before they are set, and set before the view is built, so
        // the view starts with data and not with an empty player.
        m_performance.setStats(stats);

        m_view = new SuggestedGoalSetting(GoalsContext{m_goals.get(), &m_performance, m_profile.get(), {}});
        // Answers the lookup of similar heroes at once with nothing and ignores reported events,
        // so the cards depend on neither.
        m_view->setCardHooks(
            {[](const QString &, QObject *, std::function<void(std::optional<SimilarHeroesFile>)> done) {
                 done(std::nullopt);
             },
             [](const QString &, const QVariantMap &) {},
             {}});
        // The view was created without a parent and is handed to the wrapper, which is itself a
        // child of the page.
        m_wrapper = new ResponsiveWrapper(m_view, this);
        // The first fetch runs on the next turn of the event loop.
        QCoreApplication::processEvents();
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        const double y = contentTop();
        const int w = int(width() - 2 * left);
        // Leaves the same margin below as at the sides: with a margin of 32, a page 1440 wide
        // gives the wrapper 1376, and its bottom edge ends 32 above the page's.
        m_wrapper->setGeometry(int(left), int(y), w, int(height() - y - left));
    }

private:
    // Declared before the profile provider, which is built with a reference to it. Members are
    // destroyed in reverse order, so the profile provider goes first.
    PerformanceProvider m_performance;
    std::unique_ptr<GoalSettingProvider> m_goals;
    std::unique_ptr<ProfileProvider> m_profile;
    SuggestedGoalSetting *m_view = nullptr;
    ResponsiveWrapper *m_wrapper = nullptr;
};

const Registration kCards({
    QStringLiteral("suggested_goal_setting"),
    QStringLiteral("Suggested roles: mid and carry cards with heroes, meta picks and areas to focus"),
    kWindowSizes,
    [] { return std::make_unique<SuggestedGoalSettingPage>(State::Cards); },
});

const Registration kSuggestedLoading({
    QStringLiteral("suggested_goal_setting_loading"),
    QStringLiteral("Suggested roles while the areas to focus load"),
    {QSize(1440, 900)},
    [] { return std::make_unique<SuggestedGoalSettingPage>(State::LoadingAreas); },
});

const Registration kLocked({
    QStringLiteral("suggested_goal_setting_locked"),
    QStringLiteral("Suggested roles locked by the public-account check: the carry and mid sample"),
    kWindowSizes,
    [] { return std::make_unique<SuggestedGoalSettingPage>(State::Locked); },
});

} // namespace
} // namespace kestrevan::gallery
