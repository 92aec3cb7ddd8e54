#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrevan {

// The installed bundle's layout under the application-support directory:
//   kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach   the executable
//   kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION the bundle's version
// The executable's folder is the coach's working directory.
namespace coach_bundle {
inline constexpr char kRootName[] = "kestrevan_backend";
inline constexpr char kBundleName[] = "kestrevan-coach-linux";
inline constexpr char kCoachFolderName[] = "Kestrevan Coach";
inline constexpr char kExecutableName[] = "Kestrevan Coach";

// "<applicationSupport>/kestrevan_backend/kestrevan-coach-linux"; creates nothing.
QString bundleDirectory(const QString &applicationSupport);
// "<bundleDirectory>/Kestrevan Coach/Kestrevan Coach".
QString executableIn(const QString &bundleDirectory);
} // namespace coach_bundle

// The trimmed text of "Kestrevan Coach/_internal/VERSION" in `bundleDirectory`; none when the file
// is missing, empty, unreadable or implausibly large. Never throws.
std::optional<QString> readBundledCoachVersion(const QString &bundleDirectory);
// The version of the bundle an executable belongs to: the bundle two folders above it.
std::optional<QString> coachVersionFor(const QString &executable);

// How the coach is started: directly, with no arguments, not tied to the application's death.
struct CoachSpawnPlan {
    QString executable;
    QStringList arguments;
    bool parentDeathProtected = false;

    QString toString() const;
};

// The plan whatever `setprivAvailable` says: no tool here makes a child die with its parent.
CoachSpawnPlan resolveCoachSpawnPlan(const QString &executable, bool setprivAvailable);

// The coach's environment without its tokens: `base` (the application's own) with the three
// ports of CoachPorts, the runtime directory, the speech data folder under `workingDirectory`
// and the bot-lobby flag.
QProcessEnvironment buildCoachEnvironment(const QProcessEnvironment &base, const QString &runtimeDirectory,
                                          const QString &workingDirectory, bool coachInBotLobbies);

// Makes the executable mode 0755 and creates "logs", "data" and "config" in the working
// directory. Every outcome is a line through `print`; nothing here fails the launch.
void prepareCoachBundle(const QString &executable, const QString &workingDirectory,
                        const std::function<void(const QString &)> &print);

// Why an executable may not be launched.
class CoachLaunchRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Only a coach the installer put in place is started: a regular, owner-executable file with its
// bundle's version stamp, neither it nor its folder nor the bundle folder writable by group or
// others (someone else could swap what runs). Throws CoachLaunchRefused otherwise.
void verifyCoachExecutable(const QString &executable);

} // namespace kestrevan
