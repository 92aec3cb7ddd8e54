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

TEST_F(ErrorLogTest, SecretsNeverReachTheFile)
{
    SecretRedactor::registerSecret(QStringLiteral("sk_live_0123456789abcdef"));
    ErrorLog::writeTo(dir.path(), "token sk_live_0123456789abcdef refused",
                      "at call(api_key=sk_live_0123456789abcdef)");
    const QByteArray text = content();
    EXPECT_FALSE(text.contains("sk_live_0123456789abcdef")) << text.toStdString();
    EXPECT_TRUE(text.contains("[REDACTED]"));
}

TEST_F(ErrorLogTest, TheFileIsOwnerOnlyEvenWhenItWasWiderAndOlderEntriesStay)
{
    const QString path = dir.write(ErrorLog::kFileName, "older entry\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    ErrorLog::writeTo(dir.path(), "e", "s");
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(content().startsWith("older entry\n"));
}

} // namespace
} // namespace kestrevan
