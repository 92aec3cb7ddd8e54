/*
 * Checks how the main window and Qt's application state combine into one lifecycle state. The
 * table test calls the static merge function; the fixture test runs a hub that watches a real
 * widget and writes the result to the shared AppLifecycle. The application state is overridden
 * there, so the outcome does not hang on what the platform reports.
 */
#include "presentation/widgets/motion/lifecycle_hub.h"

#include "motion_test_fixture.h"

#include <QWidget>

using namespace kestrevan;

namespace {

class LifecycleHubTest : public test::MotionTest {
protected:
    // Runs after the base fixture has set Resumed, so each hub test starts from an unknown state.
    LifecycleHubTest() { AppLifecycle::instance().resetForTesting(); }
    static std::optional<LifecycleState> state() { return AppLifecycle::instance().state(); }

    LifecycleHub hub{AppLifecycle::instance()};
};

} // namespace

TEST(LifecycleHubMerge, TheWindowHidesWhateverQtSaysAndElseQtDecides)
{
    using L = LifecycleState;
    struct Case {
        Qt::ApplicationState app;
        bool everShown, visible, minimized;
        std::optional<L> expected;
    };
    // Never shown gives unknown, then a hidden or minimised window gives Hidden, and only then
    // does Qt's state count. So Suspended gives Paused for a visible window but Hidden for an
    // invisible one.
    const Case cases[] = {
        {Qt::ApplicationActive, false, false, false, std::nullopt}, // not shown yet: unknown
        {Qt::ApplicationActive, true, true, false, L::Resumed},
        {Qt::ApplicationInactive, true, true, false, L::Inactive},
        {Qt::ApplicationHidden, true, true, false, L::Hidden},
        {Qt::ApplicationSuspended, true, true, false, L::Paused},
        {Qt::ApplicationActive, true, true, true, L::Hidden}, // minimised but "active"
        {Qt::ApplicationActive, true, false, false, L::Hidden},
        {Qt::ApplicationSuspended, true, false, false, L::Hidden},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LifecycleHub::merge(c.app, c.everShown, c.visible, c.minimized), c.expected)
            << c.app << c.everShown << c.visible << c.minimized;
}

TEST_F(LifecycleHubTest, FeedsTheAppLifecycleFromTheMainWindow)
{
    hub.overrideApplicationStateForTesting(Qt::ApplicationActive);
    auto window = std::make_unique<QWidget>();
    hub.start(window.get());
    EXPECT_EQ(state(), std::nullopt); // not shown yet: nothing is known

    window->show();
    EXPECT_EQ(state(), LifecycleState::Resumed);

    window->showMinimized();
    EXPECT_EQ(state(), LifecycleState::Hidden);
    EXPECT_FALSE(AppLifecycle::instance().isForeground());

    window->showNormal();
    EXPECT_EQ(state(), LifecycleState::Resumed);

    hub.overrideApplicationStateForTesting(Qt::ApplicationInactive); // another application in front
    EXPECT_EQ(state(), LifecycleState::Inactive);
    // Back to Active first, so the Hidden and Resumed below come from the window alone.
    hub.overrideApplicationStateForTesting(Qt::ApplicationActive);

    window->hide();
    EXPECT_EQ(state(), LifecycleState::Hidden);
    window->show();
    EXPECT_EQ(state(), LifecycleState::Resumed);

    // Destroying the window ends the watch: the hub reports Detached and stops by itself.
    window.reset();
    EXPECT_EQ(state(), LifecycleState::Detached);
    EXPECT_FALSE(hub.isStarted());
}
