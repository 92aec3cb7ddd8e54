#pragma once

#include "core/network/http_client.h"
#include "manual_clock.h"
#include "wait.h"

#include <QObject>

#include <chrono>
#include <optional>

namespace kestrevan::test {

// What a request delivered, and how often.
struct Outcome {
    std::optional<HttpResult> result;
    int deliveries = 0;

    HttpClient::ResultCallback callback()
    {
        return [this](const HttpResult &r) {
            result = r;
            ++deliveries;
        };
    }
    bool arrived() const { return deliveries > 0; }
    bool ok() const { return result && result->isOk(); }
    const TransportError &error() const { return result->error(); }
    const ApiResponse &response() const { return result->response(); }
};

inline bool settle(const Outcome &outcome)
{
    return waitUntil([&] { return outcome.arrived(); });
}

// Runs the event loop until the earliest timer on `clock` falls due exactly `delay` from now: the
// client has gone quiet, waiting on that timer.
inline bool waitForTimer(ManualClock &clock, std::chrono::milliseconds delay)
{
    return waitUntil([&] {
        const auto due = clock.nextDue();
        return due && *due - clock.now() == delay;
    });
}

} // namespace kestrevan::test
