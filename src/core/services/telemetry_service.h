#pragma once

namespace kestrevan {

// The user's telemetry consent, one process-wide flag. Every error-report and analytics call reads
// it at the moment of the call: nothing is reported without consent.
class TelemetryService {
public:
    static TelemetryService &instance();

    // Only the first time (and not after setEnabled): consent = the stored choice of the storage
    // service. Failures propagate; consent then stays off.
    void initialize();
    // The user's answer on the consent screen, or the consent recorded for the account.
    void setEnabled(bool value);

    bool telemetryConsent() const { return m_consent; }
    bool isInitialized() const { return m_initialized; }

    // Test hook: consent off, not initialised.
    void resetForTesting();

private:
    TelemetryService() = default;

    bool m_consent = false;
    bool m_initialized = false;
};

} // namespace kestrevan
