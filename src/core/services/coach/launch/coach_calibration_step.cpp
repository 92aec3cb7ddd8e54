/*
 * Settles, before a spawn, which calibration result a launch goes with: an unsupported one for a
 * coach that is too old, a cached one when both versions are known and match, or none. While the
 * coach runs, its output is searched for the speech provider it names, and the first
 * graphics-processor provider may invalidate the cached record. Both paths work on the same cache,
 * so what the output reveals affects the next lookup.
 */
#include "core/services/coach/launch/coach_calibration_step.h"

#include "core/errors/error_text.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/webhook_token_policy.h"
#include "core/utils/version_helpers.h"

#include <QRegularExpression>

namespace kestrevan {

CoachCalibrationStep::CoachCalibrationStep(Dependencies dependencies, Clock &clock)
    : m_deps(std::move(dependencies))
{
    // The callbacks hold `this` and read m_deps when called, so the step must stay at its address
    // while the cache lives. The cache keeps a reference to the clock, which must outlive it.
    m_cache = std::make_unique<CalibrationCache>([this] { return m_deps.store ? m_deps.store() : nullptr; },
                                                 clock, [this](const QString &line) { m_deps.print(line); });
}

std::optional<CalibrationResult> CoachCalibrationStep::run(const QString &executable)
{
    try {
        const std::optional<QString> core = coachVersionCore(coachVersionFor(executable));
        // Only a definite false ends the step here. An unreadable version gives none, which does
        // not equal false, and the step goes on without a cache lookup.
        if (coachSupportsCalibrate(core) == false) {
            m_deps.log(QStringLiteral(
                           "[Backend] calibration: coach %1 predates --calibrate (needs %2) — not probing")
                           .arg(*core, QLatin1String(kMinCalibrateCoachVersion)));
            return CalibrationResult::failed();
        }
        std::optional<QString> appVersion;
        // Caught separately so that a failing version source only skips the cache and is not
        // logged as a failed step.
        try {
            appVersion = m_deps.appVersion ? m_deps.appVersion() : std::nullopt;
        } catch (...) {
            appVersion = std::nullopt;
        }
        if (appVersion && core) {
            if (std::optional<CalibrationResult> cached = m_cache->lookup(*appVersion, *core)) {
                m_deps.log(QStringLiteral("[Backend] calibration cached for app %1 / coach %2: %3")
                               .arg(*appVersion, *core, cached->toString()));
                return cached;
            }
        }
        // The check itself needs a graphics-processor path for the speech engine, which this
        // platform's coach does not have.
        m_deps.log(QStringLiteral("[Backend] calibration skipped (noGpuPath)"));
        return std::nullopt;
    } catch (...) {
        m_deps.log(QStringLiteral("[Backend] calibration step failed (coach starts anyway): ") +
                   errorText(std::current_exception()));
        return std::nullopt;
    }
}

std::optional<bool> CoachCalibrationStep::coachSupportsCalibrate(const std::optional<QString> &versionCore)
{
    const std::optional<QString> core = coachVersionCore(versionCore);
    if (!core)
        return std::nullopt;
    // The minimum itself passes: 1.8.2 gives true and 1.8.1 gives false.
    return compareCoachVersions(*core, QString::fromLatin1(kMinCalibrateCoachVersion)) >= 0;
}

void CoachCalibrationStep::noteRuntimeTtsProvider(const QString &text)
{
    if (m_runtimeTtsProviderNoted)
        return;
    const std::optional<QString> provider = runtimeTtsProviderIn(text);
    // The processor's provider leaves the flag unset, so a later chunk that names a
    // graphics-processor provider still counts.
    if (!provider || !isGpuTtsProvider(*provider))
        return;
    // Once per process, whichever coach generation says it.
    m_runtimeTtsProviderNoted = true;
    // The flag is already set, so a reconcile that finds no record or fails is not tried again in
    // this process.
    reconcileWithRuntimeTts(*provider);
}

void CoachCalibrationStep::reconcileWithRuntimeTts(const QString &provider)
{
    try {
        if (!m_cache->dropIfVoiceContradicted())
            return;
        m_deps.log(QStringLiteral(
                       "[Backend] coach reports TTS on %1, but the stored calibration said voice stays on "
                       "the CPU — dropped it; the next launch re-checks")
                       .arg(provider));
    } catch (...) {
        m_deps.log(QStringLiteral("[Backend] calibration reconcile failed: ") +
                   errorText(std::current_exception()));
    }
}

std::optional<QString> CoachCalibrationStep::runtimeTtsProviderIn(const QString &text)
{
    static const QRegularExpression line(QStringLiteral("\\[KOKORO\\] ONNX session active provider: (\\w+)"));
    std::optional<QString> last;
    // Later matches overwrite earlier ones: a chunk naming CUDAExecutionProvider and then
    // CPUExecutionProvider yields the latter, and the caller then does nothing.
    for (auto matches = line.globalMatch(text); matches.hasNext();)
        last = matches.next().captured(1);
    return last;
}

bool CoachCalibrationStep::isGpuTtsProvider(const QString &provider)
{
    // The suffix test keeps out unrelated words, so CUDAExecutionProvider passes while a bare CUDA
    // does not.
    return provider.endsWith(QLatin1String("ExecutionProvider")) &&
           provider != QLatin1String("CPUExecutionProvider");
}

QString CoachCalibrationStep::userMessage(const QString &text)
{
    return QStringLiteral("UIMSG - ") + text;
}

} // namespace kestrevan
