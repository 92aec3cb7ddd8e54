/*
 * Checks a cue that counts its requests: one take uses up everything requested since the last
 * take, and a further take finds nothing pending.
 */
#include "presentation/providers/coached_session_cue.h"

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(CoachedSessionCue, EachRequestIsTakenAtMostOnceAndTwoBeforeATakeCountAsOne)
{
    CoachedSessionCue cue;
    EXPECT_FALSE(cue.take()) << "nothing is pending before a request";

    EXPECT_EQ(cue.request(), 0);
    EXPECT_EQ(cue.request(), 1);
    EXPECT_EQ(cue.value(), 2);
    EXPECT_TRUE(cue.take());
    EXPECT_FALSE(cue.take());

    cue.request();
    EXPECT_TRUE(cue.take());
    EXPECT_FALSE(cue.take());
}
