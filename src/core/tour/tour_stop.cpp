/*
 * Builds a stop from its parts and numbers a finished list. A stop starts at index -1, and
 * bakeTourStops overwrites that with its position, so it has to run once the list is complete and
 * in its final order.
 */
#include "core/tour/tour_stop.h"

namespace kestrevan {

TourStop::TourStop(QString title, QString body, QList<TourAnchorKey> anchorKeys, TourPlacement placement,
                   QString primaryButtonLabel, Flags flags)
    : m_title(std::move(title)), m_body(std::move(body)), m_anchorKeys(std::move(anchorKeys)),
      m_placement(placement), m_primaryButtonLabel(std::move(primaryButtonLabel)), m_flags(flags)
{
}

std::optional<TourAnchorKey> TourStop::primaryAnchorKey() const
{
    if (m_anchorKeys.isEmpty())
        return std::nullopt;
    return m_anchorKeys.first();
}

QList<TourStop> bakeTourStops(QList<TourStop> stops)
{
    for (qsizetype i = 0; i < stops.size(); ++i)
        stops[i].m_index = static_cast<int>(i);
    return stops;
}

} // namespace kestrevan
