#pragma once

#include "core/services/coach_install/coach_bundle_swap.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrevan {

// Whether the coach bundle on disk is installed and current for this application version, and
// what happens when an install fails while an older coach is still there.

// An installed bundle older than this is out of date whatever its stamp says.
inline constexpr char kMinimumCoachVersion[] = "1.7.0";
// The root's stamp: the application version the current bundle was installed for.
inline constexpr char kAppVersionStampName[] = "app_version.txt";

enum class CoachInstallState { missing, ready, needsUpgrade };
QString coachInstallStateName(CoachInstallState state);

struct CoachInstallCheck {
    CoachInstallState state = CoachInstallState::missing;
    std::optional<QString> reason;     // why needsUpgrade
    std::optional<QString> binaryPath; // with every ready and needsUpgrade result
};

enum class CoachPrepareOutcome { alreadyReady, installed, keptInstalledAfterFailure };

// In index order.
enum class CoachInstallStage { manifest, incompatible, unverifiable, download, diskSpace, verify, extract, swap };
QString coachInstallStageName(CoachInstallStage stage);
// The fixed text the user sees for a failure at `stage`.
QString coachInstallStageUserMessage(CoachInstallStage stage);

// A failed install: the stage, and a technical message for logs and reports, never for the user.
class CoachInstallException : public std::runtime_error {
public:
    CoachInstallException(CoachInstallStage stage, const QString &message);
    CoachInstallStage stage() const { return m_stage; }
    const QString &message() const { return m_message; }
    // "CoachInstallException(" + stage name + "): " + message
    QString toString() const;

private:
    CoachInstallStage m_stage;
    QString m_message;
};

// What the user is told about a failed coach start or install. Never throws.
QString coachFailureUserMessage(const std::exception_ptr &error);

// The first-run and cached-bundle installs' swap folders: the bundle folder itself, and its
// siblings bundle folder + ".bootstrap.staging" / ".bootstrap.previous".
CoachSwapPaths bootstrapSwapPaths(const QString &bundleFolder);

// The installed coach executable under `bundleRoot`: the first file named "Kestrevan Coach" (any
// case) inside the bundle folder "kestrevan-coach-linux", in listing order. Staging, previous and
// failed bundles are siblings of that folder and never count; nor does a path holding ".staging"
// or ".previous". None when the root does not exist. Throws FileSystemException when a folder
// cannot be listed.
std::optional<QString> findInstalledCoachBinary(const QString &bundleRoot);

// Reads the disk only: missing / needsUpgrade (with its reason) / ready, in the rules' order.
CoachInstallCheck evaluateCoachInstall(const QString &bundleRoot, const QString &bundleFolder,
                                       const QString &appVersion);

// When current has no executable but the first-run previous has one: previous becomes current.
// True when it restored a bundle; any error gives false.
bool recoverInterruptedBootstrapInstall(const CoachSwapPaths &paths);

// Launch preparation. `check` is synchronous and may throw; `install` runs the install and calls
// its argument once with null on success or the install's error.
struct CoachPrepareSteps {
    std::function<CoachInstallCheck()> check;
    std::function<void(std::function<void(const std::exception_ptr &error)>)> install;
    // The install failed while an installed coach remains; `stackTrace` is where the failure was
    // taken in (C++ exceptions carry none of their own).
    std::function<void(const std::exception_ptr &error, const QString &stackTrace)> onKeptInstalledFailure;
};
// Calls `done` once with the outcome, or with the error when no coach is left to start (the
// install's own error, or a failure of a check).
void prepareCoachForLaunch(const CoachPrepareSteps &steps,
                           std::function<void(std::optional<CoachPrepareOutcome>, const std::exception_ptr &)> done);

} // namespace kestrevan
