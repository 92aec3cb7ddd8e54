#pragma once

#include "core/services/consent_reader.h"

namespace kestrevan {

// The user's telemetry consent, one flag for the process. Every error-report and analytics call
// reads it at the moment of the call: nothing is reported without consent.
class TelemetryService final : public ConsentReader {
public:
    // The one start-up created.
    static TelemetryService &instance();

    // Only the first time (and not after setEnabled): consent = the choice kept in `store`.
    // Failures propagate; consent then stays off.
    void initialize(const StoredConsent &store);
    // The user's answer on the consent screen, or the consent recorded for the account.
    void setEnabled(bool value);

    bool telemetryConsent() const override { return m_consent; }
    bool isInitialized() const { return m_initialized; }

private:
    bool m_consent = false;
    bool m_initialized = false;
};

} // namespace kestrevan
