/*
 * Starts a fake coach once per calibration case and checks which hardware-check messages reach the
 * user. Each case sets the coach version and the stored record, starts the service with a status
 * callback, keeps only the relevant lines and stops the service again. The start must succeed
 * whatever the record says.
 */
#include "coach_service_fixture.h"
#include "in_memory_key_value_box.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using CalibrationLaunchTest = test::CoachServiceFixture;

TEST_F(CalibrationLaunchTest, TheLaunchShowsOnlyAFreshCalibrationResultAndStartsTheCoachEitherWay)
{
    struct Row {
        const char *name;
        QByteArray version;
        std::optional<QJsonObject> record;
        QStringList userLines;
    };
    // Ages count back from the fixture's clock, so a record 23 h old is stored as now minus
    // 82,800,000 ms.
    const qint64 now = clock.wallNow().toMSecsSinceEpoch();
    const Row rows[] = {
        {"a coach older than the check", "1.8.1", std::nullopt,
         {"UIMSG - This coach does not support the hardware check"}},
        {"a stored unknown verdict 23 h old", "2.0.0",
         QJsonObject{{"app_version", "9.9.9+1"}, {"coach_version", "2.0.0"}, {"verdict", "unknown"},
                     {"summary", "Could not decide."}, {"stored_at_ms", double(now - 23 * 3600 * 1000)}},
         {}},
        {"nothing stored", "2.0.0", std::nullopt, {}},
    };
    test::InMemoryKeyValueBox box;
    calibrationStore = &box;
    appVersion = "9.9.9+1";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        bundle.setVersion(row.version);
        box.clear();
        if (row.record)
            box.put("calibration_last_result_v1", *row.record);
        QStringList status;
        ASSERT_TRUE(startAndWait({}, [&](const QString &line) { status.append(line); }));
        QStringList userLines;
        for (const QString &line : status)
            if (line.startsWith("UIMSG - ") && line.contains("hardware check"))
                userLines.append(line);
        EXPECT_EQ(userLines, row.userLines);
        bool stopped = false;
        // The next row needs a fresh start with its own version, so the stop has to finish first.
        service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
        ASSERT_TRUE(drive([&] { return stopped; }));
    }
}

} // namespace
