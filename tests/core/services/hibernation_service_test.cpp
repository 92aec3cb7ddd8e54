#include "core/services/hibernation_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

TEST(HibernationService, StartsAwakeAndSignalsEachChangeOnce)
{
    HibernationService service;
    EXPECT_EQ(service.state(), HibernationState::Awake);
    EXPECT_FALSE(service.isHibernating());

    QSignalSpy changes(&service, &HibernationService::stateChanged);
    service.setStateForTesting(HibernationState::Hibernating);
    service.setStateForTesting(HibernationState::Hibernating);
    EXPECT_TRUE(service.isHibernating());
    service.setStateForTesting(HibernationState::Awake);

    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].value<HibernationState>(), HibernationState::Hibernating);
    EXPECT_EQ(changes[1][0].value<HibernationState>(), HibernationState::Awake);
    EXPECT_EQ(hibernationStateName(HibernationState::Awake), "awake");
    EXPECT_EQ(hibernationStateName(HibernationState::Hibernating), "hibernating");
}

} // namespace
