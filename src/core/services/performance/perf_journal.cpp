#include "core/services/performance/perf_journal.h"

#include "core/services/performance/perf_snapshot.h"

namespace kestrevan {

void PerfJournal::add(PerfEvent event)
{
    m_events.add(std::move(event));
}

void PerfJournal::addMark(const QString &name, qint64 timeMs)
{
    if (m_marks.size() < kMaxMarks)
        m_marks.append(PerfMark{name, timeMs});
}

void PerfJournal::raise(const std::optional<PerfAlert> &alert, qint64 nowMs)
{
    if (!alert)
        return;
    m_alertNames.append(perfAlertKindName(alert->kind));
    m_events.add(PerfEvent{nowMs, PerfEventKind::Alert, alert->route, alert->message, alert->value});
    if (m_alertSink) {
        try {
            m_alertSink(*alert);
        } catch (...) {
            perfDropped("alertSink");
        }
    }
}

void PerfJournal::clear()
{
    m_events.clear();
    m_marks.clear();
    m_policy.reset();
    m_alertNames.clear();
}

void PerfJournal::addTo(PerfSnapshot &snapshot, bool includeSeries) const
{
    snapshot.marks = m_marks;
    if (includeSeries)
        snapshot.events = m_events.toList();
    snapshot.alerts = m_alertNames;
}

} // namespace kestrevan
