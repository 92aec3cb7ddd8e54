#pragma once

#include "core/utils/clock.h"
#include "presentation/widgets/motion/easing.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace kestrevan {

// One animated number. `start` moves it from one value to another over a duration along an
// easing curve; the shared `AnimationTicker` samples it about 60 times a second and calls the
// update callback, which typically repaints the owner. The value stays where it is when stopped.
//
// Every run asks the two questions of the motion kit first: in instant mode (tests) or while the
// application is not in the foreground it shows its end value at once. Whether reduced motion
// turns a run into a jump is the caller's choice, since some effects still fade under it.
class AnimationValue {
public:
    enum class RepeatMode { Restart, Reverse };

    explicit AnimationValue(std::function<void()> onUpdate = {}, double initial = 0.0);
    ~AnimationValue();
    AnimationValue(const AnimationValue &) = delete;
    AnimationValue &operator=(const AnimationValue &) = delete;

    void setOnUpdate(std::function<void()> onUpdate) { m_onUpdate = std::move(onUpdate); }

    // Animates from `from` to `to`. `done` runs once when this run completes, is stopped or is
    // replaced by another run or jump (not when the value is destroyed).
    void start(double from, double to, std::chrono::milliseconds duration, Easing easing = Easing::linear(),
               std::function<void()> done = {});
    // `start` from the current value.
    void animateTo(double to, std::chrono::milliseconds duration, Easing easing = Easing::linear(),
                   std::function<void()> done = {});
    // Loops from `from` to `to`, each pass taking `period`; `Reverse` runs every second pass
    // backwards. `passes` bounds the number of passes (none: until stopped). A loop never runs
    // in instant mode or in the background: then it returns false and the value stays.
    bool repeat(double from, double to, std::chrono::milliseconds period, Easing easing = Easing::linear(),
                RepeatMode mode = RepeatMode::Restart, std::optional<int> passes = std::nullopt);

    // Stops where it is (a running `done` is called).
    void stop();
    // Stops and sets the value.
    void jumpTo(double value);

    double value() const { return m_value; }
    // The value at this moment of the project clock: between two ticks, where the run stands now
    // rather than where the last tick left it. For painting a frame that matches the clock.
    double valueNow() const;
    // Where the current run ends; the value itself when idle.
    double target() const { return m_running ? m_to : m_value; }
    bool isAnimating() const { return m_running; }
    bool isRepeating() const { return m_running && m_repeat; }

private:
    friend class AnimationTicker;
    // Samples the value at `now`; finishes the run when its time is up.
    void tick(Clock::TimePoint now);
    // The running value at `now`, and whether the run has ended by then.
    std::pair<double, bool> sample(Clock::TimePoint now) const;
    void finish(double endValue);
    void setValue(double value);
    void notify();

    std::function<void()> m_onUpdate;
    std::function<void()> m_done;
    double m_value;
    double m_from = 0;
    double m_to = 0;
    Easing m_easing = Easing::linear();
    Clock::Duration m_duration{};
    Clock::TimePoint m_startedAt{};
    bool m_running = false;
    bool m_repeat = false;
    RepeatMode m_mode = RepeatMode::Restart;
    std::optional<int> m_passes;
};

} // namespace kestrevan
