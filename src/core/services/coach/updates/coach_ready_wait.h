#pragma once

#include "core/utils/clock.h"

#include <chrono>
#include <functional>

class QObject;

namespace kestrevan {

class CoachHttpClient;

struct CoachReadyWaitTiming {
    static constexpr std::chrono::milliseconds kRequestLimit{2000};
    static constexpr std::chrono::milliseconds kPause{500};
    static constexpr std::chrono::milliseconds kBudget{120000};
    // A /ready that answers plain text is an older coach; after this long it counts as up.
    static constexpr std::chrono::milliseconds kPlainTextAfter{60000};
};

// Polls the coach's "/ready" until it answers {"ready": true} (or plain text, after a minute) or
// two minutes have passed; 500 ms between tries, on `clock`. Without a client every try fails.
// `answer` runs once, and not at all when `context` goes first.
void waitForCoachReady(CoachHttpClient *client, Clock &clock, QObject *context,
                       std::function<void(bool ready)> answer);

} // namespace kestrevan
