#pragma once

#include "core/services/app_update/code_push_client.h"
#include "core/services/app_update/update_checker.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;

struct ShorebirdUpdateCheckerDependencies {
    std::shared_ptr<CodePushClient> client{};  // empty: the unavailable client
    std::function<QString()> readTrack{};      // "stable" or "staging"; empty: "stable"
    std::function<void()> relaunch{};          // the quit-and-relaunch; may throw when it cannot run
    std::function<void(const QString &)> log{}; // default: the debug log
    Clock *clock = nullptr;                    // empty: the project clock
};

// The update checker over the code-push client. Without an available client every operation
// answers none or false.
class ShorebirdUpdateChecker final : public QObject, public UpdateChecker {
    Q_OBJECT
public:
    using Dependencies = ShorebirdUpdateCheckerDependencies;

    static constexpr std::chrono::milliseconds kRestartDelay{300};

    explicit ShorebirdUpdateChecker(Dependencies dependencies = {}, QObject *parent = nullptr);

    // The client's availability, asked once and then kept.
    bool isActive() override;
    // "Shorebird (" + the track + ")".
    QString displayName() const override;
    void checkForUpdate(const QString &current, VersionDone done) override;
    void downloadPatch(Progress onProgress, DownloadDone done) override;
    void readStagedVersion(const QString &current, VersionDone done) override;
    // Logs, waits 300 ms, then relaunches.
    void restart(RestartFailed failed) override;

    CodePushClient &client() const { return *m_deps.client; }

private:
    QString track() const;
    void log(const QString &line) const;
    // The client's own errors by kind; any other as "<otherwise>: <error>".
    void logFailure(const std::exception_ptr &error, const QString &otherwise) const;
    // The patch number a check's answer brings.
    int targetPatch() const;

    Dependencies m_deps;
    Clock &m_clock;
    std::optional<bool> m_active;
};

// The running code's patch according to `client`: none when it is unavailable or the read fails.
std::optional<int> readCurrentPatchNumber(const CodePushClient &client);

} // namespace kestrevan
