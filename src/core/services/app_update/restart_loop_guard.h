#pragma once

#include "core/services/storage_settings.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class KeyValueBox;
class Timer;

// The error report of a detected loop: a message with tags and one named context.
struct RestartLoopReport {
    QString message;
    QString level;
    QMap<QString, QString> tags;
    QString contextName;
    QJsonObject context;
};

// What the guard reports and reads through, filled by the composition root.
struct RestartLoopGuardDependencies {
    // Sends the loop report (the error-report service drops it without consent); may throw.
    std::function<void(const RestartLoopReport &)> report{};
    // The code-push patch running now; none when there is no client or the read fails.
    std::function<std::optional<int>()> currentPatch{};
    // Console lines; default: the debug log.
    std::function<void(const QString &)> log{};
};

// Notices a build that keeps crashing at start. Every launch is recorded in the store's
// update_guard box, and a launch whose predecessor never became stable (its first frame plus 8 s)
// also counts as unclean. Three launches within 60 s, two of them unclean, are a loop: it is
// recorded, reported and shown for a minute. Every operation does nothing before initialize().
class RestartLoopGuard : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    using Dependencies = RestartLoopGuardDependencies;

    static constexpr std::chrono::seconds kWindow{60};
    static constexpr int kLaunchesForLoop = 3;
    static constexpr int kUncleanForLoop = 2;
    static constexpr int kKeptLaunches = 10;
    static constexpr std::chrono::seconds kAutoClear{60};
    static constexpr std::chrono::seconds kStableAfter{8};
    static constexpr const char *kLaunchesKey = storage::kLoopGuardLaunches.key;
    static constexpr const char *kUncleanLaunchesKey = storage::kLoopGuardUncleanLaunches.key;
    static constexpr const char *kBootInProgressKey = storage::kLoopGuardBootInProgress.key;
    static constexpr const char *kLoopDetectedAtKey = storage::kLoopGuardDetectedAt.key;
    static constexpr char kReportMessage[] = "Restart loop detected — potentially bad Shorebird patch";

    explicit RestartLoopGuard(Dependencies dependencies = {}, QObject *parent = nullptr);
    ~RestartLoopGuard() override;

    static RestartLoopGuard &instance();

    // Keeps `box` (not owned; the store keeps it for the process).
    void initialize(KeyValueBox &box, Done done);
    bool isInitialized() const { return m_box != nullptr; }

    // Records this launch, also as unclean when the previous one never became stable, and marks
    // this boot as in progress. Storage errors reach the caller.
    void recordLaunch();
    bool isLoopDetected() const;
    int launchesInWindow() const;
    int uncleanBootsInWindow() const;
    // Records the detection time, logs and reports. Never fails.
    void handleBadPatch(Done done);

    // True while the last loop is less than 60 whole seconds old.
    bool hasPendingLoopWarning() const;
    // Forgets the warning and both launch lists, so counting starts afresh.
    void clearLoopWarning();

    // A one-shot 60 s timer that clears a recorded loop warning.
    void scheduleAutoClear();
    // After the first frame, an 8 s timer that marks the boot as stable.
    void scheduleBootStableMark();
    // This start counts as clean: the 8 s passed, or the application is ending on purpose.
    void markBootStable();
    // The first frame was drawn.
    void noteFirstFrame();
    bool isBootInProgress() const;

private:
    void append(const char *key, qint64 value);
    int recent(const char *key) const;
    void log(const QString &line) const;
    void startStableTimer();

    Dependencies m_deps;
    KeyValueBox *m_box = nullptr;
    bool m_firstFrame = false;
    bool m_stableMarkWanted = false;
    Timer *m_autoClear = nullptr;
    Timer *m_stable = nullptr;
};

} // namespace kestrevan
