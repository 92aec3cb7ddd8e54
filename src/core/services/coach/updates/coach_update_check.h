#pragma once

#include "data/models/coach_manifest.h"

#include <QObject>
#include <QString>

#include <functional>

namespace kestrevan {

class Clock;
class CoachManifestSource;
class KeyValueBox;
struct CoachUpdateStatus;
struct CoachUpdaterReports;

// The coach updater's manifest check: fetches the signed manifest of the current track, compares
// its entry with the installed coach and hands an entry worth staging on. Records the time of
// every check and completes the manifest signal the first-run install waits on.
class CoachUpdateCheck : public QObject {
public:
    struct Dependencies {
        CoachManifestSource &source;
        CoachUpdateStatus &status;
        const CoachUpdaterReports &reports;
        Clock &clock;
        // The `coach_updater` box; throws before the store is open.
        std::function<KeyValueBox &()> box;
        // The live coach executable; throws when its folder is not known.
        std::function<QString()> coachBinaryPath;
        // Starts staging `entry`; the check does not wait for it.
        std::function<void(const CoachPlatformEntry &entry)> stage;
    };

    explicit CoachUpdateCheck(Dependencies dependencies);

    // One check; a check already running makes this one end at once. `done` runs after the check,
    // not after a staging it started.
    void run(std::function<void()> done = {});

private:
    void afterFetch(const std::optional<CoachManifest> &manifest);
    void finish();
    bool hasLiveCoachInstall() const;

    Dependencies m_deps;
};

} // namespace kestrevan
