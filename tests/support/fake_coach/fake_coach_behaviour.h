#pragma once

#include <QString>

#include <optional>

namespace kestrevan::test {

// What one run of the fake coach does, read from FAKE_COACH_MODE: a comma-separated list of
// behaviours, each "name" or "name:value[:value]", e.g. "ready_after:300,ignore_sigterm".
// An empty mode is a healthy coach that is ready at once.
struct FakeCoachBehaviour {
    int readyAfterMs = 0;             // ready_after:N   /ready says true N ms after start
    bool neverReady = false;          // never_ready     /ready says false for ever; heartbeat stays fresh
    std::optional<int> exitAtOnce;    // exit:N          exit with N before serving anything
    std::optional<int> exit42AfterMs; // exit42[:N]      N ms after ready: a plugin update was applied, exit 42
    bool hangHttpAfterReady = false;  // hang_http       after the first ready answer, answer nothing
    std::optional<int> stallHeartbeatAfterMs; // stall_heartbeat[:N] live heartbeat, frozen N ms after ready
    bool stuckStarting = false;       // stuck_starting  one "starting" heartbeat, then silence; no HTTP
    bool ignoreSigterm = false;       // ignore_sigterm  SIGTERM does nothing (only SIGKILL ends it)
    std::optional<int> longLineChars; // long_line[:N]   print N characters (10000) without a newline
    bool printTokens = false;         // print_tokens    print its tokens (careless) and one more line, one write
    bool tokenless = false;           // tokenless       no "webhook_token" capability, webhooks without token
    std::optional<int> clearPlayer429RetryAfter; // clear_player_429:S[:K] 429 with Retry-After S ...
    int clearPlayer429Count = -1;     //                 ... on the first K calls (every call without K)
    bool clearPlayer404 = false;      // clear_player_404 an older coach without /clear_player
    int heartbeatMs = 1000;           // heartbeat_ms:N  refresh period of heartbeat and sentinel
};

// The behaviour for `mode`, or the reason it is not understood.
struct FakeCoachBehaviourParse {
    FakeCoachBehaviour behaviour;
    QString error; // empty when the mode was understood
};
FakeCoachBehaviourParse parseFakeCoachBehaviour(const QString &mode);

} // namespace kestrevan::test
