#include "core/startup/after_first_frame.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(AfterFirstFrame, HeldWorkRunsOnceInOrderATurnAfterItOpens)
{
    AfterFirstFrame gate;
    QStringList ran;
    gate.post([&] { ran << "desktop entry"; });
    gate.post([&] {
        ran << "update check";
        gate.post([&] { ran << "posted while running"; });
    });
    test::drainEvents();
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the first frame";

    gate.open();
    EXPECT_TRUE(ran.isEmpty()) << "not inside the frame's own turn";
    test::drainEvents();
    EXPECT_EQ(ran, (QStringList{"desktop entry", "update check", "posted while running"}));

    // Open already: later work runs on the next turn; opening again runs nothing twice.
    gate.post([&] { ran << "late"; });
    gate.open();
    EXPECT_EQ(ran.size(), 3);
    test::drainEvents();
    EXPECT_EQ(ran.size(), 4);
    EXPECT_EQ(ran.last(), "late");
}

TEST(AfterFirstFrame, NothingRunsOnceTheGateIsGone)
{
    bool ran = false;
    {
        AfterFirstFrame gate;
        gate.post([&] { ran = true; });
        gate.open();
    }
    test::drainEvents();
    EXPECT_FALSE(ran);
}
