#pragma once

#include "core/services/storage_settings.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class KeyValueBox;
class Timer;

// Notices a build that keeps crashing at start: every launch is recorded in the store's
// update_guard box, and a launch that never became stable makes the next one count as unclean.
// Three launches within 60 s, two of them unclean, are a loop. Every operation does nothing
// before initialize().
class RestartLoopGuard : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    // Where the loop report goes: a warning-level message.
    using WarningSink = std::function<void(const QString &message)>;

    static constexpr std::chrono::seconds kWindow{60};
    static constexpr int kLaunchesForLoop = 3;
    static constexpr int kUncleanForLoop = 2;
    static constexpr std::chrono::seconds kAutoClear{60};
    static constexpr std::chrono::seconds kStableAfter{8};
    static constexpr const char *kLaunchesKey = storage::kLoopGuardLaunches.key;
    static constexpr const char *kBootInProgressKey = storage::kLoopGuardBootInProgress.key;
    static constexpr const char *kLoopDetectedAtKey = storage::kLoopGuardDetectedAt.key;
    static constexpr char kReportMessage[] = "Restart loop detected — potentially bad Shorebird patch";

    explicit RestartLoopGuard(WarningSink warning = {}, QObject *parent = nullptr);
    ~RestartLoopGuard() override;

    static RestartLoopGuard &instance();

    // Keeps `box` (not owned; the store keeps it for the process).
    void initialize(KeyValueBox &box, Done done);
    bool isInitialized() const { return m_box != nullptr; }

    // Records this launch, unclean when the previous one never became stable, and marks this boot
    // as in progress.
    void recordLaunch();
    bool isLoopDetected() const;
    // Records the detection time, logs and reports. Never fails.
    void handleBadPatch(Done done);

    // The pending loop warning's time, if any.
    std::optional<QDateTime> loopWarningAt() const;
    void clearLoopWarning();

    // A one-shot 60 s timer that clears a pending loop warning.
    void scheduleAutoClear();
    // After the first frame, an 8 s timer that marks the boot as stable.
    void scheduleBootStableMark();
    // The first frame was drawn.
    void noteFirstFrame();
    bool isBootInProgress() const;

private:
    void startStableTimer();

    WarningSink m_warning;
    KeyValueBox *m_box = nullptr;
    bool m_firstFrame = false;
    bool m_stableMarkWanted = false;
    Timer *m_autoClear = nullptr;
    Timer *m_stable = nullptr;
};

} // namespace kestrevan
