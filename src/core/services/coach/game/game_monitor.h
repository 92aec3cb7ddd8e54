#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Timer;

// Whether Dota 2 runs: once (isDotaRunning) or as a stream of changes (onGameRunningChanged).
// Polling starts with the first start() or boost() and then runs for the life of the monitor:
// every 30 s while the game runs, every 5 s for 180 s after a launch request (boost) so the
// start is seen quickly, every 15 s otherwise. All on the project clock and the UI thread; the
// process scans run on a worker.
class GameMonitor : public QObject {
    Q_OBJECT

public:
    // A probe answers once: running or not, or nothing when it could not tell.
    using ProbeDone = std::function<void(std::optional<bool>)>;
    using Probe = std::function<void(ProbeDone done)>;

    static constexpr std::chrono::milliseconds kRunningPeriod{30000};
    static constexpr std::chrono::milliseconds kBoostedPeriod{5000};
    static constexpr std::chrono::milliseconds kIdlePeriod{15000};
    static constexpr std::chrono::milliseconds kBoostLength{180000};
    // A probe that has not answered by then could not tell; shorter than the shortest period, so
    // a stuck check never makes the next tick find the monitor busy.
    static constexpr std::chrono::milliseconds kProbeLimit{4000};

    struct Options {
        // One look at the process table; empty: a scan of `procRoot`.
        Probe probe;
        QString procRoot = QStringLiteral("/proc");
    };

    GameMonitor();
    explicit GameMonitor(Options options, QObject *parent = nullptr);
    ~GameMonitor() override;

    static GameMonitor &instance();

    // One look, without polling: true when a game process of this user runs. Answers once, on the
    // UI thread; a scan that fails or takes longer than kProbeLimit answers false.
    void isDotaRunning(std::function<void(bool running)> done);
    // The same look, but nothing when the scan could not tell.
    void checkRunning(ProbeDone done) { probeOnce(std::move(done)); }

    // Starts polling, once; the first poll runs at once.
    void start();
    // Polls every 5 s for the next 180 s while the game is not running; starts polling too.
    void boost();

    bool lastRunning() const { return m_lastRunning; }
    bool isBoosted() const { return m_boosted; }
    bool firstPollDone() const { return m_firstPollDone; }
    // The poll period; nothing before polling started.
    std::optional<std::chrono::milliseconds> pollPeriod() const { return m_pollPeriod; }

signals:
    // Changes only: true when the game started, false when it exited. The first poll's finding
    // is never announced. Emitted once the poll has settled, so a listener may call back in.
    void onGameRunningChanged(bool running);

private:
    void probeOnce(ProbeDone done);
    void schedule(std::chrono::milliseconds period);
    void poll();
    void finishPoll(std::optional<bool> running);

    QString m_procRoot;
    Probe m_probe;
    std::unique_ptr<Timer> m_pollTimer;
    std::unique_ptr<Timer> m_boostTimer;
    std::optional<std::chrono::milliseconds> m_pollPeriod;
    bool m_boosted = false;
    bool m_lastRunning = false;
    bool m_busy = false;
    bool m_firstPollDone = false;
};

} // namespace kestrevan
