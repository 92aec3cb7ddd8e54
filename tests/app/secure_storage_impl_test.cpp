/*
 * Checks SecureStorageImpl against the system keyring, and checks that without one a write fails
 * and leaves no plain text behind. Both tests turn its asynchronous answers into plain results
 * through call(). They need opposite surroundings, a session bus or none, so at least one of them
 * is skipped in any run.
 */
#include "app/secure_storage_impl.h"
#include "wait.h"

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kestrevan::host::SecureStorageImpl;
using kestrevan::platform::SecureStorageResult;

namespace {

// A service name of its own per run, so a real keyring is never touched outside this test.
QString testService()
{
    return QStringLiteral("Kestrevan test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class SecureStorageImplTest : public ::testing::Test {
protected:
    // Hands the request a context object and a callback, then turns the event loop until the
    // callback has stored its result. After 30 seconds without one it returns a failed result, so
    // callers need no case of their own for silence.
    SecureStorageResult call(const std::function<void(QObject *, SecureStorageImpl::Done)> &start)
    {
        std::optional<SecureStorageResult> result;
        start(&context, [&](const SecureStorageResult &r) { result = r; });
        EXPECT_TRUE(kestrevan::test::waitUntil([&] { return result.has_value(); }, 30s));
        return result.value_or(SecureStorageResult{false, std::nullopt, "no answer"});
    }

    // Why the system keyring cannot be used here, or nothing when it can.
    std::optional<QString> keyringUnavailable()
    {
        if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            return QStringLiteral("no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is unset)");
        auto *probe = new QKeychain::WritePasswordJob(service);
        // The job deletes itself once finished, so the pointer must not be used after that.
        probe->setAutoDelete(true);
        // With the fallback on, the write could succeed in plain text and a missing keyring would
        // pass for a usable one.
        probe->setInsecureFallback(false);
        probe->setKey(QStringLiteral("probe"));
        probe->setTextData(QStringLiteral("probe"));
        std::optional<QString> error;
        bool done = false;
        QObject::connect(probe, &QKeychain::Job::finished, &context, [&](QKeychain::Job *job) {
            if (job->error() != QKeychain::NoError)
                error = job->errorString();
            done = true;
        });
        probe->start();
        if (!kestrevan::test::waitUntil([&] { return done; }, 30s))
            return QStringLiteral("the keyring did not answer");
        if (error)
            return QStringLiteral("no usable keyring: ") + *error;
        return std::nullopt;
    }

    // The framework builds a new fixture for each test, so the name differs between tests as well.
    const QString service = testService();
    QObject context;
};

} // namespace

TEST_F(SecureStorageImplTest, RoundTripThroughTheSystemKeyring)
{
    if (const auto why = keyringUnavailable())
        GTEST_SKIP() << why->toStdString()
                     << "; run under dbus-run-session with gnome-keyring-daemon unlocked to exercise it";
    SecureStorageImpl storage(service);
    auto read = [&](const QString &key) {
        return call([&](QObject *c, auto done) { storage.read(key, c, done); });
    };

    // A key that does not exist is no error: the read is ok and simply carries no value.
    EXPECT_EQ(read("api_key").value, std::nullopt);
    EXPECT_TRUE(read("api_key").ok);
    EXPECT_TRUE(call([&](QObject *c, auto done) { storage.write("api_key", "s3cret ✓", c, done); }).ok);
    EXPECT_EQ(read("api_key").value, QString("s3cret ✓"));
    // Writing to an existing key replaces its value.
    EXPECT_TRUE(call([&](QObject *c, auto done) { storage.write("api_key", "second", c, done); }).ok);
    EXPECT_EQ(read("api_key").value, QString("second"));
    EXPECT_TRUE(call([&](QObject *c, auto done) { storage.remove("api_key", c, done); }).ok);
    EXPECT_EQ(read("api_key").value, std::nullopt);
    // Deleting what is not there succeeds.
    EXPECT_TRUE(call([&](QObject *c, auto done) { storage.remove("api_key", c, done); }).ok);
    // Removes the entry that keyringUnavailable() wrote under this same service name.
    EXPECT_TRUE(call([&](QObject *c, auto done) { storage.remove("probe", c, done); }).ok);
}

TEST_F(SecureStorageImplTest, WithoutAKeyringNothingIsWrittenInPlainText)
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "a session bus is present; this checks the behaviour without one";
    SecureStorageImpl storage(service);
    const SecureStorageResult written =
        call([&](QObject *c, auto done) { storage.write("api_key", "s3cret", c, done); });
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.isEmpty());
    EXPECT_FALSE(call([&](QObject *c, auto done) { storage.read("api_key", c, done); }).value.has_value());

    // No settings file anywhere under the (temporary) home holds the secret.
    const QString home = QDir::homePath();
    // Hidden entries are included because settings usually live in dot folders under the home
    // directory.
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
    }
}
