#pragma once

#include <QString>

namespace kestrevan {

// Turns metric identifiers that the backend writes into its sentences ("gpm_efficiency") into
// display names fitted to their place ("Improve GPM efficiency").
QString humaniseMetricIdentifiers(const QString &sentence);

// The display name of one identifier: from the table of known metrics, else generated.
QString metricDisplayName(const QString &identifier);

// A generated display name: "avg_gpm" -> "Avg GPM", "gold_lead_10_20" -> "Gold lead 10–20 min",
// "kill_score" -> "Kill".
QString humaniseIdentifier(const QString &identifier);

} // namespace kestrevan
