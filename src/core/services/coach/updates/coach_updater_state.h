/*
 * Defines the states an update passes through, from the check through staging to the install and
 * its outcome, with a text name for each and a test for the steps that replace the coach.
 */
#pragma once

#include <QString>

namespace kestrevan {

// The values index the name table in coachUpdaterStateName, so adding or moving one means changing
// that table too.
enum class CoachUpdaterState {
    idle,
    checking,
    upToDate,
    updateAvailable,
    fetchError,
    downloading,
    verifying,
    extracting,
    smokeChecking,
    readyToInstall,
    downloadFailed,
    snapshottingSettings,
    stoppingOldCoach,
    swappingBinaries,
    startingNewCoach,
    applyingSettings,
    installCompleted,
    installRolledBack,
    installCorrupted,
};

QString coachUpdaterStateName(CoachUpdaterState state);

// The steps that replace the installed coach, from the settings snapshot to their re-apply.
inline bool isCoachUpdateInstallStep(CoachUpdaterState state)
{
    switch (state) {
    case CoachUpdaterState::snapshottingSettings:
    case CoachUpdaterState::stoppingOldCoach:
    case CoachUpdaterState::swappingBinaries:
    case CoachUpdaterState::startingNewCoach:
    case CoachUpdaterState::applyingSettings:
        return true;
    // The outcomes, such as installCompleted, land here, as does a newly added state until it is
    // listed above.
    default:
        return false;
    }
}

} // namespace kestrevan
