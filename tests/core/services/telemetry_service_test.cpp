#include "core/services/telemetry_service.h"
#include "fake_services.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

TEST(TelemetryServiceTest, InitializeReadsTheStoredChoiceOnce)
{
    TelemetryService telemetry;
    FakeConsent store;
    EXPECT_FALSE(telemetry.telemetryConsent());
    store.stored = true;
    telemetry.initialize(store);
    EXPECT_TRUE(telemetry.isInitialized());
    EXPECT_TRUE(telemetry.telemetryConsent());

    // Sign-out deletes the stored choice but leaves the flag; a second initialize reads nothing.
    store.stored = false;
    telemetry.initialize(store);
    EXPECT_TRUE(telemetry.telemetryConsent());
}

TEST(TelemetryServiceTest, AnAnswerBeforeInitializeWins)
{
    TelemetryService telemetry;
    FakeConsent store;
    store.stored = true;
    telemetry.setEnabled(false);
    telemetry.initialize(store);
    EXPECT_FALSE(telemetry.telemetryConsent());
    telemetry.setEnabled(true);
    EXPECT_TRUE(telemetry.telemetryConsent());
}

TEST(TelemetryServiceTest, AStoreThatCannotBeReadLeavesConsentOff)
{
    TelemetryService telemetry;
    FakeConsent store;
    store.stored = true;
    store.storeFails = true;
    EXPECT_ANY_THROW(telemetry.initialize(store));
    EXPECT_FALSE(telemetry.telemetryConsent());
    EXPECT_FALSE(telemetry.isInitialized());
}
