#pragma once

#include "core/services/performance/perf_alert.h"
#include "core/services/performance/perf_types.h"
#include "core/services/performance/ring_buffer.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

struct PerfSnapshot;

// The session's timeline: the newest 200 events, the first 64 start-up marks, and the alerts
// raised, each at most once per kind until cleared, with the sink that hears of every one.
class PerfJournal {
public:
    static constexpr int kMaxEvents = 200;
    static constexpr int kMaxMarks = 64;

    using AlertSink = std::function<void(const PerfAlert &)>;

    void setAlertSink(AlertSink sink) { m_alertSink = std::move(sink); }

    void add(PerfEvent event);
    // Past kMaxMarks marks are dropped; their events are not.
    void addMark(const QString &name, qint64 timeMs);

    // The rules that decide which alerts are raised.
    PerfAlertPolicy &policy() { return m_policy; }
    // Records a raised alert (its name, and an event at `nowMs`) and hands it to the sink; a sink
    // that throws changes nothing recorded. Nothing for an absent alert.
    void raise(const std::optional<PerfAlert> &alert, qint64 nowMs);
    const QStringList &alertNames() const { return m_alertNames; }

    // Forgets every event, mark and alert; the sink stays.
    void clear();

    // The marks and the alerts; with series, the events too.
    void addTo(PerfSnapshot &snapshot, bool includeSeries) const;

private:
    RingBuffer<PerfEvent> m_events{kMaxEvents};
    QList<PerfMark> m_marks;
    PerfAlertPolicy m_policy;
    QStringList m_alertNames; // report names, in the order raised
    AlertSink m_alertSink;
};

} // namespace kestrevan
