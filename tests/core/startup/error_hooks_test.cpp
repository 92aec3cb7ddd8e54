#include "core/startup/error_hooks.h"
#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/services/storage_paths.h"
#include "core/utils/json_errors.h"

#include "fake_services.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

// The hooks report to the installed sink and append to the real error log of the test's home.
class ErrorHooksTest : public ::testing::Test {
protected:
    static QByteArray readLog()
    {
        QFile file(QDir(applicationSupportDirectory()).filePath(QString::fromLatin1(ErrorLog::kFileName)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The entries appended since the last call.
    QString newEntries()
    {
        const QByteArray log = readLog();
        const QString added = QString::fromUtf8(log.mid(m_seen));
        m_seen = log.size();
        return added;
    }

    test::RecordingErrorSink sink;
    ProcessInstance<ErrorSink>::Scope useSink{sink};
    qsizetype m_seen = readLog().size();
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
        sink.errors.clear();
        EXPECT_EQ(ErrorHooks::uncaughtError(row.error, QStringLiteral("stack")), row.handled);
        // Logged and reported either way: a handled one by the hook, the others by the reports.
        EXPECT_EQ(newEntries().count(QStringLiteral("] ERROR: ")), 1);
        EXPECT_EQ(sink.errors.size(), 1);
    }
}

TEST_F(ErrorHooksTest, TheFrameworkHookLogsAndReports)
{
    ErrorHooks::frameworkError(std::make_exception_ptr(std::runtime_error("paint failed")));
    const QString entries = newEntries();
    EXPECT_EQ(entries.count(QStringLiteral("] ERROR: ")), 1);
    EXPECT_TRUE(entries.contains(QStringLiteral("] ERROR: paint failed\n"))) << entries.toStdString();
    ASSERT_EQ(sink.errors.size(), 1);
    EXPECT_EQ(sink.errors[0].error, "paint failed");
}

} // namespace
} // namespace kestrevan
