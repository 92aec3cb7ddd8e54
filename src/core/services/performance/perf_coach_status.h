#pragma once

#include "core/services/performance/perf_value_map.h"

#include <QString>

#include <optional>

namespace kestrevan {

// What the monitor knows of the coach: its game state (live while a game runs), whether it is
// ready, its life-cycle name and its version. Process samples and alerts carry it.
class PerfCoachStatus {
public:
    // Each gives true when the flag it drives (live, ready) changed.
    bool setState(const std::optional<QString> &state);
    bool setReady(bool ready, const std::optional<QString> &lifecycleName);
    // An empty version counts as none.
    void setVersion(const std::optional<QString> &version);

    bool live() const { return m_live; }
    bool ready() const { return m_ready; }
    const std::optional<QString> &version() const { return m_version; }

    // "coach_state" (the state, else "unknown" when ready, else "not_ready"), "coach_ready", then
    // "coach_lifecycle" and "coach_version" when known.
    PerfValueMap alertContext() const;

private:
    bool m_live = false;
    bool m_ready = false;
    std::optional<QString> m_state;
    std::optional<QString> m_version;
    std::optional<QString> m_lifecycle;
};

} // namespace kestrevan
