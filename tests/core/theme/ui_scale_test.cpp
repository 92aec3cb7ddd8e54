#include "core/theme/app_dimensions.h"
#include "core/theme/ui_scale.h"

#include "scoped_layout_size.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevan;
using kestrevan::test::ScopedLayoutSize;

namespace {

class UiScaleTest : public ::testing::Test {
protected:
    // Every case starts from the design canvas and leaves it so.
    ScopedLayoutSize m_reset{QSizeF(1440, 900)};
};

} // namespace

TEST_F(UiScaleTest, UnitsFollowTheWindowSize)
{
    struct Case {
        QSizeF window;
        QSizeF layout;
        double width, height, text, radius;
    };
    const Case cases[] = {
        {{1440, 900}, {1440, 900}, 1, 1, 1, 1},
        {{1280, 800}, {1280, 800}, 1280.0 / 1440, 800.0 / 900, 1280.0 / 1440, 800.0 / 900},
        // Below 700 the height unit stops shrinking; the radius unit takes the smaller factor.
        {{1280, 600}, {1280, 600}, 1280.0 / 1440, 700.0 / 900, 1280.0 / 1440, 700.0 / 900},
        // Twice the canvas: zoom 2, back to the canvas exactly.
        {{2880, 1800}, {1440, 900}, 1, 1, 1, 1},
        // Wider than the canvas but not taller: no zoom, only the width is capped.
        {{1920, 850}, {1440, 850}, 1, 850.0 / 900, 1, 850.0 / 900},
        // Larger on both sides, unevenly: the smaller ratio zooms, the other side is capped.
        {{2000, 1000}, {1440, 900}, 1, 1, 1, 1},
        // Narrow and tall: the width shrinks alone.
        {{1000, 1200}, {1000, 900}, 1000.0 / 1440, 1, 1000.0 / 1440, 1000.0 / 1440},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        UiScale &scale = UiScale::instance();
        scale.setWindowSize(c.window);
        EXPECT_EQ(scale.layoutSize(), c.layout);
        EXPECT_DOUBLE_EQ(scale.widthUnit(), c.width);
        EXPECT_DOUBLE_EQ(scale.heightUnit(), c.height);
        EXPECT_DOUBLE_EQ(scale.textUnit(), c.text);
        EXPECT_DOUBLE_EQ(scale.radiusUnit(), c.radius);
        EXPECT_LE(scale.widthUnit(), 1.0);
        EXPECT_LE(scale.heightUnit(), 1.0);
    }
}

TEST_F(UiScaleTest, LogicalSizeDividesOnlyWindowsLargerThanTheCanvas)
{
    struct Case {
        QSizeF window;
        double zoom;
        QSizeF logical;
        QSizeF screenUtil;
    };
    const Case cases[] = {
        {{1280, 800}, 1, {1280, 800}, {1280, 800}},
        {{2160, 1350}, 1.5, {1440, 900}, {1440, 900}},
        {{3000, 1350}, 1.5, {2000, 900}, {1440, 900}},
        // A hair under the canvas after division still counts as the canvas.
        {{1440 * 1.1, 900 * 1.1}, 1.1, {1440, 900}, {1440, 900}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        EXPECT_DOUBLE_EQ(UiScale::autoZoomFor(c.window), c.zoom);
        EXPECT_NEAR(UiScale::logicalSizeFor(c.window).width(), c.logical.width(), 1e-9);
        EXPECT_NEAR(UiScale::logicalSizeFor(c.window).height(), c.logical.height(), 1e-9);
        const QSizeF capped = UiScale::screenUtilSizeFor(c.window);
        EXPECT_DOUBLE_EQ(capped.width(), c.screenUtil.width());
        EXPECT_DOUBLE_EQ(capped.height(), c.screenUtil.height());
    }
}

TEST_F(UiScaleTest, SignalsOnlyRealChangesAndIgnoresEmptySizes)
{
    UiScale &scale = UiScale::instance();
    QSignalSpy spy(&scale, &UiScale::unitsChanged);
    scale.setWindowSize({2880, 1800}); // still the canvas
    EXPECT_EQ(spy.count(), 0);
    scale.setWindowSize({1280, 800});
    EXPECT_EQ(spy.count(), 1);
    scale.setWindowSize({0, 800});
    scale.setLayoutSize({1280, -1});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scale.layoutSize(), QSizeF(1280, 800));
    // A layout size beyond the canvas is capped, so no unit passes 1.
    scale.setLayoutSize({3000, 2000});
    EXPECT_EQ(scale.layoutSize(), QSizeF(1440, 900));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(UiScaleTest, DimensionsUseTheirOwnUnit)
{
    struct Case {
        QSizeF layout;
        double spaceXl, heightXl, height3xl, appBarHeight, radiusMd, fontLg;
    };
    const Case cases[] = {
        {{1440, 900}, 24, 24, 48, 64, 8, 17},
        {{1280, 800},
         24 * 1280.0 / 1440,
         24 * 800.0 / 900,
         48 * 800.0 / 900,
         64 * 1280.0 / 1440,
         8 * 800.0 / 900,
         17 * 1280.0 / 1440},
        {{1280, 600},
         24 * 1280.0 / 1440,
         24 * 700.0 / 900,
         48 * 700.0 / 900,
         64 * 1280.0 / 1440,
         8 * 700.0 / 900,
         17 * 1280.0 / 1440},
        // Only the height changed: width-unit heights such as the app bar stay.
        {{1440, 700}, 24, 24 * 700.0 / 900, 48 * 700.0 / 900, 64, 8 * 700.0 / 900, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout.width() << "x" << c.layout.height());
        UiScale::instance().setLayoutSize(c.layout);
        EXPECT_DOUBLE_EQ(AppDimensions::spaceXl(), c.spaceXl);
        EXPECT_DOUBLE_EQ(AppDimensions::featureCardGap(), c.spaceXl);
        EXPECT_DOUBLE_EQ(AppDimensions::heightXl(), c.heightXl);
        EXPECT_DOUBLE_EQ(AppDimensions::height3xl(), c.height3xl);
        EXPECT_DOUBLE_EQ(AppDimensions::appBarHeight(), c.appBarHeight);
        EXPECT_DOUBLE_EQ(AppDimensions::radiusMd(), c.radiusMd);
        EXPECT_DOUBLE_EQ(AppDimensions::fontLg(), c.fontLg);
    }
}
