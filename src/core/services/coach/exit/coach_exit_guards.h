#pragma once

#include <QString>

namespace kestrevan {

// Guards that keep process kills and other side effects away from automated test runs of the
// application: when our own test-harness variable is set, nothing is killed or swept, nothing
// outside the process is touched, the real game is not looked for, and config files are written
// only inside the system's temporary directory.
namespace coach_guards {

// Present (any value) in the application's environment: it runs under a test harness.
inline constexpr char kTestHarnessVariable[] = "KESTREVAN_TEST_HARNESS";

bool underTestHarness();

// Gates every kill and sweep of coach processes. The first refusal prints one console line.
bool processKillsAllowed();
bool externalSideEffectsAllowed();
// Gates the game's install detection. The first refusal prints one console line.
bool realDotaDetectionAllowed();
// Under the harness only paths inside the system temporary directory; the first refusal prints
// one console line with the path.
bool cfgWriteAllowed(const QString &path);

// Whether `path`, normalised lexically (absolute, "\" as "/", "." and ".." folded), is the system
// temporary directory or lies inside it, as written or with its links resolved.
bool isInsideSystemTemp(const QString &path);

// Test hook: the once-per-process console lines may be printed again.
void resetNoticesForTesting();

} // namespace coach_guards

// Ends the application process at once with `code`: no destructors, no event loop. The quit
// sequence and the update wiring call it last, after their own clean-up.
[[noreturn]] void hardExitProcess(int code = 0);

} // namespace kestrevan
