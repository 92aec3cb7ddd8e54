#include "core/errors/error_log.h"
#include "core/utils/secret_redactor.h"

#include "manual_clock.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kestrevan {
namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    ~ErrorLogTest() override { SecretRedactor::clearSecrets(); }

    QByteArray content() const { return dir.read(ErrorLog::kFileName); }

    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    test::TempDir dir;
};

TEST_F(ErrorLogTest, EntriesHaveTheFixedShapeAndAreOnlyAppended)
{
    ErrorLog::writeTo(dir.path(), "first error", "#0 main\n#1 start");
    const QByteArray first = content();
    const QString time = localIsoTimestamp(clock.wallNow());
    EXPECT_EQ(first, ("[" + time + "] ERROR: first error\n#0 main\n#1 start\n\n").toUtf8());
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}$)").match(time).hasMatch())
        << time.toStdString();

    ErrorLog::writeTo(dir.path(), "second", QString());
    const QByteArray both = content();
    EXPECT_TRUE(both.startsWith(first));
    EXPECT_EQ(both.mid(first.size()), ("[" + time + "] ERROR: second\n\n\n").toUtf8());
}

TEST_F(ErrorLogTest, SecretsNeverReachTheFile)
{
    SecretRedactor::registerSecret(QStringLiteral("sk_live_0123456789abcdef"));
    ErrorLog::writeTo(dir.path(), "token sk_live_0123456789abcdef refused",
                      "at call(api_key=sk_live_0123456789abcdef)");
    const QByteArray text = content();
    EXPECT_FALSE(text.contains("sk_live_0123456789abcdef")) << text.toStdString();
    EXPECT_TRUE(text.contains("[REDACTED]"));
}

TEST_F(ErrorLogTest, TheFileIsOwnerOnlyEvenWhenItWasWider)
{
    const QString path = dir.write(ErrorLog::kFileName, "older entry\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    ErrorLog::writeTo(dir.path(), "e", "s");
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(content().startsWith("older entry\n"));
}

TEST_F(ErrorLogTest, AFolderThatCannotBeWrittenIsSwallowed)
{
    const QString file = dir.write("blocker", "x");
    EXPECT_NO_THROW(ErrorLog::writeTo(file + "/sub", "e", "s"));
    EXPECT_NO_THROW(ErrorLog::writeTo(QString(), "e", "s"));
}

} // namespace
} // namespace kestrevan
