#include "core/services/storage_service.h"
#include "core/services/telemetry_service.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class TelemetryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TelemetryService::instance().resetForTesting();
        storage = std::make_unique<StorageService>(StorageService::Options{dir.path(), {}});
        storage->initialize();
        StorageService::setInstanceForTesting(storage.get());
    }
    void TearDown() override
    {
        StorageService::setInstanceForTesting(nullptr);
        TelemetryService::instance().resetForTesting();
    }

    TempDir dir;
    std::unique_ptr<StorageService> storage;
    TelemetryService &telemetry = TelemetryService::instance();
};

} // namespace

TEST_F(TelemetryServiceTest, InitializeReadsTheStoredChoiceOnce)
{
    EXPECT_FALSE(telemetry.telemetryConsent());
    storage->setTelemetrySelected(true);
    telemetry.initialize();
    EXPECT_TRUE(telemetry.isInitialized());
    EXPECT_TRUE(telemetry.telemetryConsent());

    // Sign-out deletes the stored choice but leaves the flag; a second initialize reads nothing.
    storage->clearTelemetrySelected();
    telemetry.initialize();
    EXPECT_TRUE(telemetry.telemetryConsent());
}

TEST_F(TelemetryServiceTest, AnAnswerBeforeInitializeWins)
{
    storage->setTelemetrySelected(true);
    telemetry.setEnabled(false);
    telemetry.initialize();
    EXPECT_FALSE(telemetry.telemetryConsent());
    telemetry.setEnabled(true);
    EXPECT_TRUE(telemetry.telemetryConsent());
}
