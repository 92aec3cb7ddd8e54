#pragma once

#include <QString>

#include <functional>

namespace kestrevan {

// Every coach failure report and the relay of the coach's spooled reports. The coach runtime
// replaces this with the reports; until then there is nothing of a previous coach to relay.
class CoachFailureReporter {
public:
    using OutboxSender = std::function<void()>;

    static CoachFailureReporter &instance();

    // Reports a previous coach run that ended abnormally; none is recorded yet.
    void reportAbnormalPriorExitIfAny();
    // Reports a coach that could not be started at all; the reports land with the reporter.
    void reportWontLaunch(const QString &executable, const QString &error);
    // Relays the coach's spooled reports and forensics; none exist yet.
    void relaySpoolAndForensics(const OutboxSender &sender = {});
};

// The forensics of the previous boot. The coach runtime replaces this with the checks.
class BootForensicsService {
public:
    static BootForensicsService &instance();

    void run();
};

} // namespace kestrevan
