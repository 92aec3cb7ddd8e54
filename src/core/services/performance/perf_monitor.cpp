#include "core/services/performance/perf_monitor.h"

#include "core/di/process_instance.h"
#include "core/services/performance/normalize_route.h"
#include "core/services/performance/perf_frame_source.h"
#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_route_source.h"
#include "core/services/performance/perf_sentry_context.h"
#include "core/services/performance/self_resources.h"
#include "core/utils/secret_redactor.h"

namespace kestrevan {

namespace {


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
      m_stopwatch(*m_clock), m_heartbeat(*m_clock, [this] { onTick(); }),
      m_processes(m_options.cores ? *m_options.cores : processorCount()),
      m_writer(*m_clock, m_options.supportDirectory)
{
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
    return m_writer.sessionLogPath();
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
    m_frameDriverInstalled = false;
    if (m_running)
        installFrameSourceCallbacks();
}

void PerfMonitor::detachFrameSource(PerfFrameSource *source)
{
    if (source && m_frameSource == source) {
        m_frameSource = nullptr;
        m_frameDriverInstalled = false;
    }
}

void PerfMonitor::installFrameSourceCallbacks()
{
    if (!m_frameSource)
        return;
    m_frameSource->setTimingsCallback(
        [this](const QList<FrameTiming> &timings) { handleFrameTimings(timings); });
    if (!m_frameDriverInstalled) {
        // Kept for the life of the source; the callback itself checks the running flag.
        m_frameSource->setFrameDriverCallback([this] { onFrameDriver(); });
        m_frameDriverInstalled = true;
    }
}

void PerfMonitor::attachRouter(PerfRouteSource *router)
{
    detachRouterListener();
    m_router = router;
    attachRouterListener();
}

void PerfMonitor::attachRouterListener()
{
    if (!m_router || m_listeningToRouter)
        return;
    try {
        m_routerConnection =
            connect(m_router.data(), &PerfRouteSource::locationChanged, this, &PerfMonitor::onRouterChanged);
        m_listeningToRouter = true;
        onRouterChanged();
    } catch (...) {
    }
}

void PerfMonitor::detachRouterListener()
{
    if (!m_listeningToRouter)
        return;
    disconnect(m_routerConnection);
    m_listeningToRouter = false;
}

void PerfMonitor::onRouterChanged()
{
    try {
        if (!m_router)
            return;
        if (const auto path = m_router->currentPath())
            setRoute(*path);
    } catch (...) {
    }
}

// --- life cycle ---------------------------------------------------------------------------------

void PerfMonitor::start()
{
    if (m_running)
        return;
    m_running = true;
    try {
        installFrameSourceCallbacks();
        if (AppLifecycle *lifecycle = m_options.lifecycle) {
            m_lifecycleConnection = connect(lifecycle, &AppLifecycle::stateChanged, this,
                                            &PerfMonitor::didChangeAppLifecycleState);
            if (const auto known = lifecycle->state())
                setPhase(phaseFor(*known));
        }
        attachRouterListener();
        m_heartbeat.restartAt(nowMs());
        armTimer();
        m_writer.openSessionLog();
    } catch (...) {
        perfDropped("start");
    }
}

QFuture<void> PerfMonitor::stop()
{
    if (!m_running)
        return QtFuture::makeReadyFuture();
    detach();
    return flush();
}

void PerfMonitor::detach()
{
    m_running = false;
    m_heartbeat.disarm();
    try {
        if (m_frameSource)
            m_frameSource->setTimingsCallback({});
        disconnect(m_lifecycleConnection);
    } catch (...) {
        perfDropped("detach");
    }
    detachRouterListener();
}

QFuture<void> PerfMonitor::flush()
{
    OrderedJsonObject summary;
    try {
        summary = summaryJson();
    } catch (...) {
        perfDropped("flush");
        return QtFuture::makeReadyFuture();
    }
    return m_writer.flush(std::move(summary));
}

void PerfMonitor::reset()
{
    const qint64 t = nowMs();
    m_frames.clear();
    m_heartbeat.clear();
    m_journal.clear();
    m_routes.clear();
    m_operations.clear();
    m_processes.clear();
    m_phaseClock.clear(t);
}

// --- ticks --------------------------------------------------------------------------------------

void PerfMonitor::armTimer()
{
    const qint64 period = m_phaseClock.phase() == PerfPhase::Focused ? kFocusedTickMs : kBackgroundTickMs;
    if (m_heartbeat.isArmed() && m_heartbeat.periodMs() == period)
        return;
    const qint64 t = nowMs();
    // A timer replaced after a long silence first records the sleep gap; the time it carries over
    // is then nothing.
    if (m_heartbeat.isArmed() && m_running && t - m_heartbeat.lastBeatMs() > kSleepGapMs)
        absorbSleepGap(t);
    m_heartbeat.arm(period, t);
}

void PerfMonitor::debugFireTick()
{
    onTick();
}

void PerfMonitor::onTick()
{
    try {
        const qint64 elapsed = m_heartbeat.beatAt(nowMs());
        const qint64 expected = m_heartbeat.periodMs();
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
        perfDropped("tick");
    }
}

void PerfMonitor::handleTick(qint64 elapsedMs, qint64 expectedMs, double residentMb)
{
    try {
        const qint64 t = nowMs();
        if (elapsedMs > kSleepGapMs) {
            onSleepGap(t, elapsedMs);
            return;
        }

        const PerfPhase phase = m_phaseClock.phase();
        const QString &route = m_phaseClock.route();
        const qint64 threshold = phase == PerfPhase::Focused ? kFocusedStallMs : kBackgroundStallMs;
        if (const auto stall = m_heartbeat.noteStall(elapsedMs, expectedMs, threshold)) {
            m_routes.statsFor(route).addStall(*stall);
            addEvent(PerfEventKind::Stall,
                     QStringLiteral("main thread blocked %1 ms (%2)")
                         .arg(roundedText(*stall), perfPhaseName(phase)),
                     std::nullopt, t, *stall);
            raise(m_journal.policy().onStall(phase, route, *stall));
        }

        if (m_heartbeat.noteMemory(residentMb))
            raise(m_journal.policy().onRss(phase, route, residentMb));

        const PerfHeartbeat::Due due = m_heartbeat.accumulate(elapsedMs, t, phase);
        if (due.resourceSample)
            sampleProcesses(t);
        if (due.flush)
            flush(); // not waited for
    } catch (...) {
        perfDropped("handleTick");
    }
}

void PerfMonitor::onSleepGap(qint64 t, qint64 gapMs)
{
    m_heartbeat.restartResourceWait();
    m_processes.forgetCpuReadings();
    if (const auto routeTime = m_phaseClock.skipGap(t - gapMs, t))
        m_routes.statsFor(m_phaseClock.route()).timeOnRouteMs += *routeTime;
    addEvent(PerfEventKind::SleepGap,
             QStringLiteral("sleep_gap %1 s (machine asleep or process frozen)")
                 .arg(roundedText(double(gapMs) / 1000.0)),
             std::nullopt, t, double(gapMs));
}

void PerfMonitor::absorbSleepGap(qint64 t)
{
    onSleepGap(t, m_heartbeat.beatAt(t));
}

// --- phases, routes, hibernation ----------------------------------------------------------------

void PerfMonitor::didChangeAppLifecycleState(LifecycleState state)
{
    setPhase(phaseFor(state));
}

void PerfMonitor::setPhase(PerfPhase phase)
{
    if (phase == m_phaseClock.phase())
        return;
    try {
        const qint64 t = nowMs();
        if (m_running && t - m_heartbeat.lastBeatMs() > kSleepGapMs)
            absorbSleepGap(t);
        const PerfPhase old = m_phaseClock.phase();
        m_phaseClock.setPhase(phase, t, engineNowUs());
        addEvent(PerfEventKind::Phase, perfPhaseName(old) + kArrow + perfPhaseName(phase), std::nullopt, t);
        if (m_running)
            armTimer();
    } catch (...) {
        perfDropped("setPhase");
    }
}

void PerfMonitor::setRoute(const QString &route)
{
    try {
        const QString key = normalizeRoute(route);
        const QString old = m_phaseClock.route();
        const qint64 t = nowMs();
        const auto spent = m_phaseClock.setRoute(key, t, engineNowUs());
        if (!spent)
            return;
        m_routes.statsFor(old).timeOnRouteMs += *spent;
        addEvent(PerfEventKind::Route, old + kArrow + key, std::nullopt, t);
    } catch (...) {
    }
}

void PerfMonitor::setHibernating(bool hibernating)
{
    if (!m_phaseClock.setHibernating(hibernating, engineNowUs()))
        return;
    addEvent(PerfEventKind::Phase,
             hibernating ? QStringLiteral("hibernating") : QStringLiteral("awake from hibernation"));
}

// The frame-clock time of a change: the start of the frame being made, or of the newest seen.
qint64 PerfMonitor::engineNowUs() const
{
    qint64 engine = m_phaseClock.newestFrameUs();
    if (m_frameSource) {
        if (const auto start = m_frameSource->currentFrameStartUs())
            engine = std::max(engine, *start);
    }
    return engine;
}

// --- frames -------------------------------------------------------------------------------------

void PerfMonitor::handleFrameTimings(const QList<FrameTiming> &timings)
{
    try {
        const qint64 t = nowMs();
        QString statsRoute = m_phaseClock.route();
        RouteStats *stats = &m_routes.statsFor(statsRoute);
        for (const FrameTiming &timing : timings) {
            const qint64 v = timing.vsyncStartUs;
            m_phaseClock.noteFrame(v);
            const PerfPlace place = m_phaseClock.at(v);

            const FrameSample sample{t, v, timing.buildMs(), timing.rasterMs(), timing.totalMs()};
            if (place.route != statsRoute) {
                statsRoute = place.route;
                stats = &m_routes.statsFor(statsRoute);
            }
            stats->addFrame(sample);
            const PerfFrameRecorder::Recorded recorded =
                m_frames.add(sample, place.phase, place.hibernating, t);

            if (recorded.frameClass == FrameClass::Freeze)
                addEvent(PerfEventKind::Freeze,
                         QStringLiteral("frame work %1 ms, span %2 ms")
                             .arg(roundedText(sample.workMs()), roundedText(sample.totalMs)),
                         place.route, t, sample.totalMs);
            if (sample.totalMs >= PerfAlertPolicy::kFreezeFrameMs)
                raise(m_journal.policy().onFreezeFrame(place.phase, place.route, sample.totalMs));
            if (place.phase != PerfPhase::Focused)
                raise(m_journal.policy().onUnfocusedFrames(
                    recorded.unfocusedLastMinute, [this, t] { return unfocusedAttribution(t); }, place.phase,
                    place.route));
        }
        m_phaseClock.prune();
    } catch (...) {
    }
}

void PerfMonitor::onFrameDriver()
{
    if (!m_running || m_phaseClock.phase() == PerfPhase::Focused)
        return;
    m_frames.noteDriver(m_frameSource && m_frameSource->animationFrameScheduled(), nowMs());
}

void PerfMonitor::noteFrameSource(const QString &label)
{
    try {
        if (m_phaseClock.phase() == PerfPhase::Focused)
            return;
        m_frames.noteSource(label, nowMs());
    } catch (...) {
        perfDropped("noteFrameSource");
    }
}

PerfValueMap PerfMonitor::unfocusedAttribution(qint64 nowMs)
{
    return m_frames.unfocusedAttribution(nowMs);
}

const FramePercentiles &PerfMonitor::framePercentiles()
{
    return m_frames.percentiles();
}

// --- marks, operations, coach, events -----------------------------------------------------------

// Names are redacted as they are recorded, so every later outlet (events, the session log, an
// export) has only the redacted name. Request names are built from URLs: a secret percent-encoded
// into one is found in its decoded form.
void PerfMonitor::mark(const QString &name)
{
    try {
        const qint64 t = nowMs();
        const QString redacted = SecretRedactor::redactDecoded(name);
        m_journal.addMark(redacted, t);
        addEvent(PerfEventKind::Mark, redacted, std::nullopt, t, double(t));
    } catch (...) {
        perfDropped("mark");
    }
}

void PerfMonitor::recordOperation(const QString &name, double ms, bool failed)
{
    try {
        const QString key = m_operations.record(SecretRedactor::redactDecoded(name), ms, failed);
        if (ms >= kOperationEventMs)
            addEvent(PerfEventKind::Operation, failed ? key + QStringLiteral(" (failed)") : key, std::nullopt,
                     std::nullopt, ms);
    } catch (...) {
        perfDropped("recordOperation");
    }
}

void PerfMonitor::setCoachState(const std::optional<QString> &state)
{
    try {
        if (m_coach.setState(state))
            addEvent(PerfEventKind::Phase, m_coach.live()
                                               ? QStringLiteral("coach live: ") + state.value_or(QString())
                                               : QStringLiteral("coach idle"));
    } catch (...) {
        perfDropped("setCoachState");
    }
}

void PerfMonitor::setCoachReady(bool ready, const std::optional<QString> &lifecycleName)
{
    if (m_coach.setReady(ready, lifecycleName))
        addEvent(PerfEventKind::Phase,
                 ready ? QStringLiteral("coach ready") : QStringLiteral("coach starting"));
}

void PerfMonitor::setCoachVersion(const std::optional<QString> &version)
{
    m_coach.setVersion(version);
}

PerfValueMap PerfMonitor::coachAlertContext() const
{
    return m_coach.alertContext();
}

void PerfMonitor::addEvent(PerfEventKind kind, const QString &message, std::optional<QString> route,
                           std::optional<qint64> tMs, std::optional<double> valueMs)
{
    m_journal.add(
        PerfEvent{tMs ? *tMs : nowMs(), kind, route ? *route : m_phaseClock.route(), message, valueMs});
}

void PerfMonitor::raise(const std::optional<PerfAlert> &alert)
{
    if (alert)
        m_journal.raise(alert, nowMs());
}

// --- child processes ----------------------------------------------------------------------------

void PerfMonitor::sampleProcesses(qint64 nowMs)
{
    const bool throttled = m_phaseClock.phase() == PerfPhase::Hidden || m_phaseClock.hibernating();
    std::optional<QList<ProcessInfoSample>> rows;
    try {
        if (m_options.processTable) {
            rows = m_options.processTable(throttled);
        } else {
            if (!m_processTable)
                m_processTable = std::make_unique<ProcessTableCache>(*m_clock);
            rows = m_processTable->take(throttled);
        }
    } catch (...) {
        return;
    }
    if (!rows)
        return;
    recordProcessRows(nowMs, *rows);
}

void PerfMonitor::recordProcessRows(qint64 nowMs, const QList<ProcessInfoSample> &rows)
{
    const PerfProcessRecorder::Context context{m_phaseClock.phase(), m_phaseClock.route(), &m_coach};
    for (const PerfAlert &alert : m_processes.record(nowMs, rows, context, m_journal.policy()))
        raise(alert);
}

QList<ProcessSample>
PerfMonitor::mergedProcessSamples(const std::function<bool(const QString &)> &filter) const
{
    return m_processes.mergedSamples(filter);
}

// --- outlets ------------------------------------------------------------------------------------

PerfSnapshot PerfMonitor::snapshot(bool includeSeries, const ProcessNameFilter &processFilter)
{
    const qint64 now = nowMs();
    PerfSnapshot snap;
    snap.takenAt = m_clock->wallNow();
    snap.uptimeMs = now;
    m_phaseClock.addTo(snap, now);
    m_frames.addTo(snap, includeSeries, now);
    snap.routes = m_routes.snapshots(m_phaseClock.route(), now - m_phaseClock.routeEnteredMs());
    snap.operations = m_operations.snapshots();
    m_journal.addTo(snap, includeSeries);
    m_heartbeat.addTo(snap, includeSeries);
    m_processes.addTo(snap, includeSeries, processFilter);
    snap.coachLive = m_coach.live();
    snap.coachVersion = m_coach.version();
    return snap;
}

OrderedJsonObject PerfMonitor::summaryJson()
{
    return snapshot(false).toSummaryJson();
}

QFuture<std::optional<QString>> PerfMonitor::exportJson()
{
    return m_writer.exportReport([this] { return snapshot().toJson(); });
}

OrderedJsonObject PerfMonitor::sentryContext()
{
    try {
        const qint64 t = nowMs();
        return buildPerfSentryContext(
            m_journal.alertNames(), m_processes.coachSnapshot(), m_phaseClock.hibernating(),
            m_frames.overBudgetFrames(), m_phaseClock.phase(), m_phaseClock.route(), m_frames.recentFps(t),
            m_frames.percentiles().totalP95, m_heartbeat.residentMaxMb(), m_heartbeat.residentMb(),
            m_heartbeat.worstStallMs(), m_heartbeat.stalls(), m_frames.unfocusedFrames(), t);
    } catch (...) {
        OrderedJsonObject fallback;
        fallback.insert(QStringLiteral("route"), m_phaseClock.route());
        fallback.insert(QStringLiteral("phase"), perfPhaseName(m_phaseClock.phase()));
        return fallback;
    }
}

} // namespace kestrevan
