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
    AppLifecycle &lifecycle = AppLifecycle::instance();
    lifecycle.resetForTesting();
    QSignalSpy changes(&lifecycle, &AppLifecycle::stateChanged);
    lifecycle.setState(LifecycleState::Resumed);
    lifecycle.setState(LifecycleState::Resumed);
    lifecycle.setState(LifecycleState::Hidden);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(lifecycle.isForeground());
    lifecycle.resetForTesting();
}
