#pragma once

#include <QString>

namespace kestrevan {

// Where the coach process stands, as the recovery supervisor sees it.
enum class CoachLifecycle { starting, ready, reconnecting, degraded, stopped };

QString coachLifecycleName(CoachLifecycle value);

// Why the coach is reconnecting or degraded.
enum class CoachRecoveryCause { crashed, hung, wontStart, wontLaunch, pluginLoop };

// The bare name, as error reports carry it ("wontLaunch").
QString coachRecoveryCauseName(CoachRecoveryCause cause);
// The text form coach-log lines carry ("CoachRecoveryCause.wontLaunch").
QString coachRecoveryCauseText(CoachRecoveryCause cause);

} // namespace kestrevan
