#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <chrono>
#include <functional>

class QObject;

namespace kestrevan {

class CoachHttpClient;

// What the installers ask around a swap: is a coach still running from the bundle, is its port
// free, has the new one come up.

// Ends with SIGKILL every process of this user whose executable (its /proc/<pid>/exe link) is the
// canonical form of `executablePath`. A process that only names the path among its arguments is
// left alone; no pattern search, no shell. Never throws. `procRoot` is for tests.
void killCoachByName(const QString &executablePath, const QString &procRoot = QStringLiteral("/proc"));

// Whether the coach's control port (CoachPorts::coachHttp) is taken: true when a loopback listen
// on it fails, or no socket can be made.
bool isCoachPortInUse();

struct HealthProbeTiming {
    static constexpr std::chrono::milliseconds kDeadline{360000};
    static constexpr std::chrono::milliseconds kRequestLimit{1000};
    static constexpr std::chrono::milliseconds kPause{1000};
};

// One GET on the coach's control API under `limit`: `answer` gets the status, 0 when none came.
using ControlApiGet = std::function<void(const QString &path, std::chrono::milliseconds limit, QObject *context,
                                         std::function<void(int status)> answer)>;
// Through `client`, which adds the control token.
ControlApiGet controlApiGet(CoachHttpClient &client);

// GETs `path` until it answers 200 (true) or 360 s have passed (false), 1 s between tries, on
// `clock`. `done` runs once on `context`'s thread, and not at all when `context` goes first.
void probeHealth(const QString &path, const ControlApiGet &get, QObject *context, std::function<void(bool)> done,
                 Clock &clock = Clock::instance());

} // namespace kestrevan
