#include "presentation/widgets/motion/lifecycle_ticker_mode.h"

#include "motion_test_fixture.h"

#include <QCoreApplication>

using namespace kestrevan;

namespace {

using L = LifecycleState;

// Counts the ticker-mode changes it hears and what the mode was each time.
class ModeListener final : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<bool> heard;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == LifecycleTickerMode::changeEventType())
            heard.push_back(LifecycleTickerMode::tickerModeOf(this));
        return QWidget::event(event);
    }
};

class LifecycleTickerModeTest : public test::MotionTest {};

} // namespace

TEST_F(LifecycleTickerModeTest, MutesEverythingBelowWhileTheApplicationFlagIsOff)
{
    auto *inner = new QWidget;
    auto *leaf = new ModeListener(inner);
    std::unique_ptr<LifecycleTickerMode> mode(LifecycleTickerMode::app(inner));
    auto *outside = new ModeListener(mode.get()); // a sibling of the child, not below it
    mode->show();
    EXPECT_EQ(mode->child(), inner);
    EXPECT_TRUE(LifecycleTickerMode::tickerModeOf(leaf));

    setLifecycle(L::Inactive);
    advance(499);
    EXPECT_TRUE(LifecycleTickerMode::tickerModeOf(leaf)) << "within the grace period";
    advance(1);
    EXPECT_FALSE(LifecycleTickerMode::tickerModeOf(leaf));
    EXPECT_FALSE(LifecycleTickerMode::tickerModeOf(mode.get()));
    setLifecycle(L::Resumed);
    EXPECT_TRUE(LifecycleTickerMode::tickerModeOf(leaf));

    EXPECT_EQ(leaf->heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(outside->heard.empty());
}

TEST_F(LifecycleTickerModeTest, AnInnerWrapperThatIsOffHoldsItsPartOffWhenTheOuterComesBack)
{
    TickersEnabled innerFlag;
    auto *leaf = new ModeListener;
    auto *innerMode = new LifecycleTickerMode(innerFlag, leaf);
    std::unique_ptr<LifecycleTickerMode> outer(LifecycleTickerMode::app(innerMode));

    setLifecycle(L::Hidden); // both flags follow the lifecycle: both off
    EXPECT_FALSE(LifecycleTickerMode::tickerModeOf(leaf));
    innerFlag.dispose();      // the inner one stays off from now on
    setLifecycle(L::Resumed);
    EXPECT_TRUE(outer->tickersEnabled());
    EXPECT_FALSE(innerMode->tickersEnabled());
    EXPECT_FALSE(LifecycleTickerMode::tickerModeOf(leaf));
    // Told of the outer change, it reads the mode again and finds it still off.
    ASSERT_FALSE(leaf->heard.empty());
    EXPECT_FALSE(leaf->heard.back());
}
