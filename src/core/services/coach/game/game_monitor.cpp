/*
 * Polls for the game on a timer and turns the answers into change signals. Each tick goes through
 * poll() to probeOnce(), which runs the probe against a 4-second limit, and the answer comes back
 * to finishPoll(), which picks the next period and emits. A single question from isDotaRunning()
 * uses the same probeOnce() but leaves the polling state alone. m_busy is set before a polling
 * probe and cleared by finishPoll(), so a probe that never settled would stop the polling for
 * good.
 */
#include "core/services/coach/game/game_monitor.h"

#include "core/di/process_instance.h"
#include "core/services/coach/game/game_process_scan.h"
#include "core/utils/timer.h"

#include <QPointer>

namespace kestrevan {

GameMonitor::GameMonitor() : GameMonitor(Options{}) {}

GameMonitor::GameMonitor(Options options, QObject *parent)
    : QObject(parent), m_procRoot(std::move(options.procRoot)), m_probe(std::move(options.probe))
{
    if (!m_probe)
        m_probe = [this](ProbeDone done) { probeGameProcess(m_procRoot, this, std::move(done)); };
}

GameMonitor::~GameMonitor() = default;

GameMonitor &GameMonitor::instance()
{
    return ProcessInstance<GameMonitor>::get();
}

void GameMonitor::probeOnce(ProbeDone done)
{
    // Whichever comes first, the answer or the limit, settles the probe; the other is ignored.
    auto *limit = new Timer(Clock::instance(), this);
    QPointer<Timer> limitGuard(limit);
    auto settled = std::make_shared<bool>(false);
    auto finish = [settled, limitGuard, done = std::move(done)](std::optional<bool> running) {
        if (*settled)
            return;
        *settled = true;
        // `finish` may be running inside this timer's own timeout signal, so the timer is only
        // marked for deletion, not deleted on the spot.
        if (limitGuard) {
            limitGuard->stop();
            limitGuard->deleteLater();
        }
        done(running);
    };
    limit->setSingleShot(true);
    connect(limit, &Timer::timeout, this, [finish] {
        qInfo().noquote() << QStringLiteral("[GameMonitor] the process check took longer than %1 ms; no answer")
                                 .arg(kProbeLimit.count());
        finish(std::nullopt);
    });
    limit->start(kProbeLimit);

    // A late answer can arrive after the monitor is gone, and the `done` from poll() holds a bare
    // `this`; the guard drops such an answer.
    QPointer<GameMonitor> self(this);
    try {
        m_probe([self, finish](std::optional<bool> running) {
            if (self)
                finish(running);
        });
    } catch (...) {
        finish(std::nullopt);
    }
}

void GameMonitor::isDotaRunning(std::function<void(bool running)> done)
{
    probeOnce([done = std::move(done)](std::optional<bool> running) { done(running.value_or(false)); });
}

void GameMonitor::start()
{
    if (m_pollTimer)
        return;
    // The timer must exist before the poll: finishPoll() adjusts the period only when there is
    // one, and start() takes it as the sign that polling has begun.
    schedule(m_lastRunning ? kRunningPeriod : kIdlePeriod);
    poll();
}

void GameMonitor::boost()
{
    m_boosted = true;
    if (!m_boostTimer) {
        m_boostTimer = std::make_unique<Timer>(Clock::instance(), nullptr);
        m_boostTimer->setSingleShot(true);
        connect(m_boostTimer.get(), &Timer::timeout, this, [this] {
            m_boosted = false;
            if (!m_lastRunning)
                schedule(kIdlePeriod);
        });
    }
    m_boostTimer->start(kBoostLength);
    if (!m_lastRunning)
        schedule(kBoostedPeriod);
}

void GameMonitor::schedule(std::chrono::milliseconds period)
{
    // finishPoll() comes here after each definite answer; an unchanged period must leave the timer
    // alone, or each answer would start it again.
    if (m_pollTimer && m_pollPeriod == period)
        return;
    if (!m_pollTimer) {
        m_pollTimer = std::make_unique<Timer>(Clock::instance(), nullptr);
        connect(m_pollTimer.get(), &Timer::timeout, this, &GameMonitor::poll);
    }
    m_pollPeriod = period;
    m_pollTimer->start(period); // the first poll of a new period comes one period later
}

void GameMonitor::poll()
{
    // Polls never overlap: a tick during a slow check is skipped.
    if (m_busy)
        return;
    m_busy = true;
    probeOnce([this](std::optional<bool> running) { finishPoll(running); });
}

void GameMonitor::finishPoll(std::optional<bool> running)
{
    if (!running) {
        m_busy = false; // could not tell: nothing changes
        return;
    }
    const bool changed = *running != m_lastRunning;
    m_lastRunning = *running;
    if (m_pollTimer)
        schedule(*running ? kRunningPeriod : m_boosted ? kBoostedPeriod : kIdlePeriod);
    // A poll without an answer has returned above, so the first definite answer counts as the
    // first finding even when earlier checks failed.
    const bool first = !m_firstPollDone;
    m_firstPollDone = true;
    m_busy = false;
    // The first finding is the state things were in, not a change.
    if (first || !changed)
        return;
    emit onGameRunningChanged(*running);
}

} // namespace kestrevan
