#pragma once

#include "perf_test_fixture.h"

#include <QFile>

#include <chrono>

namespace kestrevan::test {

// A short, fully deterministic session: start-up marks, frames of every class on three routes,
// a stall, a freeze that raises an alert, frames while unfocused, hidden and hibernating,
// operations (one failed), memory readings, and a coach whose CPU is sampled while starting,
// idle and live, next to a helper process that reports nothing but its name. Ends at 7234 ms.
inline void recordSession(PerfMonitor &m, ManualClock &clock)
{
    using namespace std::chrono_literals;
    const auto coach = [](double rssMb, double cpuOneCorePct) {
        return ProcessInfoSample{
            4242, 1, QStringLiteral("Kestrevan Coach"), rssMb, cpuOneCorePct, std::nullopt, 14, 33};
    };
    const ProcessInfoSample helper{4300,         4242,         QStringLiteral("python3"),
                                   std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt};

    m.mark("main_start");
    clock.advance(120ms);
    m.mark("storage_ready");
    m.setCoachVersion("0.9.4");
    m.setCoachReady(false, QStringLiteral("starting"));

    clock.advance(880ms); // 1000
    m.recordProcessRows(1000, {coach(512.25, 100), helper});
    m.setRoute("/profile/76561198000000042");
    m.handleFrameTimings({frameAt(1000000), frameAt(1016000, 20, 2), frameAt(1032000, 40, 3)});

    clock.advance(1000ms); // 2000
    m.handleTick(1000, 1000, 210.44);
    m.recordOperation("GET /players/:id", 120.5);
    m.recordOperation("GET /players/:id", 80.25);
    m.recordOperation("coach.ready_wait", 2400);
    m.setCoachReady(true, QStringLiteral("running"));

    clock.advance(1300ms); // 3300
    m.handleTick(1300, 1000, 215.56);
    m.recordProcessRows(3300, {coach(640.75, 40), helper});
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));

    clock.advance(700ms); // 4000
    m.recordProcessRows(4000, {coach(700.05, 300)});
    m.setRoute("/match/8123456789");
    m.handleFrameTimings({frameAt(2000000, 5, 5, 1200.0), frameAt(2016000, 150, 2)});
    m.didChangeAppLifecycleState(LifecycleState::Inactive);

    clock.advance(500ms); // 4500
    m.handleFrameTimings({frameAt(2500000), frameAt(2516000)});
    m.didChangeAppLifecycleState(LifecycleState::Hidden);
    m.handleFrameTimings({frameAt(2600000, 18, 1)});
    m.handleTick(2300, 5000, 208.25); // the resource sample falls due

    clock.advance(1500ms); // 6000
    m.didChangeAppLifecycleState(LifecycleState::Resumed);
    m.setHibernating(true);
    m.handleFrameTimings({frameAt(3000000)});
    m.setHibernating(false);
    m.recordOperation("POST /sessions", 610, true);

    clock.advance(1234ms); // 7234
}

inline QByteArray expectedFile(const QString &name)
{
    QFile file(QStringLiteral(KESTREVAN_SOURCE_DIR "/tests/core/services/performance/expected/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing expected file " << name.toStdString();
    return file.readAll();
}

} // namespace kestrevan::test
