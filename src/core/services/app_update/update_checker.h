#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

// Finds, downloads and applies code-push patches for the update service. Every answer comes
// through its callback on the event loop; no operation throws.
class UpdateChecker {
public:
    using VersionDone = std::function<void(const std::optional<QString> &version)>;
    using DownloadDone = std::function<void(bool downloaded)>;
    using Progress = std::function<void(int percent)>;
    using RestartFailed = std::function<void(const std::exception_ptr &error)>;

    virtual ~UpdateChecker() = default;

    virtual bool isActive() = 0;
    virtual QString displayName() const = 0;
    // The version a restart would bring ("1.4.0+17+patch3"), or none.
    virtual void checkForUpdate(const QString &current, VersionDone done) = 0;
    // True when a patch was downloaded or is already staged.
    virtual void downloadPatch(Progress onProgress, DownloadDone done) = 0;
    // The version of a staged patch newer than the running one, or none.
    virtual void readStagedVersion(const QString &current, VersionDone done) = 0;
    // Relaunches the application; the process ends. `failed` only when the relaunch cannot run.
    virtual void restart(RestartFailed failed) = 0;
};

} // namespace kestrevan
