/*
 * Lays out the hero block of the debrief: a header, then a left column with match facts and graphs
 * and a right benchmark panel, with key items underneath when there are any.
 * `DebriefHeroSection::arrange` calls `arrangeSummary`, which puts the two sides next to each
 * other or stacks them by width, and uses `setSpread` to tell the left column whether to
 * distribute spare height. The `arrange` methods work in two modes: with `apply` false they only
 * work out a height, with `apply` true they also set geometry.
 */
#include "presentation/widgets/pga_v3/debrief/hero/debrief_hero_section.h"

#include "core/theme/pga_debrief_styles.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_stops.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_benchmark_panel.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/benchmark_bar/pga_v3_benchmark_bar.h"
#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"
#include "presentation/widgets/pga_v3/debrief/hero/debrief_hero_strip.h"
#include "presentation/widgets/pga_v3/debrief/hero/debrief_meta_strip.h"
#include "presentation/widgets/pga_v3/debrief/hero/pga_debrief_header.h"
#include "presentation/widgets/pga_v3/debrief/key_items/debrief_key_items_section.h"
#include "presentation/widgets/pga_v3/sparkline/pga_v3_sparkline_card.h"

#include <QPainter>

namespace kestrevan {

namespace {

QList<double> heroSeries(const QList<qint64> &values)
{
    QList<double> series;
    series.reserve(values.size());
    for (qint64 value : values)
        series.append(double(value));
    return series;
}

QList<std::optional<double>> heroBenchmarkSeries(const QList<std::optional<qint64>> &values)
{
    QList<std::optional<double>> series;
    series.reserve(values.size());
    // Missing samples stay as empty entries instead of being dropped or set to 0, so each
    // remaining value keeps its index.
    for (const std::optional<qint64> &value : values)
        series.append(value ? std::optional<double>(double(*value)) : std::nullopt);
    return series;
}

QSizePolicy heroHeightForWidthPolicy()
{
    // `QWidget` by default reports a height that depends on its width only when the size policy
    // carries this flag.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

} // namespace

// --- DebriefEconomyGraphs --------------------------------------------------------------------

DebriefEconomyGraphs::DebriefEconomyGraphs(const PGADetailsModel &details, const QString &rankName, QWidget *parent)
    : Arranged<QWidget>(parent)
{
    setSizePolicy(heroHeightForWidthPolicy());
    const GraphInfo &graphs = details.graphInfo;
    const QString benchmarkLabel = rankName.isEmpty() ? QStringLiteral("BENCHMARK") : rankName;
    const QString endLabel = details.generalMatchInfo.durationDisplay;
    // The rows refer to the lists inside `details` without copying them, which is fine as the
    // table lives only within this constructor.
    const struct {
        const char *title;
        const QList<qint64> &series;
        const QList<std::optional<qint64>> &benchmark;
    } rows[] = {{"NET WORTH", graphs.netWorth, graphs.benchmarkNetWorth},
                {"EXPERIENCE", graphs.xp, graphs.benchmarkXp},
                {"TOTAL GOLD", graphs.gold, graphs.benchmarkGold}};
    for (const auto &row : rows) {
        // A series without samples gets no card, so the remaining cards share the whole width.
        if (row.series.isEmpty())
            continue;
        m_cards.append(new PgaV3SparklineCard(QString::fromLatin1(row.title), heroSeries(row.series),
                                              heroBenchmarkSeries(row.benchmark), benchmarkLabel, endLabel, this));
    }
}

int DebriefEconomyGraphs::preferredWidth() const { return zoomedPx(240) * int(m_cards.size()); }

int DebriefEconomyGraphs::arrange(int width, bool apply) const
{
    // Also keeps `n` from being 0 in the division below.
    if (m_cards.isEmpty())
        return 0;
    const int n = int(m_cards.size());
    const int each = std::max(0, width - zoomedPx(kCardGap) * (n - 1)) / n;
    // All cards take the height of the tallest, so their bottom edges line up.
    int height = 0;
    for (PgaV3SparklineCard *card : m_cards)
        height = std::max(height, preferredHeight(card, each));
    if (apply)
        placeDebriefRow({m_cards.begin(), m_cards.end()}, kCardGap, width, height);
    return height;
}

// --- DebriefHeroLeft -------------------------------------------------------------------------

DebriefHeroLeft::DebriefHeroLeft(const PGADetailsModel &details, const PgaDebriefFacts &facts, QWidget *parent)
    : Arranged<QWidget>(parent)
{
    setSizePolicy(heroHeightForWidthPolicy());
    auto *meta = new DebriefMatchMetaStrip(details, this);
    // The strip has to be built before it is known whether it has chips. An empty one is deleted
    // and `m_meta` left unset, so the stack gives it neither room nor a gap. The economy graphs
    // below are handled the same way.
    if (meta->chips().isEmpty())
        delete meta;
    else
        m_meta = meta;
    const HeroSpecificInfo &hero = details.heroSpecificInfo;
    m_strip = new DebriefHeroStrip({.heroName = hero.hero,
                                    .heroId = hero.heroId,
                                    .role = facts.role,
                                    .kills = hero.playerKills,
                                    .deaths = hero.playerDeaths,
                                    .assists = hero.playerAssists,
                                    .durationText = details.generalMatchInfo.durationDisplay,
                                    .team = facts.team,
                                    .won = facts.won,
                                    .ownScore = facts.ownScore,
                                    .enemyScore = facts.enemyScore},
                                   this);
    auto *economy = new DebriefEconomyGraphs(details, facts.rankName, this);
    if (economy->isEmpty())
        delete economy;
    else
        m_economy = economy;
}

void DebriefHeroLeft::setSpread(bool spread)
{
    if (m_spread == spread)
        return;
    m_spread = spread;
    // Placed again at once, because the mode can change without a change of size. This uses the
    // present size; in the wide layout the section sets the new geometry right afterwards.
    arrange(width(), true);
}

int DebriefHeroLeft::preferredWidth() const { return zoomedPx(520); }

int DebriefHeroLeft::arrange(int width, bool apply) const
{
    // When the meta strip is absent the hero strip becomes the first part and starts at 0, as the
    // stack ignores the first gap.
    const QList<DebriefStackItem> parts{{m_meta}, {m_strip, kGap}, {m_economy, kGap}};
    const int packed = placeDebriefStack(parts, 0, 0, width, false);
    if (!apply)
        return packed;
    // Without spare height there is nothing to distribute, and spreading would squeeze the gaps
    // below `kGap`.
    if (!m_spread || height() <= packed)
        return placeDebriefStack(parts, 0, 0, width, true);
    // Space between: the spare height goes into the gaps.
    QList<QWidget *> present;
    for (const DebriefStackItem &part : parts) {
        if (part.widget)
            present.append(part.widget);
    }
    int content = 0;
    for (QWidget *part : present)
        content += preferredHeight(part, width);
    // Parts of 40, 200 and 160 in a height of 460 leave 60, so two gaps of 30 put the tops at 0,
    // 70 and 300, and the last part ends at the bottom. A single part stays at the top.
    const double gap = present.size() > 1 ? double(height() - content) / double(present.size() - 1) : 0;
    // Kept as a fraction and rounded only when placing, so that rounding errors do not accumulate.
    double y = 0;
    for (QWidget *part : present) {
        const int h = preferredHeight(part, width);
        part->setGeometry(0, int(std::lround(y)), width, h);
        y += h + gap;
    }
    // Still the packed height, not the spread one: the reported height must not depend on the
    // height the widget currently has, or it could never shrink back.
    return packed;
}

// --- DebriefHeroRight ------------------------------------------------------------------------

QString DebriefHeroRight::barsLabelFor(const QString &rankName)
{
    // A rank named "Legend" gives "VS LEGEND".
    return rankName.isEmpty() ? QStringLiteral("VS BENCHMARK") : QStringLiteral("VS ") + rankName.toUpper();
}

PgaV3BenchmarkPanel *DebriefHeroRight::create(const PGADetailsModel &details, const QList<PgaV3SessionRow> &rows,
                                              const QString &rankName)
{
    // The order here is the order of the bars, whatever order the session rows come in.
    static const QStringList kBarKeys{QStringLiteral("net_worth"), QStringLiteral("xpm"),
                                      QStringLiteral("kill_participation"), QStringLiteral("death_participation"),
                                      QStringLiteral("last_hits")};
    QList<QWidget *> bars;
    for (const QString &key : kBarKeys) {
        // A key without a session row is skipped and leaves no placeholder. Of these keys, only
        // the two containing "participation" set the flag in the fifth field.
        const auto row = std::find_if(rows.begin(), rows.end(), [&key](const PgaV3SessionRow &r) { return r.key == key; });
        if (row == rows.end() || bars.size() >= 5)
            continue;
        bars.append(new PgaV3BenchmarkBar({row->displayName, row->raw, row->benchmark, row->tone,
                                           key.contains(QStringLiteral("participation")),
                                           PgaV3Format::higherIsBetter(key)}));
    }
    // The panel is created without a parent, so the caller must give it one, as the
    // `DebriefHeroSection` constructor does.
    return new PgaV3BenchmarkPanel(details.heroSpecificInfo.kestrevanScore, details.aiPhaseAnalysis.scoreLogic,
                                   barsLabelFor(rankName), bars);
}

// --- DebriefHeroSection ----------------------------------------------------------------------

DebriefHeroSection::DebriefHeroSection(const PGADetailsModel &details, const PgaV3DebriefData &data,
                                       const PgaDebriefFacts &facts, TourAnchorRegistry *anchors, QWidget *parent)
    : Arranged<QWidget>(parent), m_summary(new QWidget(this))
{
    setSizePolicy(heroHeightForWidthPolicy());
    // Header, left column and right panel are children of `m_summary`, not of the section, so
    // their geometry is relative to it.
    m_header = new PgaDebriefHeader(facts.matchId, PgaDebriefFacts::phraseFor(details, data.phaseTakes, facts.won),
                                    details.summary.text, details.generalMatchInfo.durationDisplay, m_summary);
    m_left = new DebriefHeroLeft(details, facts, m_summary);
    m_right = DebriefHeroRight::create(details, data.sessionRows, facts.rankName);
    m_right->setParent(m_summary);
    if (!data.keyItems.isEmpty())
        m_keyItems = new DebriefKeyItemsSection(data.keyItems, details.generalMatchInfo.durationSeconds, this);
    // The registry is optional. The anchor covers the summary only; the key items are a separate
    // child of the section and lie outside it.
    if (anchors)
        anchors->attach(m_summary, PgaTour::matchSummary());
}

// Expects the width without padding, which `isWide` takes off on both sides first. A width exactly
// at the threshold still counts as narrow.
bool DebriefHeroSection::isWideAt(int innerWidth) { return innerWidth > zoomedPx(kWideAbove); }

bool DebriefHeroSection::isWide() const { return isWideAt(width() - 2 * zoomedPx(kPadding)); }

int DebriefHeroSection::preferredWidth() const { return zoomedPx(1200); }

int DebriefHeroSection::arrangeSummary(int width, bool apply) const
{
    const int headerHeight = preferredHeight(m_header, width);
    if (apply)
        m_header->setGeometry(0, 0, width, headerHeight);
    if (!isWideAt(width)) {
        // When stacked, the left column gets just its preferred height, so spreading is switched
        // off before it is placed.
        if (apply)
            m_left->setSpread(false);
        // The left column's own gap is ignored because it comes first in the stack; the space
        // under the header is therefore added to the starting position.
        return placeDebriefStack({{m_left, kStackGap}, {m_right, kStackGap}}, 0, headerHeight + zoomedPx(kStackGap),
                                 width, apply);
    }
    // Flex 10 : 13 around the gap, both as tall as the taller.
    const int shared = std::max(0, width - zoomedPx(kSidesGap));
    // A shared width of 1150 splits into 500 and 650. The right side takes the remainder, so
    // integer division loses no pixel.
    const int leftWidth = shared * 10 / 23;
    const int rightWidth = shared - leftWidth;
    const int top = headerHeight + zoomedPx(kWideHeaderGap);
    const int rowHeight = std::max(preferredHeight(m_left, leftWidth), preferredHeight(m_right, rightWidth));
    if (apply) {
        // The mode is set before the geometry, so it is already on when the column receives a
        // height that may exceed its packed one.
        m_left->setSpread(true);
        m_left->setGeometry(0, top, leftWidth, rowHeight);
        m_right->setGeometry(leftWidth + zoomedPx(kSidesGap), top, rightWidth, rowHeight);
    }
    return top + rowHeight;
}

int DebriefHeroSection::arrange(int width, bool apply) const
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width - 2 * pad);
    // The summary's contents are placed from 0 in its own coordinates; the padding is applied only
    // once, when `m_summary` itself is positioned.
    const int summaryHeight = arrangeSummary(inner, apply);
    if (apply)
        m_summary->setGeometry(pad, pad, inner, summaryHeight);
    const int bottom = pad + summaryHeight;
    // With padding 20, a summary of 300, a gap of 16 and key items of 100 the total is 456;
    // without key items the gap goes too and it is 340.
    int end = bottom;
    if (m_keyItems) {
        end += zoomedPx(kKeyItemsGap);
        const int h = preferredHeight(m_keyItems, inner);
        if (apply)
            m_keyItems->setGeometry(pad, end, inner, h);
        end += h;
    }
    return end + pad;
}

void DebriefHeroSection::paintEvent(QPaintEvent *)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.block, st.blockBorder, 2);
}

} // namespace kestrevan
