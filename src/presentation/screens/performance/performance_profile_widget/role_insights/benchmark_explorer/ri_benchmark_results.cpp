/*
 * Builds the results view for one hero and role: a heading with the number of games, a legend, a
 * grid of stat tiles and a closing note. Everything is created in the constructor from the inputs,
 * so a different selection needs a new widget. The static helpers choose the role's stats and add
 * up the games, and the getters read the text back from the labels.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_results.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/ri_benchmark_explorer_style.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/string_extensions.h"
#include "data/models/role_insights/goal_sentences.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_tiles.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal_group.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

// Falls back to the id, such as "Hero 42", when the hero is unknown or its name is missing, empty
// or not a string.
QString riExplorerHeroName(int heroId)
{
    if (const std::optional<QJsonObject> hero = HeroIconHelper::getHeroById(heroId)) {
        const QJsonValue name = hero->value(QLatin1String("hero_name"));
        if (name.isString() && !name.toString().isEmpty())
            return name.toString();
    }
    return QStringLiteral("Hero ") + QString::number(heroId);
}

RiBenchmarkResults::RiBenchmarkResults(RiBenchmarkResultsInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    setZoomedMargins(column, QMargins(24, 20, 24, 24));

    // Heading: hero · role, then the games in the bracket on the same baseline.
    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(0);
    m_heading = new PerfEyebrow(riExplorerHeroName(m_inputs.heroId) + QStringLiteral(" · ") +
                                    RiRoleX::label(m_inputs.role),
                                style.eyebrow);
    headingRow->addWidget(m_heading, 0, Qt::AlignBottom);
    m_gamesLine = new QWidget;
    auto *gamesRow = new QHBoxLayout(m_gamesLine);
    gamesRow->setContentsMargins(0, 0, 0, 0);
    gamesRow->setSpacing(0);
    const qint64 total = totalGames(m_inputs.byDuration);
    m_gamesCount = riExplorerText(QString::number(total), &AppTextStyles::numberAt, style.body, 1);
    gamesRow->addWidget(m_gamesCount, 0, Qt::AlignBottom);
    gamesRow->addWidget(riExplorerText(QStringLiteral(" games in your bracket"), &AppTextStyles::smallAt, style.body, 1),
                        0, Qt::AlignBottom);
    addZoomedSpacing(headingRow, 12);
    headingRow->addWidget(m_gamesLine, 0, Qt::AlignBottom);
    headingRow->addStretch(1);
    // This comes after the line was added to the heading's layout and so has a parent. Showing a
    // widget without one would open it as a separate window.
    m_gamesLine->setVisible(total > 0);
    column->addWidget(heading);
    addZoomedSpacing(column, 10);

    auto *legend = new QWidget;
    auto *wrap = new WrapLayout(20, 8, legend);
    wrap->addWidget(new RiLegendChip(new RiLegendLine(style.legendTypical, 1), QStringLiteral("Typical result at your rank")));
    wrap->addWidget(new RiLegendChip(new RiLegendLine(style.legendBands, 3), QStringLiteral("Low, mid and high bands")));
    wrap->addWidget(new RiLegendChip(new PerfTag(QStringLiteral("Goal"), false, PerfTone::signal),
                                     QStringLiteral("Your match gets a mini goal here")));
    column->addWidget(legend);
    addZoomedSpacing(column, 16);

    // The tiles get a bracket label only when there is a reason to explain the bracket; otherwise
    // it stays empty.
    const std::optional<QString> bracketLabel =
        m_inputs.reason ? std::optional<QString>(StringExtensions::capitalize(m_inputs.bracket.toLower()))
                        : std::nullopt;
    QList<QWidget *> tiles;
    for (const QString &stat : statsFor(m_inputs.role)) {
        auto *tile = new RiStatTile({
            .stat = stat,
            .goalCategory = riGoalCategoryFor(RiRoleX::key(m_inputs.role), stat),
            .summary = RiBenchmarkSummary::from(m_inputs.byDuration, stat),
            .isGoal = m_inputs.goalStats.contains(stat),
            .bracketLabel = bracketLabel,
        });
        // The tile goes into two lists: m_tiles keeps its type for later access, and the other is
        // the plain widget list that the reveal group takes.
        m_tiles.append(tile);
        tiles.append(tile);
    }
    RevealGroupOptions reveal;
    reveal.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        // The grid arranges the group's wrappers, each of which holds one tile.
        return new RiTileGrid(QList<QWidget *>(wrapped.begin(), wrapped.end()));
    };
    m_reveal = new RevealGroup(tiles, reveal);
    column->addWidget(m_reveal);
    addZoomedSpacing(column, 16);

    DisplayText *note = riExplorerText(kNote, &AppTextStyles::smallAt, style.eyebrow);
    note->setMaxWidth(kNoteMaxWidth);
    column->addWidget(note);
    setObjectName(QStringLiteral("ri-benchmark-results"));
}

// A stat is kept if it has a goal category for the role. The order is that of riBenchmarkFields(),
// and the tiles follow it.
QStringList RiBenchmarkResults::statsFor(RiRole role)
{
    QStringList stats;
    for (const RiBenchmarkField &field : riBenchmarkFields()) {
        const QString stat = QString::fromLatin1(field.statKey);
        if (riGoalCategoryFor(RiRoleX::key(role), stat))
            stats.append(stat);
    }
    return stats;
}

// Buckets whose count is missing, not a number or not finite are skipped: 1200, 850 and a text
// value add up to 2050. Leaving out non-finite values also matters for the cast, which is
// undefined for them.
qint64 RiBenchmarkResults::totalGames(const RiBenchmarkByDuration &byDuration)
{
    double total = 0;
    for (const RiBenchmarkBucket &bucket : byDuration) {
        const QJsonValue games = bucket.fields.value(QLatin1String("total_games"));
        if (games.isDouble() && std::isfinite(games.toDouble()))
            total += games.toDouble();
    }
    return static_cast<qint64>(std::trunc(total));
}

QString RiBenchmarkResults::headingText() const
{
    return m_heading->text();
}

bool RiBenchmarkResults::showsGamesLine() const
{
    // isHidden() reflects the choice made in the constructor, whereas isVisible() would be false
    // until the whole window is shown.
    return !m_gamesLine->isHidden();
}

QString RiBenchmarkResults::gamesText() const
{
    // The suffix repeats the label text from the constructor, so the two have to be changed
    // together.
    return m_gamesCount->text() + QStringLiteral(" games in your bracket");
}

} // namespace kestrevan
