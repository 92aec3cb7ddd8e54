/*
 * Gives the text name of an updater state by using the enumerator's number as an index into a
 * fixed table.
 */
#include "core/services/coach/updates/coach_updater_state.h"

namespace kestrevan {

QString coachUpdaterStateName(CoachUpdaterState state)
{
    // The order here must follow the enum's declaration exactly, since nothing else ties a name to
    // its state. A state inserted in the enum without its name at the same position would shift
    // the names of the states after it.
    static const char *const names[] = {"idle",
                                        "checking",
                                        "upToDate",
                                        "updateAvailable",
                                        "fetchError",
                                        "downloading",
                                        "verifying",
                                        "extracting",
                                        "smokeChecking",
                                        "readyToInstall",
                                        "downloadFailed",
                                        "snapshottingSettings",
                                        "stoppingOldCoach",
                                        "swappingBinaries",
                                        "startingNewCoach",
                                        "applyingSettings",
                                        "installCompleted",
                                        "installRolledBack",
                                        "installCorrupted"};
    // Enumerators count from 0, so readyToInstall is 9 and picks the tenth name.
    return QString::fromLatin1(names[static_cast<int>(state)]);
}

} // namespace kestrevan
