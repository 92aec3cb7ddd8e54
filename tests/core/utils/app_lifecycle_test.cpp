/*
 * Checks which lifecycle states count as foreground, when a state change is signalled, and what
 * posting a state returns. A post yields true only if the state changed, was still in place after
 * the observers ran, and none of them threw. Every observer here is connected directly, so it has
 * run by the time the call returns and no event loop is needed.
 */
#include "core/utils/app_lifecycle.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(AppLifecycle, OnlyResumedOrUnknownCountsAsForeground)
{
    EXPECT_TRUE(lifecycleIsForeground(std::nullopt));
    EXPECT_TRUE(lifecycleIsForeground(LifecycleState::Resumed));
    for (auto state : {LifecycleState::Inactive, LifecycleState::Hidden, LifecycleState::Paused,
                       LifecycleState::Detached})
        EXPECT_FALSE(lifecycleIsForeground(state)) << qPrintable(lifecycleStateName(state));
}

TEST(AppLifecycle, NotifiesOnlyOnChange)
{
    AppLifecycle lifecycle;
    QSignalSpy changes(&lifecycle, &AppLifecycle::stateChanged);
    lifecycle.setState(LifecycleState::Resumed);
    lifecycle.setState(LifecycleState::Resumed);
    lifecycle.setState(LifecycleState::Hidden);
    // The first Resumed is a change from the unknown state, the second is not, and Hidden is the
    // second change.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(lifecycle.isForeground());
}

TEST(AppLifecycle, APostedStateReachesEveryObserverOnlyWhenItChangesSomething)
{
    AppLifecycle lifecycle;
    lifecycle.setState(LifecycleState::Resumed);
    // Attached after the first setState, so the count starts at zero for the posts below.
    QSignalSpy changes(&lifecycle, &AppLifecycle::stateChanged);

    EXPECT_FALSE(postLifecycleIfChanged(lifecycle, LifecycleState::Resumed));
    EXPECT_EQ(changes.count(), 0);

    EXPECT_TRUE(postLifecycleIfChanged(lifecycle, LifecycleState::Hidden));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<LifecycleState>(), LifecycleState::Hidden);

    // An observer that moves the state elsewhere at once: the posted state did not hold.
    QObject context;
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, &context, [&](LifecycleState state) {
        if (state == LifecycleState::Inactive)
            lifecycle.setState(LifecycleState::Resumed);
    });
    EXPECT_FALSE(postLifecycleIfChanged(lifecycle, LifecycleState::Inactive));
    EXPECT_EQ(lifecycle.state(), LifecycleState::Resumed);

    // One that throws: reported as false, never thrown on.
    QObject thrower;
    // The observer above is still connected but ignores Paused, so only this one can make the post
    // fail.
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, &thrower,
                     [](LifecycleState) { throw std::runtime_error("observer failed"); });
    EXPECT_FALSE(postLifecycleIfChanged(lifecycle, LifecycleState::Paused));

    // Without a lifecycle given, the post goes to the process's.
    AppLifecycle &process = AppLifecycle::instance();
    // The instance is shared by the whole process, so it is reset before use and again afterwards
    // to keep Hidden out of other tests.
    process.resetForTesting();
    EXPECT_TRUE(postLifecycleIfChanged(LifecycleState::Hidden));
    EXPECT_EQ(process.state(), LifecycleState::Hidden);
    process.resetForTesting();
}
