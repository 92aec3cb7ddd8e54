#include "core/services/telemetry_service.h"

#include "core/services/storage_service.h"

namespace kestrevan {

TelemetryService &TelemetryService::instance()
{
    static TelemetryService *service = new TelemetryService; // read until the process exits
    return *service;
}

void TelemetryService::initialize()
{
    if (m_initialized)
        return;
    m_consent = StorageService::instance().isTelemetrySelected();
    m_initialized = true;
}

void TelemetryService::setEnabled(bool value)
{
    m_consent = value;
    m_initialized = true;
}

void TelemetryService::resetForTesting()
{
    m_consent = false;
    m_initialized = false;
}

} // namespace kestrevan
