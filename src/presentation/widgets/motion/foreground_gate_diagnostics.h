#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

class AppLifecycle;

// One line that says whether animations were running, for the performance monitor's summary
// ("fg_gate"), e.g. "lifecycle=resumed focus=none tickers=on breath=animating".
class ForegroundGateDiagnostics {
public:
    ForegroundGateDiagnostics() = delete;

    // "lifecycle=<state|null> focus=none tickers=<on|off|unset> breath=<probe text|none>", or
    // "unavailable" if anything fails while it is built. Never throws. No `lifecycle` reads null.
    static QString line(const AppLifecycle *lifecycle);

    // The breath probe slot: one process-wide callback that reports the radar core's breathing
    // ("still", "held", "animating") or nothing. The owner set last holds the slot.
    using BreathProbe = std::function<std::optional<QString>()>;
    static void setBreathProbe(const void *owner, BreathProbe probe);
    // Clears the slot only if `owner` still holds it.
    static void clearBreathProbe(const void *owner);
    static bool hasBreathProbe();
};

} // namespace kestrevan
