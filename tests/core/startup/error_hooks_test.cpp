#include "core/startup/error_hooks.h"
#include "core/utils/json_errors.h"

#include "fake_services.h"

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

class ErrorHooksTest : public ::testing::Test {
protected:
    ErrorHooksTest()
    {
        ErrorHooks::setSinkForTesting(&sink);
        ErrorHooks::setLogForTesting([this](const QString &error, const QString &) { logged.append(error); });
    }
    ~ErrorHooksTest() override
    {
        ErrorHooks::setSinkForTesting(nullptr);
        ErrorHooks::setLogForTesting({});
    }

    test::RecordingErrorSink sink;
    QStringList logged;
};

TEST_F(ErrorHooksTest, OnlyATextFormatErrorCountsAsHandled)
{
    struct Row {
        const char *what;
        std::exception_ptr error;
        bool handled;
    };
    const QList<Row> rows{
        {"format", std::make_exception_ptr(JsonFormatError("not an object")), true},
        {"type", std::make_exception_ptr(JsonTypeError("expected a text")), true},
        {"runtime", std::make_exception_ptr(std::runtime_error("state")), false},
        {"other", std::make_exception_ptr(42), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        logged.clear();
        sink.errors.clear();
        EXPECT_EQ(ErrorHooks::uncaughtError(row.error, QStringLiteral("stack")), row.handled);
        // Logged and reported either way: a handled one by the hook, the others by the reports.
        EXPECT_EQ(logged.size(), 1);
        EXPECT_EQ(sink.errors.size(), 1);
    }
}

TEST_F(ErrorHooksTest, TheFrameworkHookLogsAndReports)
{
    ErrorHooks::frameworkError(std::make_exception_ptr(std::runtime_error("paint failed")));
    EXPECT_EQ(logged, QStringList{"paint failed"});
    ASSERT_EQ(sink.errors.size(), 1);
    EXPECT_EQ(sink.errors[0].error, "paint failed");
}

} // namespace
} // namespace kestrevan
