/*
 * Turns item times into text and into icon positions for the key item timeline. Lengths here are
 * unzoomed, and callers zoom the results. A caller first asks axisLength for the room left at its
 * width and then passes that to positions, which scales the times and spreads them apart.
 */
#include "presentation/widgets/pga_v3/debrief/key_items/debrief_key_item_layout.h"

#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

#include <algorithm>

namespace kestrevan {

QString DebriefKeyItemLayout::fmt(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = ((seconds % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString DebriefKeyItemLayout::summary(const QList<PgaV3KeyItem> &items)
{
    if (items.isEmpty())
        return {};
    // Looks at all items, so they need not be in time order here.
    const auto [first, last] = std::minmax_element(
        items.begin(), items.end(), [](const PgaV3KeyItem &a, const PgaV3KeyItem &b) { return a.time < b.time; });
    return QStringLiteral("FIRST @ ") + fmt(first->time) + QStringLiteral(" \u00B7 LAST @ ") + fmt(last->time);
}

std::optional<double> DebriefKeyItemLayout::axisLength(double width, qint64 matchLength)
{
    if (matchLength < 1 || width <= kSlotWidth)
        return std::nullopt;
    // An icon's left edge can move only this far, because the last icon still needs a full slot.
    return width - kSlotWidth;
}

QList<double> DebriefKeyItemLayout::positions(const QList<qint64> &times, qint64 matchLength, double axisLength)
{
    QList<double> x;
    if (matchLength < 1)
        return x;
    x.reserve(times.size());
    for (qint64 time : times)
        x.append(double(std::clamp<qint64>(time, 0, matchLength)) / double(matchLength) * axisLength);
    // First push icons right to make room, then pull them back from the end. With a match of 600
    // s, an axis of 200 and times 540, 570 and 600, the edges start at 180, 190 and 200 and become
    // 180, 234 and 288. The last is cut to 200, and the pass back gives 92, 146 and 200.
    const qsizetype n = x.size();
    for (qsizetype k = 1; k < n; ++k)
        x[k] = std::max(x[k], x[k - 1] + kMinDistance);
    if (n > 0 && x[n - 1] > axisLength)
        x[n - 1] = axisLength;
    for (qsizetype k = n - 2; k >= 0; --k) {
        if (x[k] > x[k + 1] - kMinDistance)
            x[k] = x[k + 1] - kMinDistance;
        // The axis start wins over the spacing when there are more icons than the axis has room
        // for.
        if (x[k] < 0)
            x[k] = 0;
    }
    return x;
}

QList<int> DebriefKeyItemLayout::markerMinutes(qint64 matchLength)
{
    QList<int> minutes;
    if (matchLength > 600)
        minutes.append(10);
    if (matchLength > 1800)
        minutes.append(30);
    return minutes;
}

} // namespace kestrevan
