/*
 * Assembles the all-stats mode by handing a web stage two builders, one for the radar wheel and
 * one for the side column. Both read the same options, so the wheel, the chips and the dock agree
 * on which stat is in focus. The view never changes its options after construction: hovering or
 * tapping only calls onHover or onPin with a stat's key, and a new focus shows once the view is
 * built again with new keys. The side column stacks the chip groups above a dock that shows either
 * the focused stat's detail or the role's summary.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_all_stats_view.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/perf_type.h"
#include "core/theme/ri_web_styles.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/ri_stat_detail.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/all_stats/role_insights_radar.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/perf_lines.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"

#include <QBoxLayout>
#include <QScrollArea>

#include <algorithm>

namespace kestrevan {

namespace {

// Wraps content that may be taller than the dock. The content is resized to the viewport's width
// and the horizontal bar is off, so long texts must wrap; the scroll area takes ownership of the
// content.
QScrollArea *riScrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget turns the content's fill on; the stage's backdrop shows through instead.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

RoleInsightsAllStatsView::RoleInsightsAllStatsView(RiAllStatsOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("role-insights-all-stats"));
    RiWebStageOptions stage;
    stage.graphBudget = m_options.graphBudget;
    stage.sideWidth = kSideWidth;
    // Both builders capture this and read m_options when the stage calls them, so the options must
    // be set before the stage is made. Neither may use m_stage, which is not assigned until the
    // stage's constructor has returned.
    stage.wheelBuilder = [this](const RiWebStageLayout &layout) -> QWidget * {
        return new RoleInsightsRadar({m_options.stats, layout.radar, layout.labelScale,
                                      focusKeyOf(m_options.hoveredKey, m_options.pinnedKey), m_options.onHover,
                                      m_options.core});
    };
    stage.sideBuilder = [this](const RiWebStageLayout &) { return sideColumn(); };
    m_stage = new RiWebStage(std::move(stage), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stage);
}

std::optional<QString> RoleInsightsAllStatsView::focusKeyOf(const std::optional<QString> &hovered,
                                                            const std::optional<QString> &pinned)
{
    // Hover wins over the pin for as long as it lasts, then the pinned stat comes back into focus.
    // Only the presence of a value counts: an empty string as the hovered key would still win.
    return hovered ? hovered : pinned;
}

// Walks the category values from 0 to kCount - 1 rather than the stats, so the order doesn't
// depend on the list. This needs the enumerators to be numbered without gaps.
QList<RiCategory> RoleInsightsAllStatsView::categoriesShown(const QList<RiStat> &stats)
{
    QList<RiCategory> shown;
    for (int i = 0; i < RiCategoryX::kCount; ++i) {
        const auto category = RiCategory(i);
        if (std::any_of(stats.begin(), stats.end(), [&](const RiStat &s) { return s.category == category; }))
            shown.append(category);
    }
    return shown;
}

std::optional<RiStat> RoleInsightsAllStatsView::focusedStat() const
{
    const std::optional<QString> key = focusKeyOf(m_options.hoveredKey, m_options.pinnedKey);
    // No key, and a key that matches no stat, for example one left from another role, both give
    // none; the dock then shows the role summary.
    if (!key)
        return std::nullopt;
    for (const RiStat &stat : m_options.stats)
        if (stat.key == *key)
            return stat;
    return std::nullopt;
}

QWidget *RoleInsightsAllStatsView::sideColumn() const
{
    auto *side = new QWidget;
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // One group per category that has stats, so no title stands over an empty row.
    QList<QWidget *> groups;
    for (const RiCategory category : categoriesShown(m_options.stats))
        groups.append(railGroup(category));
    RevealGroupOptions reveal;
    reveal.stagger = std::chrono::milliseconds(40);
    reveal.maxStaggered = 8;
    reveal.startDelay = std::chrono::milliseconds(0);
    reveal.distance = 12;
    reveal.duration = std::chrono::milliseconds(320);
    // Stacks the revealed groups with 10 px after each, the last one included. With the 6 px added
    // below, the hairline sits 16 px under the last group.
    reveal.layout = [](QWidget *, const QList<Reveal *> &wrapped) -> QWidget * {
        auto *host = new QWidget;
        auto *stack = new QVBoxLayout(host);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        for (Reveal *group : wrapped) {
            stack->addWidget(group);
            stack->addSpacing(10);
        }
        return host;
    };
    column->addWidget(new RevealGroup(groups, reveal));

    column->addSpacing(6);
    column->addWidget(new PerfHairline);
    column->addSpacing(18);
    QWidget *dock = focusDock();
    // The fixed height keeps the column from jumping when hovering switches between the summary
    // and a stat's detail; longer content scrolls inside.
    dock->setFixedHeight(kDockHeight);
    column->addWidget(dock);
    return side;
}

QWidget *RoleInsightsAllStatsView::railGroup(RiCategory category) const
{
    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("rail-") + RiCategoryX::key(category));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString title = RiCategoryX::label(category).toUpper();
    column->addWidget(new DisplayText(title, [] { return PerfType::eyebrow(); }, Qt::AlignLeft, 1));
    column->addSpacing(6);
    auto *chips = new QWidget;
    auto *wrap = new WrapLayout(8, 8, chips);
    // Chips keep the order of the stats list within their category.
    for (const RiStat &stat : m_options.stats)
        if (stat.category == category)
            wrap->addWidget(railChip(stat));
    column->addWidget(chips);
    return group;
}

QWidget *RoleInsightsAllStatsView::railChip(const RiStat &stat) const
{
    PerfChipOptions chip;
    chip.label = stat.label;
    // Only the pin marks a chip as selected; a hover changes the dock but not this.
    chip.selected = m_options.pinnedKey && *m_options.pinnedKey == stat.key;
    // Copies the callback and the key instead of capturing this or the stat, so the chip's handler
    // doesn't depend on the view that built it. The same key is sent whether or not the stat is
    // pinned already, which leaves unpinning to the receiver.
    chip.onTap = [onPin = m_options.onPin, key = stat.key] {
        // Calling an empty std::function throws, and onPin is optional.
        if (onPin)
            onPin(key);
    };
    chip.muted = !stat.judged;
    chip.height = 32;
    chip.verdictColor = riRailToneOf(stat);
    chip.direction = EdgeDirection::Left;
    auto *perfChip = new PerfChip(chip);
    perfChip->setObjectName(QStringLiteral("chip-") + stat.key);
    // Reports the same key through the same callback as the stat's point on the wheel, so hovering
    // either one focuses the same stat.
    return new RiHoverRegion(stat.key, m_options.onHover, perfChip);
}

QWidget *RoleInsightsAllStatsView::focusDock() const
{
    const std::optional<RiStat> stat = focusedStat();
    // Both outcomes carry the name "focus-dock", so the dock can be found by it whatever it shows.
    if (!stat) {
        QWidget *summary = riScrolling(roleSummary());
        summary->setObjectName(QStringLiteral("focus-dock"));
        return summary;
    }
    auto *dock = new QWidget;
    dock->setObjectName(QStringLiteral("focus-dock"));
    auto *row = new QHBoxLayout(dock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The edge bar stands outside the scroll area, so it keeps its place and full height while the
    // detail scrolls.
    row->addWidget(new PerfEdgeBar(riDockTone(*stat)));
    row->addSpacing(16);
    row->addWidget(riScrolling(riStatDetail(*stat, m_options.rubrics)), 1);
    return dock;
}

// Shown when no stat is in focus. It depends only on the role's title and its stats.
QWidget *RoleInsightsAllStatsView::roleSummary() const
{
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("role-summary"));
    auto *column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PerfPanelHeading(kSummaryEyebrow,
                                           QStringLiteral("Your full ") + m_options.roleTitle +
                                               QStringLiteral(" footprint")));
    column->addSpacing(10);
    auto *count = new QHBoxLayout;
    count->setSpacing(0);
    // Counts every stat, with or without a verdict, so it can be higher than the sum of the three
    // counts in the sentence below.
    auto *number = new DisplayText(QString::number(m_options.stats.size()),
                                   [] { return PerfType::numberXl().withColor(riAllStatsStyle().figure); }, Qt::AlignLeft, 1);
    number->setObjectName(QStringLiteral("summary-count"));
    count->addWidget(number, 0, Qt::AlignBottom);
    // The gap is added by hand because the row's own spacing is 0; both texts align at the bottom,
    // since their sizes differ.
    count->addSpacing(7);
    count->addWidget(new DisplayText(QStringLiteral("stats"), [] { return AppTextStyles::smallAt(1).withColor(riAllStatsStyle().word); },
                                     Qt::AlignLeft, 1),
                     0, Qt::AlignBottom);
    count->addStretch(1);
    column->addLayout(count);
    column->addSpacing(10);
    auto *sentence = new DisplayText(riSummarySentence(m_options.stats), [] { return AppTextStyles::bodyAt(1); },
                                     Qt::AlignLeft, 0);
    sentence->setObjectName(QStringLiteral("summary-sentence"));
    sentence->setMaxWidth(560);
    column->addWidget(sentence);
    // Pushes the summary to the top when the dock is taller than its content.
    column->addStretch(1);
    return summary;
}

} // namespace kestrevan
