#pragma once

#include "core/services/performance/child_process_stats.h"
#include "core/services/performance/perf_types.h"
#include "core/utils/ordered_json.h"

#include <QStringList>

#include <optional>

namespace kestrevan {

// The compact performance context every error report carries, keys in their fixed order. Figures
// are rounded to one decimal; counts stay integers; "coach" only when a coach process is known.
OrderedJsonObject buildPerfSentryContext(const QStringList &alertNames,
                                         const std::optional<ProcessSnapshot> &coach, bool hibernating,
                                         qint64 overBudgetFrames, PerfPhase phase, const QString &route,
                                         double recentFps, double recentFrameP95Ms, double rssMaxMb,
                                         double rssMb, double worstStallMs, qint64 stalls,
                                         qint64 unfocusedFrames, qint64 uptimeMs);

} // namespace kestrevan
