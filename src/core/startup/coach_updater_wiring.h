#pragma once

#include "core/services/coach/updates/coach_updater_service.h"

#include <QObject>

namespace kestrevan {

class GameMonitor;
class KestrevanBackendService;
class PerfMonitor;

// Fills the coach updater's four coach callbacks: stop and start through the coach service, busy
// while Dota 2 runs, known dead while the coach is degraded. The composition root calls it before
// it makes the updater; a coach service or monitor gone by then answers as none.
void wireCoachUpdaterCallbacks(CoachUpdaterService::Dependencies &updater, KestrevanBackendService &coach,
                               GameMonitor &game);

// Keeps the performance monitor's coach version equal to the updater's installed version for the
// life of the process, then retries a pending automatic install.
void wireCoachVersion(CoachUpdaterService &updater, PerfMonitor &perf);

} // namespace kestrevan
