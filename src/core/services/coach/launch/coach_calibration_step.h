#pragma once

#include "core/services/coach/launch/coach_calibration.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class KeyValueBox;

// The voice-engine calibration before each spawn, and the watch for the speech provider the
// running coach names. No platform here has a graphics-processor path for the speech engine, so
// the check itself never runs: a launch reuses a stored verdict or goes without one.
class CoachCalibrationStep {
public:
    using Line = std::function<void(const QString &line)>;

    struct Dependencies {
        // The box that keeps the calibration record; null while the store is not open.
        std::function<KeyValueBox *()> store;
        // The formatted application version the record is kept for; none when unknown.
        std::function<std::optional<QString>()> appVersion;
        Line log;   // the coach log
        Line print; // the console
    };

    CoachCalibrationStep(Dependencies dependencies, Clock &clock);

    // Before each spawn: whether this coach can take part, a stored verdict for the same
    // application and coach versions, else skipped. Never fails: a failure is logged and gives none.
    std::optional<CalibrationResult> run(const QString &executable);
    // Each chunk of coach output: the first graphics-processor speech provider the coach names
    // reconciles the stored verdict, once per process.
    void noteRuntimeTtsProvider(const QString &text);
    CalibrationCache &cache() { return *m_cache; }

    // None when no version core can be read, false below 1.8.2.
    static std::optional<bool> coachSupportsCalibrate(const std::optional<QString> &versionCore);
    // The provider the last speech-engine provider line in `text` names.
    static std::optional<QString> runtimeTtsProviderIn(const QString &text);
    // "…ExecutionProvider", but not the processor's.
    static bool isGpuTtsProvider(const QString &provider);
    // "UIMSG - " + text: a status line shown to the user as it is.
    static QString userMessage(const QString &text);

private:
    void reconcileWithRuntimeTts(const QString &provider);

    Dependencies m_deps;
    std::unique_ptr<CalibrationCache> m_cache;
    // Whether the coach already named its speech provider in this process (never reset).
    bool m_runtimeTtsProviderNoted = false;
};

} // namespace kestrevan
