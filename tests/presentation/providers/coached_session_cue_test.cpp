#include "presentation/providers/coached_session_cue.h"

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(CoachedSessionCue, EachRequestIsTakenAtMostOnceAndTwoBeforeATakeCountAsOne)
{
    CoachedSessionCue::take(); // whatever earlier tests left pending
    EXPECT_FALSE(CoachedSessionCue::take());

    const int before = CoachedSessionCue::instance().value();
    EXPECT_EQ(CoachedSessionCue::request(), before);
    EXPECT_EQ(CoachedSessionCue::request(), before + 1);
    EXPECT_EQ(CoachedSessionCue::instance().value(), before + 2);
    EXPECT_TRUE(CoachedSessionCue::take());
    EXPECT_FALSE(CoachedSessionCue::take());

    CoachedSessionCue::request();
    EXPECT_TRUE(CoachedSessionCue::take());
    EXPECT_FALSE(CoachedSessionCue::take());
}
