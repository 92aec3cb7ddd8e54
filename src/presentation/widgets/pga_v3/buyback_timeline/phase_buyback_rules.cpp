/*
 * Decides what a death meant for buyback and where its time label goes, without touching a widget.
 * The hover text builds on buybackDeathState(), so precedence between the flags is settled in one
 * place. buybackLabelLanes() places each label with buybackLabelLeft() and then looks for a lane
 * where it keeps its distance.
 */
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_rules.h"

#include "core/utils/pga_v3_format.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace kestrevan {

namespace {

constexpr double kBuybackLabelSpacing = 6;

using BuybackLane = QList<std::pair<double, double>>;

// An empty lane always fits. A gap of exactly the spacing is enough: next to a label from 0 to 30,
// one starting at 36 fits and one at 35 does not.
bool buybackFits(const BuybackLane &lane, double left, double right)
{
    return std::all_of(lane.cbegin(), lane.cend(), [&](const std::pair<double, double> &placed) {
        return right + kBuybackLabelSpacing <= placed.first || left >= placed.second + kBuybackLabelSpacing;
    });
}

} // namespace

BuybackDeathState buybackDeathState(const DeathLog &death)
{
    if (death.usedBuyback)
        return BuybackDeathState::used;
    return death.hadBuyback ? BuybackDeathState::ready : BuybackDeathState::exposed;
}

QString buybackHoverText(const DeathLog &death)
{
    QString suffix;
    switch (buybackDeathState(death)) {
    case BuybackDeathState::ready:
        suffix = QStringLiteral(" · died with buyback ready");
        break;
    case BuybackDeathState::exposed:
        suffix = QStringLiteral(" · died without buyback gold");
        break;
    case BuybackDeathState::used:
        suffix = QStringLiteral(" · died and bought back");
        break;
    }
    return PgaV3Format::fmtTime(static_cast<double>(death.deathTime)) + suffix;
}

double buybackLabelLeft(double centerX, double labelWidth, double trackWidth)
{
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow. On
    // a track of 200 a label of 40 centred at 10 starts at 0, and one centred at 195 starts at
    // 160.
    return std::clamp(centerX - labelWidth / 2, 0.0, std::max(trackWidth - labelWidth, 0.0));
}

QList<std::optional<int>> buybackLabelLanes(const QList<double> &xs, const QList<double> &labelWidths,
                                            double trackWidth)
{
    // With lists of unequal length only the shared part gets lanes, so the result can be shorter
    // than `xs`.
    const qsizetype n = std::min(xs.size(), labelWidths.size());
    QList<std::optional<int>> lanes(n);
    if (n == 0)
        return lanes;
    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, not positions, so the result stays in the caller's order; deaths at the same
    // x keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return xs.at(a) < xs.at(b); });

    BuybackLane placed[2];
    const auto place = [&](qsizetype index, bool mustLabel) {
        const double left = buybackLabelLeft(xs.at(index), labelWidths.at(index), trackWidth);
        const double right = left + labelWidths.at(index);
        // Tries the lane under the track first. When neither lane has room, the entry stays empty
        // and that death shows no label.
        for (int lane : {0, 1}) {
            if (buybackFits(placed[lane], left, right) || (lane == 1 && mustLabel)) {
                placed[lane].append({left, right});
                lanes[index] = lane;
                return;
            }
        }
    };
    // The two ends first, so both always show their times; the first finds lane 0 empty.
    place(order.first(), true);
    if (n > 1)
        place(order.last(), true);
    // The rest go left to right into what the ends left free. With labels of 30 on a track of 200
    // and deaths at 0, 20, 40 and 200, the ends take lane 0, the one at 20 takes lane 1, and the
    // one at 40 gets none.
    for (qsizetype i = 1; i + 1 < n; ++i)
        place(order.at(i), false);
    return lanes;
}

} // namespace kestrevan
