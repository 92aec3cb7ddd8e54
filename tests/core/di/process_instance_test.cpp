#include "core/di/process_instance.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

struct Thing {
    int id = 0;
};

} // namespace

TEST(ProcessInstance, ScopesInstallAndPutBackWhatWasBefore)
{
    EXPECT_EQ(ProcessInstance<Thing>::find(), nullptr);
    Thing outer{1};
    {
        ProcessInstance<Thing>::Scope useOuter(outer);
        EXPECT_EQ(ProcessInstance<Thing>::get().id, 1);
        Thing inner{2};
        {
            ProcessInstance<Thing>::Scope useInner(inner);
            EXPECT_EQ(ProcessInstance<Thing>::get().id, 2);
        }
        EXPECT_EQ(ProcessInstance<Thing>::find(), &outer);
    }
    EXPECT_EQ(ProcessInstance<Thing>::find(), nullptr);
}

TEST(ProcessInstanceDeathTest, ReachingOneNeverInstalledStopsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ProcessInstance<Thing>::get(), "used before start-up installed it");
}
