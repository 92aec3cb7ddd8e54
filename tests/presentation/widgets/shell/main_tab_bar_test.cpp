/*
 * Checks a three-tab bar, its travelling fill and its container, on the animation clock of the
 * motion fixture. The bar reports taps through a callback but does not select by itself, so tests
 * move the selection by setting the index. A jump over a middle tab runs through the relay, which
 * gives each tab a cue while it travels; other changes fill the target tab directly from one edge.
 * Animated states are read by advancing time in small steps and looking at the tabs after each
 * step.
 */
#include "presentation/widgets/shell/custom_tab_bar.h"
#include "presentation/widgets/shell/main_tab.h"

#include "core/theme/shell_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include "../motion/motion_test_fixture.h"
#include "wait.h"

#include <QTest>

using namespace kestrevan;

namespace {

const QStringList kLabels{QStringLiteral("Performance Profile"), QStringLiteral("Game Analysis"),
                          QStringLiteral("Goal Setting")};

class MainTabBarTest : public test::MotionTest {
protected:
    // Each call replaces the previous bar, so a reference from an earlier call must not be used
    // afterwards. The callback only records the index, and tab 1 is left without a tour key on
    // purpose of comparison with its neighbours.
    CustomTabBar &makeBar(int selected)
    {
        bar = std::make_unique<CustomTabBar>(TabBarOptions{
            .tabs = kLabels,
            .selectedIndex = selected,
            .onTabSelected = [this](int index) { tapped.append(index); },
            .tourKeys = {{0, QStringLiteral("tour_tab_pp")}, {2, QStringLiteral("tour_tab_goal_setting")}},
        });
        bar->resize(900, bar->sizeHint().height());
        bar->show();
        return *bar;
    }

    std::unique_ptr<CustomTabBar> bar;
    QList<int> tapped;
};

} // namespace

TEST_F(MainTabBarTest, LaysOutEqualTabsWithTheirLabelsAndTourKeys)
{
    CustomTabBar &tabs = makeBar(0);
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.height(), 40);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs.tab(i)->displayLabel(), kLabels[i].toUpper());
        EXPECT_EQ(tabs.tab(i)->height(), 40);
        // Two gaps of 8 px leave 884 px for three tabs, about 294.67 each. The tolerance of one
        // pixel covers the rounding to whole widths.
        EXPECT_NEAR(tabs.tab(i)->width(), (900 - 16) / 3.0, 1.0);
    }
    // The right edge of a QRect is its last pixel, x plus width minus 1, so one more has to be
    // taken off to get the true gap of 8.
    EXPECT_EQ(tabs.tab(1)->x() - tabs.tab(0)->geometry().right() - 1, 8);
    EXPECT_EQ(tabs.tab(0)->objectName(), "tour_tab_pp");
    EXPECT_EQ(tabs.tab(1)->objectName(), "");
    EXPECT_EQ(tabs.tab(2)->objectName(), "tour_tab_goal_setting");
    // The first build only records the index.
    EXPECT_FALSE(tabs.relay().isTravelling());
    EXPECT_TRUE(tabs.tab(0)->isGlowing());
    EXPECT_EQ(tabs.tab(0)->labelColor(), mainTabStyle().ink);
    EXPECT_EQ(tabs.tab(1)->labelColor(), mainTabStyle().muted);
}

TEST_F(MainTabBarTest, AJumpFromTheFirstToTheLastTabCrossesTheMiddleOne)
{
    CustomTabBar &tabs = makeBar(0);
    tabs.setSelectedIndex(2);
    ASSERT_TRUE(tabs.relay().isTravelling());
    EXPECT_FALSE(tabs.tab(2)->isGlowing()) << "no glow before the fill has landed";

    // The covered and landing cues hold only for part of the travel, so they are collected over
    // the steps and checked after the loop.
    bool middleCovered = false;
    bool landingSeen = false;
    // The limit keeps a relay that never lands from looping forever; the check for travelling
    // after the loop would then fail.
    for (int ms = 0; ms <= 400 && tabs.relay().isTravelling(); ms += 8) {
        advance(8);
        if (tabs.tab(1)->cue().covered) {
            middleCovered = true;
            EXPECT_EQ(tabs.tab(1)->labelColor(), mainTabStyle().ink);
        }
        // Landing is still part of the travel: the glow has to wait until the relay has finished.
        if (tabs.tab(2)->cue().landing) {
            landingSeen = true;
            EXPECT_FALSE(tabs.tab(2)->isGlowing());
        }
    }
    EXPECT_TRUE(middleCovered);
    EXPECT_TRUE(landingSeen);
    EXPECT_FALSE(tabs.relay().isTravelling());
    EXPECT_TRUE(tabs.tab(2)->isGlowing());
    EXPECT_EQ(tabs.tab(1)->labelColor(), mainTabStyle().muted);
    EXPECT_FALSE(tabs.tab(0)->isSelected());
}

TEST_F(MainTabBarTest, DirectChangesGrowFromTheSideTheyCameFrom)
{
    // None of these changes travels: the first two go to a neighbour, the third has reduced motion
    // and the fourth happens while hidden. The fill edge follows the direction of the index, so 0
    // to 1 grows from the left and 2 to 1 from the right.
    const struct {
        const char *name;
        int from;
        int to;
        bool reduced;
        LifecycleState lifecycle;
        EdgeDirection edge;
    } rows[] = {
        {"0 to 1", 0, 1, false, LifecycleState::Resumed, EdgeDirection::Left},
        {"2 to 1", 2, 1, false, LifecycleState::Resumed, EdgeDirection::Right},
        {"0 to 2, reduced motion", 0, 2, true, LifecycleState::Resumed, EdgeDirection::Left},
        {"2 to 0, in the background", 2, 0, false, LifecycleState::Hidden, EdgeDirection::Right},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MotionEnvironment::setReducedOverride(row.reduced);
        // The bar is always built in the resumed state, and the row's own state is applied
        // afterwards, so that it affects only the change of selection.
        setLifecycle(LifecycleState::Resumed);
        CustomTabBar &tabs = makeBar(row.from);
        setLifecycle(row.lifecycle);
        tabs.setSelectedIndex(row.to);
        EXPECT_FALSE(tabs.relay().isTravelling());
        EXPECT_TRUE(tabs.tab(row.to)->isSelected());
        EXPECT_EQ(tabs.tab(row.to)->options().fillEdge, row.edge);
        EXPECT_FALSE(tabs.tab(row.from)->isSelected());
    }
}

TEST_F(MainTabBarTest, NoSelectionClearsTheTravelAndEveryFill)
{
    CustomTabBar &tabs = makeBar(0);
    tabs.setSelectedIndex(2);
    ASSERT_TRUE(tabs.relay().isTravelling());
    // An index of -1 means no selection. Setting it in mid-travel has to stop the relay at once,
    // without any time passing.
    tabs.setSelectedIndex(-1);
    EXPECT_FALSE(tabs.relay().isTravelling());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(tabs.tab(i)->isSelected()) << i;
        EXPECT_FALSE(tabs.tab(i)->isGlowing()) << i;
        EXPECT_EQ(tabs.tab(i)->labelColor(), mainTabStyle().muted) << i;
    }
}

TEST_F(MainTabBarTest, ClickAndKeyboardReportTheIndexAndLeaveTheSelectionToTheOwner)
{
    CustomTabBar &tabs = makeBar(0);
    QTest::mouseClick(tabs.tab(2), Qt::LeftButton);
    tabs.tab(1)->setFocus();
    QTest::keyClick(tabs.tab(1), Qt::Key_Return);
    // The key event is sent to tab 2 directly, although the focus was given to tab 1. With the
    // mouse click this makes the order 2, 1, 2.
    QTest::keyClick(tabs.tab(2), Qt::Key_Space);
    EXPECT_EQ(tapped, (QList<int>{2, 1, 2}));
    EXPECT_TRUE(tabs.tab(0)->isSelected());
    EXPECT_FALSE(tabs.tab(2)->isSelected());
}

TEST_F(MainTabBarTest, TheOutlineFollowsSelectionAndInteraction)
{
    CustomTabBar &tabs = makeBar(0);
    EXPECT_EQ(tabs.tab(0)->outlineColor(), mainTabStyle().accent);
    EXPECT_EQ(tabs.tab(1)->outlineColor(), mainTabStyle().idleOutline);
    // The state is set directly instead of through pointer events, so the test depends only on how
    // the outline is derived from it.
    tabs.tab(1)->states().setValue(WidgetState::Hovered);
    EXPECT_EQ(tabs.tab(1)->outlineColor(), mainTabStyle().muted);
    tabs.tab(1)->states().setValue(WidgetState::Focused);
    EXPECT_EQ(tabs.tab(1)->outlineColor(), mainTabStyle().muted);
}

TEST_F(MainTabBarTest, TheContainerKeepsTheGutterOfTheLayout)
{
    // The expected geometry is in fixed pixels, so the scale is set before the container is built.
    // Of 1440 px the bar takes 1200, leaving 120 on each side.
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    TabBarContainer container({.tabs = kLabels, .selectedIndex = 1});
    container.resize(1440, container.sizeHint().height());
    container.show();
    EXPECT_EQ(container.bar().geometry(), QRect(120, 0, 1200, 40));
    EXPECT_TRUE(container.bar().tab(1)->isSelected());
}
