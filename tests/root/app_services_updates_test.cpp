/*
 * Runs the coach updater, the coach installer and the app updater as the service root wires them,
 * over in-memory boxes and a temporary home. The tests follow state from one service to another: a
 * row from the updater into the store, a bundle path shared by installer and updater, and a
 * package version from the platform registry into a stamp file. What the updaters store is kept
 * only once the storage has been initialized.
 */
#include "../core/services/sentry_test_support.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_install_check.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/key_value_box.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "platform/platform_registry.h"
#include "root/app_services.h"
#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The root over memory boxes, the manual clock and a temporary home: the coach install and the
// updaters it wires, as the running application has them.
class AppServicesUpdatesTest : public ::testing::Test {
protected:
    // The body runs after the members are constructed, so the temporary home and the clock
    // override are in place before the root is built.
    AppServicesUpdatesTest()
    {
        AppServices::Options o;
        o.storage.directory = dir.path();
        o.storage.openBox = [](const QString &, const QString &name) {
            return std::make_unique<InMemoryKeyValueBox>(name);
        };
        o.perf.clock = &clock;
        o.perf.residentMemoryMb = [] { return 100.0; };
        o.perf.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
        o.perf.supportDirectory = [] { return QString(); };
        o.perf.cores = 2;
        services = std::make_unique<AppServices>(std::move(o));
    }

    TempHome home;
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    TempDir dir;
    // Declared last, so it is destroyed first, while the clock, the folder and the home it was
    // built over still exist.
    std::unique_ptr<AppServices> services;
};

} // namespace

TEST_F(AppServicesUpdatesTest, TheUpdaterKeepsItsRowsInTheStoreOnceItIsOpen)
{
    CoachUpdaterService &updater = services->coachUpdater();
    updater.deferToNextLaunch(); // the store is not open yet: the row is lost, nothing throws
    services->storage().initialize();
    // No value after opening shows that the early call was dropped and not held back for later;
    // only the second call leaves a row.
    EXPECT_FALSE(services->storage().coachUpdaterBox().get(QStringLiteral("install_deferred")).has_value());
    updater.deferToNextLaunch();
    EXPECT_EQ(services->storage().coachUpdaterBox().get(QStringLiteral("install_deferred")),
              QJsonValue(true));
}

// The package is registered after the fixture has built the root, so the version has to be looked
// up when it is needed and not at construction.
TEST_F(AppServicesUpdatesTest, TheUpdaterSwapsUnderTheInstallersBundleRootAndBothKnowThePackageVersion)
{
    platform::PlatformRegistry::instance().registerService(std::make_shared<FixedPackageInfo>());
    const QString root = services->coachInstall().binaryDirectory();
    EXPECT_EQ(services->coachUpdater().swapPaths().current, services->coachInstall().bundleDirectory());

    // A coach without its stamp: the lookup writes the running package's version.
    const QString executable = coach_bundle::executableIn(services->coachInstall().bundleDirectory());
    QDir().mkpath(QFileInfo(executable).absolutePath());
    QFile file(executable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0);
    // Closing writes the buffered bytes out, so the lookup below finds a file with content.
    file.close();
    std::optional<QString> found;
    // The next line reads found at once, so this test relies on the callback having run before the
    // call returns.
    services->coachInstall().getAssetBinaryPath([&found](std::optional<QString> path) { found = path; });
    EXPECT_EQ(found, executable);
    QFile stamp(root + QLatin1Char('/') + QLatin1String(kAppVersionStampName));
    ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
    EXPECT_EQ(stamp.readAll(), QByteArray("1.2.3+45"));
    EXPECT_EQ(services->coachUpdater().manifestSource().currentAppVersion(), QStringLiteral("1.2.3+45"));
}

TEST_F(AppServicesUpdatesTest, TheAppUpdaterKeepsItsIdInTheUpdateSettingsAndNeverSwapsABuildTree)
{
    platform::PlatformRegistry::instance().registerService(std::make_shared<FixedPackageInfo>());
    // The boxes have to be open before the updater initializes, or its install id would not be
    // found in the store.
    services->storage().initialize();
    BinaryUpdateService &binary = services->binaryUpdates();
    binary.initialize({});
    EXPECT_EQ(services->storage().updateSettingsBox().get(QStringLiteral("app_binary_install_id")),
              QJsonValue(binary.installId()));
    // Only the version is expected here, while the coach side uses version and build number
    // together, "1.2.3+45".
    EXPECT_EQ(binary.installedVersion(), QStringLiteral("1.2.3"));
    // The test executable has no "VERSION" beside it, as a build tree has none.
    EXPECT_EQ(binary.unsupportedReason(), QStringLiteral("not running from an installed Kestrevan folder"));
}
