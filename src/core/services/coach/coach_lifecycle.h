#pragma once

#include <QString>

namespace kestrevan {

// Where the coach process stands, as the recovery supervisor sees it.
enum class CoachLifecycle { starting, ready, reconnecting, degraded, stopped };

QString coachLifecycleName(CoachLifecycle value);

} // namespace kestrevan
