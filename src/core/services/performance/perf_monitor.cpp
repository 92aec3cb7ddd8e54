#include "core/services/performance/perf_monitor.h"

#include "core/di/process_instance.h"

#include "core/services/coach/coach_persisted_state.h"
#include "core/services/performance/perf_frame_source.h"
#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_route_source.h"
#include "core/services/performance/perf_session_log.h"
#include "core/services/performance/self_resources.h"
#include "core/services/storage_paths.h"
#include "core/utils/timer.h"

#include <QDebug>

#include <atomic>

namespace kestrevan {

namespace {


// The monitor drops its own failures; debug builds say so on the console.
void dropped(const char *where)
{
#ifndef NDEBUG
    qDebug().noquote() << "[PerfMonitor] dropped a failure in" << where;
#else
    Q_UNUSED(where);
#endif
}

PerfPhase phaseFor(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Resumed:
        return PerfPhase::Focused;
    case LifecycleState::Inactive:
        return PerfPhase::UnfocusedVisible;
    case LifecycleState::Hidden:
    case LifecycleState::Paused:
    case LifecycleState::Detached:
        return PerfPhase::Hidden;
    }
    return PerfPhase::Hidden;
}

const QString kArrow = QStringLiteral(" \u2192 ");

} // namespace

PerfMonitor::PerfMonitor() : PerfMonitor(Options{}) {}

PerfMonitor::PerfMonitor(Options options)
    : m_options(std::move(options)), m_clock(m_options.clock ? m_options.clock : &Clock::instance()),
      m_stopwatch(*m_clock)
{
    m_state.cores = m_options.cores ? *m_options.cores : processorCount();
    m_exportChain = QtFuture::makeReadyFuture();
}

PerfMonitor::~PerfMonitor()
{
    if (m_frameSource) {
        m_frameSource->setTimingsCallback({});
        m_frameSource->setFrameDriverCallback({});
    }
}

PerfMonitor &PerfMonitor::instance()
{
    return ProcessInstance<PerfMonitor>::get();
}

qint64 PerfMonitor::nowMs() const
{
    return m_stopwatch.elapsedMs().count();
}

qint64 PerfMonitor::clockUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(m_stopwatch.elapsed()).count();
}

QString PerfMonitor::sessionLogPath() const
{
    return m_sessionLog ? m_sessionLog->path() : QString();
}

// --- wiring -------------------------------------------------------------------------------------

void PerfMonitor::attachFrameSource(PerfFrameSource *source)
{
    if (m_frameSource == source)
        return;
    if (m_frameSource) {
        m_frameSource->setTimingsCallback({});
        m_frameSource->setFrameDriverCallback({});
    }
    m_frameSource = source;
    m_state.frameDriverInstalled = false;
    if (m_state.running)
        installFrameSourceCallbacks();
}

void PerfMonitor::detachFrameSource(PerfFrameSource *source)
{
    if (source && m_frameSource == source) {
        m_frameSource = nullptr;
        m_state.frameDriverInstalled = false;
    }
}

void PerfMonitor::installFrameSourceCallbacks()
{
    if (!m_frameSource)
        return;
    m_frameSource->setTimingsCallback(
        [this](const QList<FrameTiming> &timings) { handleFrameTimings(timings); });
    if (!m_state.frameDriverInstalled) {
        // Kept for the life of the source; the callback itself checks the running flag.
        m_frameSource->setFrameDriverCallback([this] { onFrameDriver(); });
        m_state.frameDriverInstalled = true;
    }
}

// --- life cycle ---------------------------------------------------------------------------------

void PerfMonitor::start()
{
    if (m_state.running)
        return;
    m_state.running = true;
    try {
        installFrameSourceCallbacks();
        m_lifecycleConnection = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                                        &PerfMonitor::didChangeAppLifecycleState);
        if (const auto known = AppLifecycle::instance().state())
            setPhase(phaseFor(*known));
        attachRouterListener();
        m_state.lastTickMs = nowMs();
        m_state.resourceAccumMs = 0;
        armTimer();
        if (!m_sessionLog)
            resolveSessionLog();
    } catch (...) {
        dropped("start");
    }
}

QString PerfMonitor::supportDirectory() const
{
    return m_options.supportDirectory ? m_options.supportDirectory() : applicationSupportDirectory();
}

void PerfMonitor::resolveSessionLog()
{
    try {
        const QString directory = supportDirectory();
        if (directory.isEmpty() || m_sessionLog)
            return;
        m_sessionLog =
            std::make_unique<PerfSessionLog>(directory + u'/' + QLatin1String(PerfSessionLog::kFileName));
    } catch (...) {
        dropped("resolveSessionLog");
    }
}

QFuture<void> PerfMonitor::stop()
{
    if (!m_state.running)
        return QtFuture::makeReadyFuture();
    detach();
    return flush();
}

void PerfMonitor::detach()
{
    m_state.running = false;
    m_tickTimer.reset();
    m_state.tickPeriodMs = 0;
    try {
        if (m_frameSource)
            m_frameSource->setTimingsCallback({});
        disconnect(m_lifecycleConnection);
    } catch (...) {
        dropped("detach");
    }
    detachRouterListener();
}

QFuture<void> PerfMonitor::flush()
{
    OrderedJsonObject summary;
    try {
        summary = summaryJson();
        if (m_foregroundGateLine)
            summary.insert(QStringLiteral("fg_gate"), m_foregroundGateLine());
    } catch (...) {
        dropped("flush");
        return QtFuture::makeReadyFuture();
    }
    if (m_diagnosticSink) {
        try {
            m_diagnosticSink(QStringLiteral("[perf] ") +
                             QString::fromUtf8(summary.toJson(QJsonDocument::Compact)));
        } catch (...) {
            dropped("diagnosticSink");
        }
    }
    if (m_sessionLog) {
        try {
            return m_sessionLog->append(summary);
        } catch (...) {
            dropped("sessionLog");
        }
    }
    return QtFuture::makeReadyFuture();
}

void PerfMonitor::reset()
{
    const qint64 t = nowMs();
    PerfMonitorState &s = m_state;
    s.frames.clear();
    s.resources.clear();
    s.events.clear();
    s.marks.clear();
    s.routes.clear();
    s.operations.clear();
    s.alertPolicy.reset();
    s.alertNames.clear();
    s.unfocusedFrameTimes.clear();
    s.tickerFrameTimes.clear();
    s.rebuildFrameTimes.clear();
    s.frameSourceNotes.clear();
    s.phaseBoundaries.clear();
    s.routeBoundaries.clear();
    s.hibernationBoundaries.clear();
    s.processRings.clear();
    s.processStats.clear();
    s.cpuTracker.clear();
    s.frameCount = s.jankFrames = s.severeFrames = s.freezeFrames = 0;
    s.unfocusedFrames = s.hiddenFrames = s.hibernatingFrames = 0;
    s.stalls = 0;
    s.worstStallMs = 0;
    s.percentilesAtFrames = -1;
    s.residentMaxMb = s.residentMb;
    s.phaseWallMs.fill(0);
    s.phaseFrames.fill(0);
    s.resourceAccumMs = 0;
    s.flushAccumMs = 0;
    s.phaseEnteredMs = t;
    s.routeEnteredMs = t;
}

// --- ticks --------------------------------------------------------------------------------------

void PerfMonitor::armTimer()
{
    const qint64 period = m_state.phase == PerfPhase::Focused ? kFocusedTickMs : kBackgroundTickMs;
    if (m_tickTimer && m_state.tickPeriodMs == period)
        return;
    const bool existed = bool(m_tickTimer);
    m_tickTimer.reset();
    m_state.tickPeriodMs = period;
    const qint64 t = nowMs();
    if (existed) {
        if (m_state.running && t - m_state.lastTickMs > kSleepGapMs)
            absorbSleepGap(t);
        carryWall(t - m_state.lastTickMs);
    }
    m_state.lastTickMs = t;
    m_tickTimer = std::make_unique<Timer>(*m_clock, nullptr);
    connect(m_tickTimer.get(), &Timer::timeout, this, &PerfMonitor::onTick);
    m_tickTimer->start(std::chrono::milliseconds(period));
}

void PerfMonitor::carryWall(qint64 ms)
{
    if (ms <= 0)
        return;
    m_state.resourceAccumMs += ms;
    m_state.flushAccumMs += ms;
}

void PerfMonitor::debugFireTick()
{
    onTick();
}

void PerfMonitor::onTick()
{
    try {
        const qint64 t = nowMs();
        const qint64 elapsed = t - m_state.lastTickMs;
        m_state.lastTickMs = t;
        const qint64 expected = m_state.tickPeriodMs;
        std::optional<double> mb;
        if (m_options.residentMemoryMb) {
            mb = m_options.residentMemoryMb();
        } else if (const auto bytes = ownResidentMemoryBytes()) {
            mb = *bytes / 1048576.0;
        }
        if (!mb)
            return;
        handleTick(elapsed, expected, *mb);
    } catch (...) {
        dropped("tick");
    }
}

void PerfMonitor::handleTick(qint64 elapsedMs, qint64 expectedMs, double residentMb)
{
    try {
        PerfMonitorState &s = m_state;
        const qint64 t = nowMs();
        if (elapsedMs > kSleepGapMs) {
            onSleepGap(t, elapsedMs);
            return;
        }

        const qint64 threshold = s.phase == PerfPhase::Focused ? kFocusedStallMs : kBackgroundStallMs;
        if (elapsedMs >= 1 && expectedMs >= 1 && elapsedMs - expectedMs >= threshold) {
            const double stall = double(elapsedMs - expectedMs);
            ++s.stalls;
            if (stall > s.worstStallMs)
                s.worstStallMs = stall;
            routeStatsFor(s.route).addStall(stall);
            addEvent(PerfEventKind::Stall,
                     QStringLiteral("main thread blocked %1 ms (%2)")
                         .arg(roundedText(stall), perfPhaseName(s.phase)),
                     std::nullopt, t, stall);
            raise(s.alertPolicy.onStall(s.phase, s.route, stall));
        }

        if (residentMb > 0) {
            s.residentMb = residentMb;
            if (residentMb > s.residentMaxMb)
                s.residentMaxMb = residentMb;
            raise(s.alertPolicy.onRss(s.phase, s.route, residentMb));
        }

        const qint64 accumulated = elapsedMs < 1 ? 0 : elapsedMs;
        s.resourceAccumMs += accumulated;
        s.flushAccumMs += accumulated;

        if (s.resourceAccumMs >= kResourceSampleMs) {
            s.resourceAccumMs = 0;
            s.resources.add(ResourceSample{t, s.residentMb, s.phase});
            sampleProcesses(t);
        }
        if (s.flushAccumMs >= kFlushMs) {
            s.flushAccumMs = 0;
            flush(); // not waited for
        }
    } catch (...) {
        dropped("handleTick");
    }
}

void PerfMonitor::onSleepGap(qint64 t, qint64 gapMs)
{
    PerfMonitorState &s = m_state;
    s.resourceAccumMs = 0;
    s.cpuTracker.clear();
    const qint64 gapStart = t - gapMs;
    if (s.phaseEnteredMs < gapStart)
        s.phaseWallMs[size_t(perfPhaseIndex(s.phase))] += gapStart - s.phaseEnteredMs;
    s.phaseEnteredMs = t;
    if (s.routeEnteredMs < gapStart)
        routeStatsFor(s.route).timeOnRouteMs += gapStart - s.routeEnteredMs;
    s.routeEnteredMs = t;
    addEvent(PerfEventKind::SleepGap,
             QStringLiteral("sleep_gap %1 s (machine asleep or process frozen)")
                 .arg(roundedText(double(gapMs) / 1000.0)),
             std::nullopt, t, double(gapMs));
}

void PerfMonitor::absorbSleepGap(qint64 t)
{
    onSleepGap(t, t - m_state.lastTickMs);
    m_state.lastTickMs = t;
}

// --- phases -------------------------------------------------------------------------------------

void PerfMonitor::didChangeAppLifecycleState(LifecycleState state)
{
    setPhase(phaseFor(state));
}

void PerfMonitor::setPhase(PerfPhase phase)
{
    PerfMonitorState &s = m_state;
    if (phase == s.phase)
        return;
    try {
        const qint64 t = nowMs();
        if (s.running && t - s.lastTickMs > kSleepGapMs)
            absorbSleepGap(t);
        const PerfPhase old = s.phase;
        s.phaseWallMs[size_t(perfPhaseIndex(old))] += t - s.phaseEnteredMs;
        pushBoundary(s.phaseBoundaries, old);
        s.phase = phase;
        s.phaseEnteredMs = t;
        addEvent(PerfEventKind::Phase, perfPhaseName(old) + kArrow + perfPhaseName(phase), std::nullopt, t);
        if (s.running)
            armTimer();
    } catch (...) {
        dropped("setPhase");
    }
}

qint64 PerfMonitor::engineNowUs() const
{
    qint64 engine = m_state.lastEngineUs;
    if (m_frameSource) {
        if (const auto start = m_frameSource->currentFrameStartUs())
            engine = std::max(engine, *start);
    }
    return engine;
}

void PerfMonitor::addEvent(PerfEventKind kind, const QString &message, std::optional<QString> route,
                           std::optional<qint64> tMs, std::optional<double> valueMs)
{
    PerfEvent event;
    event.timeMs = tMs ? *tMs : nowMs();
    event.kind = kind;
    event.route = route ? *route : m_state.route;
    event.message = message;
    event.value = valueMs;
    m_state.events.add(std::move(event));
}

void PerfMonitor::raise(const std::optional<PerfAlert> &alert)
{
    if (!alert)
        return;
    m_state.alertNames.append(perfAlertKindName(alert->kind));
    addEvent(PerfEventKind::Alert, alert->message, alert->route, std::nullopt, alert->value);
    if (m_alertSink) {
        try {
            m_alertSink(*alert);
        } catch (...) {
            dropped("alertSink");
        }
    }
}

// --- marks, operations, coach -------------------------------------------------------------------

void PerfMonitor::mark(const QString &name)
{
    try {
        const qint64 t = nowMs();
        if (m_state.marks.size() < kMaxMarks)
            m_state.marks.append(PerfMark{name, t});
        addEvent(PerfEventKind::Mark, name, std::nullopt, t, double(t));
    } catch (...) {
        dropped("mark");
    }
}

void PerfMonitor::recordOperation(const QString &name, double ms, bool failed)
{
    try {
        QString key = name;
        if (!m_state.operations.contains(key) && m_state.operations.size() >= kMaxOperations)
            key = QStringLiteral("(other)");
        m_state.operations.getOrInsert(key, [&] { return OperationStats(key); }).add(ms, failed);
        if (ms >= kOperationEventMs)
            addEvent(PerfEventKind::Operation, failed ? key + QStringLiteral(" (failed)") : key, std::nullopt,
                     std::nullopt, ms);
    } catch (...) {
        dropped("recordOperation");
    }
}

void PerfMonitor::setCoachState(const std::optional<QString> &state)
{
    try {
        m_state.coachState = state;
        const bool live = CoachPersistedState::isLive(state);
        if (live != m_state.coachLive) {
            m_state.coachLive = live;
            addEvent(PerfEventKind::Phase, live ? QStringLiteral("coach live: ") + state.value_or(QString())
                                                : QStringLiteral("coach idle"));
        }
    } catch (...) {
        dropped("setCoachState");
    }
}

void PerfMonitor::setCoachReady(bool ready, const std::optional<QString> &lifecycleName)
{
    m_state.coachLifecycle = lifecycleName;
    if (ready != m_state.coachReady) {
        m_state.coachReady = ready;
        addEvent(PerfEventKind::Phase,
                 ready ? QStringLiteral("coach ready") : QStringLiteral("coach starting"));
    }
}

void PerfMonitor::setCoachVersion(const std::optional<QString> &version)
{
    m_state.coachVersion = version && !version->isEmpty() ? version : std::nullopt;
}

void PerfMonitor::setHibernating(bool hibernating)
{
    if (hibernating == m_state.hibernating)
        return;
    pushBoundary(m_state.hibernationBoundaries, m_state.hibernating);
    m_state.hibernating = hibernating;
    addEvent(PerfEventKind::Phase,
             hibernating ? QStringLiteral("hibernating") : QStringLiteral("awake from hibernation"));
}

void PerfMonitor::noteFrameSource(const QString &label)
{
    try {
        if (m_state.phase == PerfPhase::Focused)
            return;
        if (m_state.frameSourceNotes.size() >= size_t(kMaxFrameSourceNotes))
            m_state.frameSourceNotes.pop_front();
        m_state.frameSourceNotes.emplace_back(nowMs(), label);
    } catch (...) {
        dropped("noteFrameSource");
    }
}

PerfValueMap PerfMonitor::coachAlertContext() const
{
    PerfValueMap context;
    const QString state = m_state.coachState   ? *m_state.coachState
                          : m_state.coachReady ? QStringLiteral("unknown")
                                               : QStringLiteral("not_ready");
    context.insert(QStringLiteral("coach_state"), state);
    context.insert(QStringLiteral("coach_ready"), m_state.coachReady);
    if (m_state.coachLifecycle)
        context.insert(QStringLiteral("coach_lifecycle"), *m_state.coachLifecycle);
    if (m_state.coachVersion)
        context.insert(QStringLiteral("coach_version"), *m_state.coachVersion);
    return context;
}

} // namespace kestrevan
