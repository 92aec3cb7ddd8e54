#include "core/errors/app_exception.h"
#include "core/errors/error_log.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_text.h"
#include "core/di/process_instance.h"
#include "core/services/sentry_service.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The logger reports to the process's error sink: here a recording one.
class ErrorLoggerTest : public ::testing::Test {
protected:
    QList<RecordingErrorSink::Error> reports() const { return sink.errors; }

    RecordingErrorSink sink;
    ProcessInstance<ErrorSink>::Scope useSink{sink};
};

} // namespace

TEST_F(ErrorLoggerTest, ReportsCarryTheErrorTextAndTheContextAsReason)
{
    struct Case {
        std::exception_ptr error;
        QString text;
    };
    const Case cases[] = {
        {std::make_exception_ptr(ServerException("bad", "500")), "ServerException: bad"},
        {std::make_exception_ptr(NotFoundException("gone", "MATCH_NOT_FOUND")),
         "AppException: gone (Code: MATCH_NOT_FOUND)"},
        {std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
        {std::make_exception_ptr(42), "unknown error (not an exception object)"},
    };
    for (const Case &c : cases) {
        sink.errors.clear();
        ErrorLogger::logError(c.error, "GoalSettingsRepository.fetchMetaData", QStringLiteral("given trace"));
        ASSERT_EQ(reports().size(), 1);
        EXPECT_EQ(reports()[0].error, c.text);
        EXPECT_EQ(reports()[0].reason, QStringLiteral("GoalSettingsRepository.fetchMetaData"));
        EXPECT_EQ(reports()[0].stackTrace, QStringLiteral("given trace"));
    }
}

TEST_F(ErrorLoggerTest, WithoutAStackTraceTheCallersStackIsSent)
{
    ErrorLogger::logError(ValidationException("no"), "SettingsRemoteDatasource.uploadDiagnostics");
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reports()[0].stackTrace.startsWith(QStringLiteral("#0 ")))
        << reports()[0].stackTrace.toStdString();
    // The logger's own frames are not part of it.
    EXPECT_FALSE(reports()[0].stackTrace.contains(QStringLiteral("ErrorLogger::")))
        << reports()[0].stackTrace.toStdString();
}

TEST_F(ErrorLoggerTest, CacheErrorsNameTheKey)
{
    ErrorLogger::logCacheError(CacheException("write failed", "CACHE_WRITE_ERROR"), "game_analysis_42",
                               "trace");
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports()[0].reason, QStringLiteral("Cache Error - Key: game_analysis_42"));
    EXPECT_EQ(reports()[0].error, QStringLiteral("CacheException: write failed"));
    EXPECT_EQ(reports()[0].stackTrace, QStringLiteral("trace"));
}

TEST_F(ErrorLoggerTest, WithoutAnErrorSinkNothingFails)
{
    ProcessInstance<ErrorSink>::install(nullptr); // the fixture's scope ends by putting back what was before
    ErrorLogger::logError(std::runtime_error("early"), "StartUp.beforeErrorReports");
    EXPECT_TRUE(reports().isEmpty());
}

TEST(SentryCustomKeys, KeysNamingASteamIdAreDropped)
{
    FakeConsent consent;
    SentryService sentry(consent);
    sentry.setCustomKey("cache_key", "a");
    sentry.setCustomKey("cache_key", "b");
    sentry.setCustomKey("Steam_ID", "765");
    sentry.setCustomKey("STEAMID", "765");
    sentry.setCustomKey("steam_id_hash", "x");
    EXPECT_EQ(sentry.customKeys(), (QJsonObject{{"cache_key", "b"}, {"steam_id_hash", "x"}}));
}

TEST(ErrorLog, AppendsEntriesInTheApplicationSupportDirectory)
{
    TempHome home;
    ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123), Qt::UTC));
    ScopedClockOverride useClock(clock);

    ErrorLog::write("Bad state: boom", "#0 main\n#1 start");
    ErrorLog::write("second", "");

    QFile file(QDir(home.applicationSupportDirectory()).filePath("app_errors.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    const QRegularExpression entry(QStringLiteral(
        R"(^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6})\] ERROR: Bad state: boom\n#0 main\n#1 start\n\n)"
        R"(\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6})\] ERROR: second\n\n\n$)"));
    const auto match = entry.match(log);
    ASSERT_TRUE(match.hasMatch()) << log.toStdString();
    // The stamp is local time without a zone designator.
    const QDateTime stamped = QDateTime::fromString(match.captured(1).left(23), Qt::ISODateWithMs);
    EXPECT_EQ(stamped.toUTC(), clock.wallNow());
    EXPECT_TRUE(match.captured(1).endsWith(QStringLiteral("123000")));
}

TEST(ErrorLog, SwallowsEveryFailure)
{
    TempDir dir;
    dir.write("not-a-dir", "x");
    EXPECT_NO_THROW(ErrorLog::writeTo(dir.filePath("not-a-dir"), "e", "s"));
    EXPECT_NO_THROW(ErrorLog::writeTo(QString(), "e", "s"));
    dir.write("blocked/app_errors.log/child", "x"); // the log's name is taken by a folder
    EXPECT_NO_THROW(ErrorLog::writeTo(dir.filePath("blocked"), "e", "s"));
}
