#include "core/services/performance/perf_alert.h"

#include "core/services/performance/perf_math.h"

#include <QStringList>

#include <cmath>

namespace kestrevan {

QString perfAlertKindName(PerfAlertKind kind)
{
    switch (kind) {
    case PerfAlertKind::AnimationLeak:
        return QStringLiteral("animation_leak");
    case PerfAlertKind::MainThreadStall:
        return QStringLiteral("main_thread_stall");
    case PerfAlertKind::MemoryHigh:
        return QStringLiteral("memory_high");
    case PerfAlertKind::FreezeFrame:
        return QStringLiteral("freeze_frame");
    case PerfAlertKind::CoachMemoryHigh:
        return QStringLiteral("coach_memory_high");
    case PerfAlertKind::CoachCpuIdleHigh:
        return QStringLiteral("coach_cpu_idle_high");
    }
    return QString();
}

std::optional<PerfAlert> PerfAlertPolicy::once(PerfAlertKind kind, const QString &message, PerfPhase phase,
                                               const QString &route, double value)
{
    if (m_raised.contains(kind))
        return std::nullopt;
    m_raised.append(kind);
    PerfAlert alert;
    alert.kind = kind;
    alert.route = route;
    alert.phase = phase;
    alert.message = message;
    alert.value = value;
    return alert;
}

std::optional<PerfAlert> PerfAlertPolicy::onStall(PerfPhase phase, const QString &route, double stallMs)
{
    if (stallMs < kStallMs)
        return std::nullopt;
    return once(PerfAlertKind::MainThreadStall,
                QStringLiteral("main thread blocked for %1 ms on %2").arg(roundedText(stallMs), route), phase,
                route, stallMs);
}

std::optional<PerfAlert> PerfAlertPolicy::onRss(PerfPhase phase, const QString &route, double residentMb)
{
    if (residentMb < kRssMb)
        return std::nullopt;
    return once(PerfAlertKind::MemoryHigh,
                QStringLiteral("resident memory reached %1 MB on %2").arg(roundedText(residentMb), route),
                phase, route, residentMb);
}

std::optional<PerfAlert> PerfAlertPolicy::onFreezeFrame(PerfPhase phase, const QString &route, double totalMs)
{
    if (totalMs < kFreezeFrameMs)
        return std::nullopt;
    return once(PerfAlertKind::FreezeFrame,
                QStringLiteral("a single frame took %1 ms on %2").arg(roundedText(totalMs), route), phase,
                route, totalMs);
}

std::optional<PerfAlert> PerfAlertPolicy::onUnfocusedFrames(int count,
                                                            const std::function<PerfValueMap()> &attribution,
                                                            PerfPhase phase, const QString &route)
{
    if (count < kUnfocusedFramesPerMinute || wasRaised(PerfAlertKind::AnimationLeak))
        return std::nullopt;
    const PerfValueMap map = attribution ? attribution() : PerfValueMap();

    auto text = [](const QJsonValue &value) {
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toDouble());
        if (value.isBool())
            return QString::fromLatin1(value.toBool() ? "true" : "false");
        return QStringLiteral("null");
    };
    QStringList parts;
    if (map.contains(QStringLiteral("driver")))
        parts.append(QStringLiteral("driven by %1 frames (ticker %2, rebuild %3)")
                         .arg(text(map.value(QStringLiteral("driver"))),
                              text(map.value(QStringLiteral("ticker_frames"))),
                              text(map.value(QStringLiteral("rebuild_frames")))));
    if (map.contains(QStringLiteral("sources")))
        parts.append(QStringLiteral("pollers: ") + text(map.value(QStringLiteral("sources"))));
    const QString detail = parts.join(QStringLiteral("; "));

    QString message = QStringLiteral("%1 frames rendered in one minute while unfocused on %2 "
                                     "(something is still animating behind the game)")
                          .arg(QString::number(count), route);
    if (!detail.isEmpty())
        message += QStringLiteral("; ") + detail;

    auto alert = once(PerfAlertKind::AnimationLeak, message, phase, route, double(count));
    if (alert && !map.isEmpty())
        alert->extra = map;
    return alert;
}

QList<PerfAlert> PerfAlertPolicy::onProcess(const QString &name, const PerfValueMap &coachContext, int cores,
                                            std::optional<double> idleCpuAvgPct, int idleSamples,
                                            bool isCoach, PerfPhase phase, const QString &route,
                                            std::optional<double> residentMb)
{
    QList<PerfAlert> made;
    if (!isCoach)
        return made;
    if (residentMb && *residentMb >= kCoachRssMb) {
        if (auto alert = once(
                PerfAlertKind::CoachMemoryHigh,
                QStringLiteral("subprocess %1 reached %2 MB resident").arg(name, roundedText(*residentMb)),
                phase, route, *residentMb))
            made.append(*alert);
    }
    if (idleCpuAvgPct && cores > 0) {
        const double perCore = *idleCpuAvgPct * cores;
        if (idleSamples >= kCoachIdleSamples && perCore >= kCoachIdleCpuOneCorePct) {
            const auto minutes = std::llround(double(idleSamples) * kProcessSampleMs / 60000.0);
            const QString message =
                QStringLiteral(
                    "subprocess %1 averaged %2 % of one core (%3 % of %4 cores) while idle for %5 min on %6")
                    .arg(name, roundedText(perCore), fixedText(*idleCpuAvgPct, 1), QString::number(cores),
                         QString::number(minutes), route);
            if (auto alert = once(PerfAlertKind::CoachCpuIdleHigh, message, phase, route, perCore))
                made.append(*alert);
        }
    }
    QList<PerfAlert> out;
    for (const PerfAlert &alert : made)
        out.append(withCoachContext(alert, coachContext));
    return out;
}

PerfAlert PerfAlertPolicy::withCoachContext(PerfAlert alert, const PerfValueMap &context)
{
    if (context.isEmpty())
        return alert;
    if (context.contains(QStringLiteral("coach_state"))) {
        const QJsonValue state = context.value(QStringLiteral("coach_state"));
        alert.message += QStringLiteral(" (coach state: %1)")
                             .arg(state.isString() ? state.toString() : QStringLiteral("null"));
    }
    for (const auto &[key, value] : context.entries())
        alert.extra.insert(key, value);
    return alert;
}

} // namespace kestrevan
