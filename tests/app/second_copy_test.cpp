#include "core/services/storage_lock.h"

#include "temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The real executable, built beside the tests.
QString kestrevanExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Kestrevan"));
}

TEST(SecondCopyTest, ShowsOnlyTheStorageLockedViewWhileAnotherCopyHoldsTheLock)
{
    const QString program = kestrevanExecutable();
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the Kestrevan executable is not built at " << program.toStdString();

    kestrevan::test::TempDir home;
    const QString data = home.filePath("data");
    const QString support = QDir(data).filePath(QStringLiteral("Kestrevan"));
    ASSERT_TRUE(QDir().mkpath(support));
    // This test is the first copy: it holds the store's lock.
    const auto lock = kestrevan::SingleInstanceLock::acquire(support);

    QProcess second;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(program, {});
    ASSERT_TRUE(second.waitForStarted(10'000));

    QByteArray output;
    const QByteArray lockedLine = "[main] StorageLockException — StorageLockException(box=kestrevan.lock, attempts=1";
    for (int i = 0; i < 200 && !output.contains(lockedLine); ++i) {
        if (second.waitForReadyRead(100))
            output += second.readAll();
        if (second.state() == QProcess::NotRunning)
            break;
    }
    // Give it a moment to prove that nothing else starts after the view.
    second.waitForFinished(1500);
    output += second.readAll();
    const bool stillRunning = second.state() == QProcess::Running;
    if (stillRunning) {
        second.kill(); // ours, by its own handle
        second.waitForFinished(5000);
    }

    EXPECT_TRUE(output.contains(lockedLine)) << output.toStdString();
    EXPECT_TRUE(stillRunning) << "the locked view should keep the second copy open until Quit";
    // Nothing past the store: no consent read, no error reports, no coach, no window, no patch tags.
    for (const char *never : {"[Sentry]", "[Kestrevan] Using custom binary", "RestartLoopGuard", "[main] HeroIconHelper"})
        EXPECT_FALSE(output.contains(never)) << never << "\n" << output.toStdString();
}

} // namespace
