#include "core/utils/responsive_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrevan;

TEST(ResponsiveBreakpoints, ClassifyWidthsFromTheTop)
{
    const std::pair<double, ResponsiveBreakpoint> cases[] = {
        {0, ResponsiveBreakpoint::Mobile},           {599.9, ResponsiveBreakpoint::Mobile},
        {600, ResponsiveBreakpoint::Tablet},         {1199.9, ResponsiveBreakpoint::Tablet},
        {1200, ResponsiveBreakpoint::Desktop},       {1599.9, ResponsiveBreakpoint::Desktop},
        {1600, ResponsiveBreakpoint::LargeDesktop},  {3839.9, ResponsiveBreakpoint::LargeDesktop},
        {3840, ResponsiveBreakpoint::FourK},         {NAN, ResponsiveBreakpoint::Mobile},
        {INFINITY, ResponsiveBreakpoint::FourK},
    };
    for (const auto &[width, breakpoint] : cases)
        EXPECT_EQ(breakpointForWidth(width), breakpoint) << width;
}

TEST(ResponsiveUtil, StartsAtTheWindowSizeAndFollowsInit)
{
    ResponsiveUtil util;
    EXPECT_EQ(util.screenWidth(), 1440);
    EXPECT_TRUE(util.isDesktop());
    EXPECT_FALSE(util.isLargeDesktop());
    EXPECT_EQ(util.value(QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("t")), "d");

    const std::tuple<double, bool, bool, bool, bool, const char *> cases[] = {
        // width, mobile, tablet, desktop, large desktop, value
        {500, true, false, false, false, "m"},
        {600, false, true, false, false, "t"},
        {1199, false, true, false, false, "t"},
        {1200, false, false, true, false, "d"},
        {1700, false, false, true, true, "d"},
    };
    for (const auto &[width, mobile, tablet, desktop, large, value] : cases) {
        util.init(QSizeF(width, 800));
        EXPECT_EQ(util.isMobile(), mobile) << width;
        EXPECT_EQ(util.isTablet(), tablet) << width;
        EXPECT_EQ(util.isDesktop(), desktop) << width;
        EXPECT_EQ(util.isLargeDesktop(), large) << width;
        EXPECT_EQ(util.value(QStringLiteral("d"), QStringLiteral("m"), QStringLiteral("t")), value) << width;
    }
}
