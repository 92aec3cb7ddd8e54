#pragma once

#include <QPointF>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace kestrevan {

class Clock;
class Timer;

// Collects where the trend chart's dots are painted and publishes them only once they have come
// to rest. The chart animates every change over 150 ms, so positions arrive in bursts: jitter under
// half a pixel is ignored, a burst is debounced, and while an announced animation runs nothing is
// published until its window ends. Between commits a change of the plot size is absorbed by
// scaling the settled positions.
class DotPositionSettler {
public:
    using Positions = std::map<int, QPointF>;
    using OnSettled = std::function<void(const Positions &accepted)>;

    static constexpr double kTolerance = 0.5;
    static constexpr std::chrono::milliseconds kDebounce{150};
    // Longer than the chart's 150 ms transition.
    static constexpr std::chrono::milliseconds kAnimationWindow{170};

    explicit DotPositionSettler(OnSettled onSettled);
    DotPositionSettler(OnSettled onSettled, Clock &clock);
    ~DotPositionSettler();
    DotPositionSettler(const DotPositionSettler &) = delete;
    DotPositionSettler &operator=(const DotPositionSettler &) = delete;

    // A dot of row `index` was painted at `offset` (plot coordinates).
    void report(int index, QPointF offset);
    // The points are about to move: opens (or restarts) the animation window.
    void expectAnimation();
    // The settled positions for a plot of `size`: scaled from the size they were settled at.
    Positions positionsFor(QSizeF size) const;
    // Cancels both timers; nothing is published afterwards.
    void dispose();

    // The current plot size, set by the chart on every build.
    void setSize(QSizeF size) { m_size = size; }
    QSizeF size() const { return m_size; }

    const Positions &committed() const { return m_committed; }
    QSizeF committedSize() const { return m_committedSize; }
    bool isCommitScheduled() const;
    bool isAnimationWindowOpen() const;

private:
    void scheduleCommit(std::chrono::milliseconds delay);
    void cancelCommit();
    void commit();
    void endAnimationWindow();

    OnSettled m_onSettled;
    std::unique_ptr<Timer> m_debounceTimer;
    std::unique_ptr<Timer> m_animationTimer;
    Positions m_committed;
    Positions m_pending;
    QSizeF m_size{0, 0};
    QSizeF m_committedSize{0, 0};
    bool m_disposed = false;
};

} // namespace kestrevan
