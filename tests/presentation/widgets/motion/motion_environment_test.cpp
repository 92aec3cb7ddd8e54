/*
 * Checks how reduced motion is worked out from desktop config files, a gsettings query and an
 * override. The files are read from a given directory; the query runs in the background, so the
 * first read after a refresh asks and gets false until the event loop delivers the answer. The
 * answer and the override are static state shared between tests, and no fixture restores them
 * here, so a test that changes them puts them back itself.
 */
#include "presentation/widgets/motion/motion_environment.h"

#include "fake_process_runner.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(MotionEnvironment, ReadsTheDesktopsAnimationSettings)
{
    struct Case {
        const char *name;
        const char *file; // relative to the config home; none: nothing written
        QByteArray text;
        bool disables;
    };
    // For GTK both false and 0 mean off, and a missing key leaves animations on. For Plasma a
    // factor of zero disables, while 0.5 does not. Qt's number parsing returns 0 on failure, so
    // "fast" would pass for instant if only the parsed value were looked at.
    const Case cases[] = {
        {"nothing configured", nullptr, {}, false},
        {"gtk 3 off", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n", true},
        {"gtk 4 off as 0", "gtk-4.0/settings.ini",
         "[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations=0\n", true},
        {"gtk on", "gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=true\n", false},
        {"gtk without the key", "gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\n", false},
        {"plasma instant", "kdeglobals", "[KDE]\nAnimationDurationFactor=0\n", true},
        {"plasma slow", "kdeglobals", "[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"plasma garbage", "kdeglobals", "[KDE]\nAnimationDurationFactor=fast\n", false},
    };
    for (const Case &c : cases) {
        test::TempDir home;
        if (c.file)
            home.write(QString::fromLatin1(c.file), c.text);
        EXPECT_EQ(MotionEnvironment::desktopDisablesAnimationsIn(home.path()), c.disables) << c.name;
    }
    // A null path, with no config home to look in, reads as nothing disabled.
    EXPECT_FALSE(MotionEnvironment::desktopDisablesAnimationsIn(QString()));
}

TEST(MotionEnvironment, AnOverrideWinsOverTheDesktop)
{
    MotionEnvironment::refreshDesktopSetting();
    const bool desktop = MotionEnvironment::desktopDisablesAnimations();
    EXPECT_FALSE(desktop); // the test home has no desktop settings
    MotionEnvironment::setReducedOverride(true);
    EXPECT_TRUE(MotionEnvironment::reduced());
    MotionEnvironment::setReducedOverride(false);
    EXPECT_FALSE(MotionEnvironment::reduced());
    // Clearing the override hands the decision back to the desktop value.
    MotionEnvironment::setReducedOverride(std::nullopt);
    EXPECT_EQ(MotionEnvironment::reduced(), desktop);
}

TEST(MotionEnvironment, AsksGnomeOnceInTheBackgroundAndTakesItsAnswerWhenItComes)
{
    struct Case {
        const char *name;
        ProcessOutcome outcome;
        bool disables;
    };
    const Case cases[] = {
        {"animations off", test::FakeProcessRunner::finished(0, "false\n"), true},
        {"animations on", test::FakeProcessRunner::finished(0, "true\n"), false},
        {"no such schema", test::FakeProcessRunner::finished(1, {}, "No such schema"), false},
        {"no gsettings", test::FakeProcessRunner::failedToStart(), false},
    };
    for (const Case &c : cases) {
        test::FakeProcessRunner runner;
        runner.whenRun(QStringLiteral("gsettings"), MotionEnvironment::gnomeQuery(), c.outcome);
        ProcessRunner::setInstanceForTesting(&runner);
        // Forgets the answer of the row before: the first row ends with true, yet the next read
        // must give false again.
        MotionEnvironment::refreshDesktopSetting();
        EXPECT_FALSE(MotionEnvironment::desktopDisablesAnimations()) << c.name; // not answered yet
        test::drainEvents();
        EXPECT_EQ(MotionEnvironment::desktopDisablesAnimations(), c.disables) << c.name;
        EXPECT_EQ(MotionEnvironment::reduced(), c.disables) << c.name;
        // Three reads above but one process: the outcome is kept, and even a failed start is not
        // tried again.
        EXPECT_EQ(runner.callCount(QStringLiteral("gsettings")), 1) << c.name;
        // The runner is local to this pass, so the singleton must let go of it before it is
        // destroyed.
        ProcessRunner::setInstanceForTesting(nullptr);
    }
    MotionEnvironment::refreshDesktopSetting();
}

TEST(MotionEnvironment, AnAnswerToAnEarlierQuestionIsDroppedAfterARefresh)
{
    test::FakeProcessRunner runner;
    runner.whenRun(QStringLiteral("gsettings"), MotionEnvironment::gnomeQuery(),
                   test::FakeProcessRunner::finished(0, "false\n"));
    ProcessRunner::setInstanceForTesting(&runner);
    MotionEnvironment::refreshDesktopSetting();
    MotionEnvironment::desktopDisablesAnimations(); // asks
    // Same command, new outcome. If the "false" given to the first question were still taken,
    // animations would count as disabled and the last check would read true.
    runner.whenRun(QStringLiteral("gsettings"), MotionEnvironment::gnomeQuery(),
                   test::FakeProcessRunner::finished(0, "true\n"));
    MotionEnvironment::refreshDesktopSetting();     // the user changed the setting meanwhile
    MotionEnvironment::desktopDisablesAnimations(); // asks again
    test::drainEvents();
    EXPECT_FALSE(MotionEnvironment::desktopDisablesAnimations());
    ProcessRunner::setInstanceForTesting(nullptr);
    MotionEnvironment::refreshDesktopSetting();
}
