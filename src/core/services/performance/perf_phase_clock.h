#pragma once

#include "core/services/performance/perf_types.h"

#include <QString>

#include <array>
#include <deque>
#include <optional>

namespace kestrevan {

struct PerfSnapshot;

// A change of phase, route or hibernation, with the frame-clock time at which it happened, so that
// frames reported later are attributed to what was current when they began.
template <typename T> struct PerfBoundary {
    T before;
    qint64 engineUs = 0;
};

// What was in force when one frame began.
struct PerfPlace {
    PerfPhase phase = PerfPhase::Focused;
    QString route;
    bool hibernating = false;
};

// Where the application is — the window's phase, the route, hibernation — and since when, on two
// clocks: the monitor's ms clock gives the wall time of each phase and route; the UI layer's µs
// frame clock stamps every change, because frames are reported after the fact and each counts for
// what was current when it began.
class PerfPhaseClock {
public:
    static constexpr int kMaxBoundaries = 8; // pending changes kept per kind

    PerfPhase phase() const { return m_phase; }
    const QString &route() const { return m_route; }
    bool hibernating() const { return m_hibernating; }
    qint64 routeEnteredMs() const { return m_routeEnteredMs; }

    // The start of the newest frame seen; a change is stamped no earlier than this.
    qint64 newestFrameUs() const { return m_newestFrameUs; }
    void noteFrame(qint64 vsyncUs);

    // Each change closes the time of the old value at `nowMs` and stamps it at `engineUs`; a value
    // equal to the current one changes nothing. setRoute gives the time spent on the route left.
    void setPhase(PerfPhase phase, qint64 nowMs, qint64 engineUs);
    std::optional<qint64> setRoute(const QString &route, qint64 nowMs, qint64 engineUs);
    bool setHibernating(bool hibernating, qint64 engineUs);

    // What was in force for a frame that began at `vsyncUs`: every change stamped at or after it is
    // undone. A frame that began at the very moment of a change still counts for the old value.
    PerfPlace at(qint64 vsyncUs) const;
    // Forgets the changes that no frame still to come can precede.
    void prune();

    // A sleep gap from `gapStartMs` to `nowMs` counts for no phase and no route: both are entered
    // anew at `nowMs`. Gives the route's time before the gap, when there was any.
    std::optional<qint64> skipGap(qint64 gapStartMs, qint64 nowMs);

    // Clears the wall times and the pending changes; the phase, the route and hibernation stay,
    // entered at `nowMs`.
    void clear(qint64 nowMs);

    // The phases with their wall time (the current one open until `nowMs`), the phase, the route
    // and hibernation.
    void addTo(PerfSnapshot &snapshot, qint64 nowMs) const;

private:
    PerfPhase m_phase = PerfPhase::Focused;
    qint64 m_phaseEnteredMs = 0;
    std::array<qint64, kPerfPhaseCount> m_phaseWallMs{};

    QString m_route = QStringLiteral("/");
    qint64 m_routeEnteredMs = 0;

    bool m_hibernating = false;

    std::deque<PerfBoundary<PerfPhase>> m_phaseBoundaries;
    std::deque<PerfBoundary<QString>> m_routeBoundaries;
    std::deque<PerfBoundary<bool>> m_hibernationBoundaries;
    qint64 m_newestFrameUs = 0;
};

} // namespace kestrevan
