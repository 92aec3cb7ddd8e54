// CPU use of the whole application while it hibernates for a match: the real start-up, main
// window and root view, with a looping animation that repaints the window as the screens'
// breathing borders do. Needs an X server; run it by hand, e.g. (one line)
//   scripts/with_test_keyring.sh xvfb-run -a -s "-screen 0 1920x1080x24"
//   build/test/bench/hibernation_cpu_bench
// "hibernating_cpu_pct" is the share of one core the process used over 30 s while minimised;
// "awake_cpu_pct" the same over 10 s before, for comparison; the frame counters say how often the
// animation advanced in each span.
#include "app/host.h"
#include "app/main_host_window.h"
#include "core/services/hibernation_service.h"
#include "platform/platform_registry.h"
#include "presentation/screens/root/my_app.h"
#include "presentation/widgets/motion/animation_value.h"
#include "temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // every thread of the process
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `span` of real time.
void runFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds; false when `limit` passed first.
bool runUntil(const std::function<bool()> &done, std::chrono::seconds limit)
{
    QElapsedTimer wall;
    wall.start();
    while (!done()) {
        if (wall.elapsed() > std::chrono::milliseconds(limit).count())
            return false;
        runFor(50ms);
    }
    return true;
}

double cpuPercentOver(std::chrono::seconds span)
{
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(span);
    return (processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9) * 100.0;
}

void BM_MinimisedApplicationCpu(benchmark::State &state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: run it under xvfb-run");
        return;
    }
    test::TempHome home;
    host::configureApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    host::MainHostWindow &window = host::startHost(platform::PlatformRegistry::instance());
    if (!runUntil([&] { return window.view().findChild<MyApp *>() != nullptr; }, 120s)) {
        state.SkipWithError("the root view did not come up");
        return;
    }
    // Without a window manager nobody hands the window the focus: take it, as a click would.
    window.activateWindow();
    runUntil([&] { return window.isActiveWindow(); }, 5s);
    int frames = 0;
    AnimationValue breathing([&window, &frames] {
        ++frames;
        window.update();
    });
    breathing.repeat(0.0, 1.0, 1400ms, Easing::linear(), AnimationValue::RepeatMode::Reverse);
    runFor(5s); // the start-up's late jobs settle

    HibernationService &hibernation = HibernationService::instance();
    double awake = 0;
    double hibernating = 0;
    bool minimized = false;
    int awakeFrames = 0;
    int hibernatingFrames = 0;
    const bool activeBefore = window.isActiveWindow();
    for (auto _ : state) {
        frames = 0;
        awake = cpuPercentOver(10s);
        awakeFrames = frames;
        hibernation.hibernate(QStringLiteral("benchmark"));
        if (!runUntil([&] { return hibernation.isHibernating() && !hibernation.isBusy(); }, 10s)) {
            state.SkipWithError("the window did not hibernate");
            return;
        }
        minimized = window.isMinimized();
        frames = 0;
        hibernating = cpuPercentOver(30s);
        hibernatingFrames = frames;
        hibernation.wake(QStringLiteral("benchmark"));
        runUntil([&] { return !hibernation.isHibernating() && !hibernation.isBusy(); }, 10s);
    }
    state.counters["awake_cpu_pct"] = awake;
    state.counters["hibernating_cpu_pct"] = hibernating;
    state.counters["minimized"] = minimized ? 1 : 0;
    state.counters["window_active_before"] = activeBefore ? 1 : 0;
    state.counters["awake_animation_frames"] = awakeFrames;
    state.counters["hibernating_animation_frames"] = hibernatingFrames;
}

} // namespace

BENCHMARK(BM_MinimisedApplicationCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
