/*
 * Builds the stats panel once, in the constructor, from the data it is handed: heading, optional
 * chart, hairline and a row of three tiles. Each tile method makes its figure, keeps the pointer
 * that the header's getters return, and hands the widget to tile(), which sets the eyebrow above
 * it. The tile methods read m_data, so it must be filled before they run. No method here changes a
 * figure afterwards, so new data needs a new section.
 */
#include "presentation/screens/performance/performance_profile_widget/overall_stats/overall_stats_section.h"

#include "core/theme/color_tokens.h"
#include "core/theme/perf_type.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/perf_lines.h"
#include "presentation/widgets/custom/perf_meter.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

class OverallStatsSection::ColumnGap final : public QWidget {
public:
    static constexpr int kSide = 20;

    ColumnGap()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        addZoomedSpacing(row, kSide);
        row->addWidget(new PerfHairline(true));
        addZoomedSpacing(row, kSide);
    }
};

OverallStatsSection::OverallStatsSection(OverallStatsData data, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    // From here on m_data is the one to read: `data` has been moved from and its strings can no
    // longer be relied on.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PerfPanelHeading(QStringLiteral("Overall stats"), headingTitle(m_data.matchCount)));
    addZoomedSpacing(column, 16);
    // Without a chart both 16 px gaps stay, which leaves 32 px between the heading and the
    // hairline.
    if (m_data.chart)
        column->addWidget(m_data.chart);
    addZoomedSpacing(column, 16);
    column->addWidget(new PerfHairline(false));
    addZoomedSpacing(column, 16);

    m_tiles = new QWidget;
    m_tiles->setObjectName(m_data.summaryKey);
    auto *tiles = new QHBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(0);
    // Stretch 1 on the tiles and none on the gaps shares the remaining width equally, as long as
    // no tile needs more than its third.
    tiles->addWidget(winRateTile(), 1);
    tiles->addWidget(new ColumnGap);
    tiles->addWidget(streakTile(), 1);
    tiles->addWidget(new ColumnGap);
    tiles->addWidget(durationTile(), 1);
    column->addWidget(m_tiles);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PerfPanel(body, QMargins(24, 20, 24, 24)));
}

// A count of 0 or less counts as unknown and drops the number: 20 gives "Last 20 matches, all
// roles", 0 gives "All roles".
QString OverallStatsSection::headingTitle(int matchCount)
{
    if (matchCount < 1)
        return QStringLiteral("All roles");
    return QStringLiteral("Last %1 matches, all roles").arg(matchCount);
}

QString OverallStatsSection::winRateText(double winRate)
{
    // Halves round away from zero: 62.5 is 63 %.
    return QString::number(std::round(winRate), 'f', 0) + QLatin1Char('%');
}

// Compares the rate before rounding, so 49.6 reads "50%" and still gets the danger colour; exactly
// 50 is positive.
QRgb OverallStatsSection::winRateColor(double winRate)
{
    return winRate >= 50 ? tokens::positive : tokens::danger;
}

// Looks at the first letter in either case, so "W3" and "w3" win. Anything else does not, the
// empty string included, which is why streakTile() deals with an unknown streak first.
bool OverallStatsSection::isWinningStreak(const QString &streak)
{
    return streak.toUpper().startsWith(QLatin1Char('W'));
}

// The closing stretch takes the spare height and keeps eyebrow and content at the top. The content
// is left-aligned and so gets no more than its hinted width; a caller that wants the full width
// must clear that alignment, as winRateTile() does.
QWidget *OverallStatsSection::tile(const QString &eyebrow, QWidget *content)
{
    auto *tile = new QWidget;
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PerfEyebrow(eyebrow));
    addZoomedSpacing(column, 8);
    column->addWidget(content, 0, Qt::AlignLeft);
    column->addStretch(1);
    return tile;
}

DisplayText *OverallStatsSection::figure(const QString &text, QRgb color)
{
    return new DisplayText(text, [color] { return PerfType::numberLg().withColor(color); }, Qt::AlignLeft, 1);
}

QWidget *OverallStatsSection::winRateTile()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    m_winRate = figure(winRateText(m_data.winRate), tokens::textStrong);
    line->addWidget(m_winRate, 0, Qt::AlignVCenter);
    // One counted game is enough for both tags: 7 wins and no losses show "7W" and "0L".
    if (m_data.wins + m_data.losses > 0) {
        addZoomedSpacing(line, 12);
        auto *wins = new PerfTag(QStringLiteral("%1W").arg(m_data.wins), true, PerfTone::radiant);
        wins->setObjectName(QStringLiteral("overall-stats-wins"));
        line->addWidget(wins, 0, Qt::AlignVCenter);
        addZoomedSpacing(line, 4);
        auto *losses = new PerfTag(QStringLiteral("%1L").arg(m_data.losses), true, PerfTone::dire);
        losses->setObjectName(QStringLiteral("overall-stats-losses"));
        line->addWidget(losses, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    column->addLayout(line);
    addZoomedSpacing(column, 10);
    PerfMeterOptions meter;
    // The meter takes a share, not a percentage: 62.5 becomes 0.625, unrounded.
    meter.value = m_data.winRate / 100.0;
    meter.color = winRateColor(m_data.winRate);
    meter.height = 3;
    m_meter = new PerfMeter(meter);
    column->addWidget(m_meter);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The cast below relies on tile() installing a QVBoxLayout; another layout there would make it
    // undefined behaviour.
    auto *result = tile(QStringLiteral("Win rate"), content);
    // The meter runs the tile's width.
    static_cast<QVBoxLayout *>(result->layout())->setAlignment(content, {});
    return result;
}

QWidget *OverallStatsSection::streakTile()
{
    // Tested before the colour is chosen, since an empty streak would otherwise count as not
    // winning and paint the dash in the danger colour.
    const bool none = m_data.currentStreak.isEmpty();
    const QRgb color = none                                      ? tokens::textMuted
                       : isWinningStreak(m_data.currentStreak) ? tokens::positive
                                                               : tokens::danger;
    m_streak = figure(none ? kNone : m_data.currentStreak, color);
    return tile(QStringLiteral("Current streak"), m_streak);
}

// The duration arrives as finished text and is shown unchanged; one emptiness test picks both the
// dash and its muted colour, so the two cannot disagree.
QWidget *OverallStatsSection::durationTile()
{
    const bool none = m_data.avgDuration.isEmpty();
    m_duration = figure(none ? kNone : m_data.avgDuration, none ? tokens::textMuted : tokens::textStrong);
    return tile(QStringLiteral("Avg game duration"), m_duration);
}

} // namespace kestrevan
