// The all-stats view of a mid sheet: every allowed stat sorted by category, with nothing in
// focus, with a stat hovered, and with a placeholder pinned.
#include "../gallery_registry.h"
#include "page_surface.h"

#include "data/models/role_insights/role_stat_tables.h"
#include "data/models/role_insights/stat_rubrics.h"
#include "data/models/role_insights/stat_vocabulary.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_all_stats_view.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan::gallery {
namespace {

// Scores and verdicts spread over the range; every seventh stat a placeholder.
QList<RiStat> riAllStatsGallerySheet()
{
    QList<RiStat> stats;
    int i = 0;
    // The index follows the allowlist's order, before the sort, so the patterns below spread over
    // the categories.
    for (const QString &key : riRoleStatAllowlist(RiRole::mid)) {
        // A key without a vocabulary entry gives null; the key itself then serves as the label and
        // its upper-case form as the short label.
        const RiStatTerm *term = riStatTerm(key);
        RiStat stat;
        stat.key = key;
        stat.label = term ? term->label : key;
        stat.shortLabel = term ? term->shortLabel : key.toUpper();
        stat.category = riStatCategory(key);
        // Indexes 6, 13, 20 and so on are placeholders. They skip the block below and keep the
        // defaults for verdict, score and the other figures.
        stat.judged = i % 7 != 6;
        if (stat.judged) {
            // Two of the five slots are empty, so a stat can be judged and still have no verdict.
            static const std::optional<RiVerdict> verdicts[] = {RiVerdict::strength, std::nullopt,
                                                                RiVerdict::areaToImprove, std::nullopt,
                                                                RiVerdict::inconsistent};
            stat.verdict = verdicts[i % 5];
            // The absolute sine lies between 0 and 1, so scores run from 3 to 9: index 0 gives 3
            // and index 1 about 8.95. The figures are the same on every run.
            stat.score = 3 + 6 * std::abs(std::sin(i * 1.7));
            stat.n = 20;
            // For index 4 this is 20 + 52 % 50 = 22, and the bad share is 10 + 28 = 38.
            stat.goodPct = 20 + (i * 13) % 50;
            stat.badPct = 10 + (i * 7) % 30;
            stat.tags = {5 + i % 4, 8, 4, 3 - i % 3};
        }
        stats.append(stat);
        ++i;
    }
    // The sort has to be stable: stats of one category compare equal and keep the allowlist's
    // order among themselves.
    std::stable_sort(stats.begin(), stats.end(),
                     [](const RiStat &a, const RiStat &b) { return a.category < b.category; });
    return stats;
}

class RiAllStatsPage final : public PageSurface {
public:
    RiAllStatsPage(std::optional<QString> hovered, std::optional<QString> pinned)
    {
        RiAllStatsOptions options;
        options.stats = riAllStatsGallerySheet();
        options.roleTitle = RiRoleX::label(RiRole::mid);
        options.rubrics = riRubricsFor(RiRole::mid);
        // Focus is passed in as keys, so no pointer event is needed to show it.
        options.hoveredKey = std::move(hovered);
        options.pinnedKey = std::move(pinned);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new RoleInsightsAllStatsView(std::move(options)));
        column->addStretch(1);
    }
};

// The sheet's first stat with the wanted judgement.
QString riGalleryKey(bool judged)
{
    // A judged stat must also have a verdict to be picked, while a placeholder only has to be
    // unjudged. The sheet is built anew here, and since it comes out the same each time, the key
    // also exists in the page's own sheet.
    for (const RiStat &stat : riAllStatsGallerySheet())
        if (stat.judged == judged && (!judged || stat.verdict))
            return stat.key;
    // With no match the result is an empty string, which reaches the page as a key that is set,
    // not as std::nullopt.
    return {};
}

const Registration kRiAllStats({
    QStringLiteral("role_insights_all_stats"),
    QStringLiteral("All-stats view of a mid sheet with nothing in focus"),
    kWindowSizes,
    [] { return std::make_unique<RiAllStatsPage>(std::nullopt, std::nullopt); },
});

// The key is looked up inside the function, so the stat tables are not touched during static
// initialisation.
const Registration kRiAllStatsHover({
    QStringLiteral("role_insights_all_stats_hover"),
    QStringLiteral("All-stats view of a mid sheet with a judged stat hovered"),
    kWindowSizes,
    [] { return std::make_unique<RiAllStatsPage>(riGalleryKey(true), std::nullopt); },
});

const Registration kRiAllStatsPinnedPlaceholder({
    QStringLiteral("role_insights_all_stats_pinned_placeholder"),
    QStringLiteral("All-stats view of a mid sheet with a placeholder pinned"),
    kWindowSizes,
    [] { return std::make_unique<RiAllStatsPage>(std::nullopt, riGalleryKey(false)); },
});

} // namespace
} // namespace kestrevan::gallery
