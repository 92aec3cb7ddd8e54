/*
 * Checks how UiScale turns a window size into a zoom, a layout size and four units, and how
 * lengths are derived from them. A window at least as large as the 1440 x 900 canvas on both sides
 * is divided by the smaller of its two ratios; what remains is capped at the canvas, and the units
 * compare the result with that canvas. AppDimensions multiplies a design value by one unit,
 * whereas zoomed lengths follow the zoom alone. All of this hangs on one shared UiScale object, so
 * the fixture resets its layout size around each test.
 */
#include "core/theme/app_dimensions.h"
#include "core/theme/ui_scale.h"

#include "scoped_layout_size.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <memory>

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
        // For 2000 x 1000 the ratios are 1.39 and 1.11, so dividing by 1.11 leaves 1800 x 900, and
        // the cap makes it 1440 x 900.
        scale.setWindowSize(c.window);
        EXPECT_EQ(scale.layoutSize(), c.layout);
        EXPECT_DOUBLE_EQ(scale.widthUnit(), c.width);
        EXPECT_DOUBLE_EQ(scale.heightUnit(), c.height);
        // The text unit equals the width unit in each case; the radius unit is the smaller of the
        // width and height units.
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
        // Window divided by zoom, before any cap; screenUtil is the same size with the cap
        // applied.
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
        // 3000 x 1350 has ratios 2.08 and 1.5; the smaller one gives 2000 x 900, and the cap then
        // brings the width to 1440.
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
    // Zoom 2 gives the 1440 x 900 layout the fixture already set, so no unit changes.
    scale.setWindowSize({2880, 1800}); // still the canvas
    EXPECT_EQ(spy.count(), 0);
    scale.setWindowSize({1280, 800});
    EXPECT_EQ(spy.count(), 1);
    // A size with one side at or below zero is dropped whole: neither the layout nor the signal
    // count moves.
    scale.setWindowSize({0, 800});
    scale.setLayoutSize({1280, -1});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(scale.layoutSize(), QSizeF(1280, 800));
    // A layout size beyond the canvas is capped, so no unit passes 1.
    scale.setLayoutSize({3000, 2000});
    EXPECT_EQ(scale.layoutSize(), QSizeF(1440, 900));
    // The capped size differs from 1280 x 800, so this is the second real change.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(UiScaleTest, DimensionsUseTheirOwnUnit)
{
    struct Case {
        QSizeF layout;
        double spaceXl, heightXl, height3xl, appBarHeight, radiusMd, fontLg;
    };
    // At 1280 x 800 both units are 0.888..., so it takes the 1280 x 600 row to tell them apart:
    // spaceXl stays at 21.33 while heightXl drops to 18.67.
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

TEST_F(UiScaleTest, EveryDimensionHasItsDesignValueAndUnit)
{
    // The order is the index into units[] below, so both must change together.
    enum Unit { W, H, T, R };
    struct Row {
        const char *name;
        std::function<double()> get;
        double value;
        Unit unit;
    };
// Takes the row's name and its getter from one token, so a failure message cannot name another
// dimension than the one measured.
#define DIM(name, value, unit)                                                                               \
    {                                                                                                        \
#name, &AppDimensions::name, value, unit                                                             \
    }
    const Row rows[] = {
        DIM(space2xs, 2, W),
        DIM(spaceXs, 4, W),
        DIM(spaceSm, 8, W),
        DIM(paddingSm, 8, W),
        DIM(paddingSmR, 10, W),
        DIM(featureCardTitlePaddingHorizontal, 10, W),
        DIM(spaceSmR, 11, W),
        DIM(spaceMd, 12, W),
        DIM(paddingMd, 12, W),
        DIM(spaceLg, 16, W),
        DIM(paddingLg, 16, W),
        DIM(paddingLgR, 20, W),
        DIM(spaceXl, 24, W),
        DIM(paddingXl, 24, W),
        DIM(featureCardGap, 24, W),
        DIM(space2xl, 32, W),
        DIM(padding2xl, 32, W),
        DIM(space4xlR, 55, W),
        DIM(space6xl, 128, W),
        DIM(height2xs, 2, H),
        DIM(heightXs, 4, H),
        DIM(heightSm, 8, H),
        DIM(paddingHeightSm, 8, H),
        DIM(heightMd, 12, H),
        DIM(heightLg, 16, H),
        DIM(paddingHeightLg, 16, H),
        DIM(paddingHeightLgR, 20, H),
        DIM(heightXl, 24, H),
        DIM(paddingHeightXl, 24, H),
        DIM(logoAppbarHeight, 24, H),
        DIM(height28, 28, H),
        DIM(height2xl, 32, H),
        DIM(emptyStateFeatureCardSpacing, 32, H),
        DIM(profileSectionGap, 42, H),
        DIM(height3xl, 48, H),
        DIM(paddingHeight3xl, 48, H),
        DIM(paddingHeight5xl, 96, H),
        DIM(height7xl, 160, H),
        DIM(tableIconWidth, 14, W),
        DIM(tableIconHeight, 14, H),
        DIM(iconDropdownWidth, 18, W),
        DIM(iconDropdownHeight, 18, H),
        // Heights measured in width units: they must not follow the window height.
        DIM(inputHeightSm, 40, W),
        DIM(buttonHeightLg, 52, W),
        DIM(paddingProfileEditDialog, 60, W),
        DIM(appBarHeight, 64, W),
        DIM(paddingAppBar, 120, W),
        DIM(sessionSummaryImageDimension, 140, W),
        DIM(heroDialogAvatarSize, 282, H),
        DIM(loginContentWidthDesktop, 305, W),
        DIM(loginContentWidthMobile, 400, W),
        DIM(loginInnerContainerWidthDesktop, 437, W),
        DIM(emptyStateDescriptionWidth, 500, W),
        DIM(loginContainerHeight, 503, H),
        DIM(loginInnerContainerWidthMobile, 550, W),
        DIM(loginContainerWidthDesktop, 600, W),
        DIM(loginContainerWidthMobile, 750, W),
        DIM(fontMd, 13, T),
        DIM(fontLg, 17, T),
        DIM(font2xl, 23, T),
        DIM(radiusMd, 8, R),
        DIM(radius10, 10, R),
    };
#undef DIM
    // Each layout tells two units apart that the other does not: at 1280 × 600 the radius unit is
    // the height unit (700/900), at 1000 × 900 it is the width unit (1000/1440, height 1).
    for (const QSizeF layout : {QSizeF(1280, 600), QSizeF(1000, 900)}) {
        UiScale::instance().setLayoutSize(layout);
        const double width = layout.width() / 1440;
        // Mirrors the floor of the height unit: 600 counts as 700, while 900 gives 1. The width
        // needs no cap here, as both layouts stay under 1440.
        const double height = std::max(layout.height(), 700.0) / 900;
        const double units[] = {width, height, width, std::min(width, height)};
        for (const Row &r : rows) {
            SCOPED_TRACE(testing::Message() << r.name << " at " << layout.width() << "x" << layout.height());
            // radiusMd is 8 * 700 / 900 = 6.22 at 1280 x 600 and 8 * 1000 / 1440 = 5.56 at 1000 x
            // 900.
            EXPECT_DOUBLE_EQ(r.get(), r.value * units[r.unit]);
        }
    }
}

TEST_F(UiScaleTest, FixedLengthsAndFollowersTakeTheZoom)
{
    UiScale &scale = UiScale::instance();
    // Sets layout size and zoom together, so the zoom can be chosen freely instead of following
    // from a window size.
    scale.apply(QSizeF(1280, 800), 1.5);
    // Fixed pixels follow the zoom alone, not the layout size.
    EXPECT_DOUBLE_EQ(zoomed(10), 15);
    EXPECT_EQ(zoomed(QSizeF(4, 7)), QSizeF(6, 10.5));
    EXPECT_EQ(zoomed(QMarginsF(2, 4, 6, 8)), QMarginsF(3, 6, 9, 12));
    EXPECT_EQ(zoomedPx(3), 5); // 4.5 rounds away from zero

    // The callback writes to seen by reference, so seen is declared before context and outlives
    // it.
    QList<double> seen;
    auto context = std::make_unique<QObject>();
    // follow calls the function once right away, which gives 2 * 1.5 = 3, and again after a change
    // for as long as context lives.
    UiScale::follow(context.get(), [&seen] { seen.append(zoomed(2)); });
    EXPECT_EQ(seen, QList<double>{3});
    // Only the zoom differs from the call before, and that is enough to run the callback.
    scale.apply(QSizeF(1280, 800), 2);
    EXPECT_EQ(seen, (QList<double>{3, 4}));
    // Nothing runs once the context is gone.
    context.reset();
    // The zoom changes from 2 to 1, so a callback still connected would have added a 2.
    scale.apply(QSizeF(1280, 800), 1);
    EXPECT_EQ(seen, (QList<double>{3, 4}));
}
