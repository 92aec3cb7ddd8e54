#pragma once

#include <QObject>

namespace kestrevan {

class CoachUpdaterService;
class GameMonitor;
class KestrevanBackendService;
class PerfMonitor;

// Sets the coach updater's four callbacks: stop and start through the coach service, busy while
// Dota 2 runs, known dead while the coach is degraded. Start-up calls it before any job starts.
void wireCoachUpdaterCallbacks(CoachUpdaterService &updater, KestrevanBackendService &coach,
                               GameMonitor &game);

// Keeps the performance monitor's coach version equal to the updater's installed version for the
// life of the process, then retries a pending automatic install.
void wireCoachVersion(CoachUpdaterService &updater, PerfMonitor &perf);

} // namespace kestrevan
