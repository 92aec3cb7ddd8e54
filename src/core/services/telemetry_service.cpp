#include "core/services/telemetry_service.h"

#include "core/di/process_instance.h"

namespace kestrevan {

TelemetryService &TelemetryService::instance()
{
    return ProcessInstance<TelemetryService>::get();
}

void TelemetryService::initialize(const StoredConsent &store)
{
    if (m_initialized)
        return;
    m_consent = store.isTelemetrySelected();
    m_initialized = true;
}

void TelemetryService::setEnabled(bool value)
{
    m_consent = value;
    m_initialized = true;
}

} // namespace kestrevan
