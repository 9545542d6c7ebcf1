// Worker pools size themselves by the CPUs the process may use: pinned to fewer CPUs than the machine has
// (taskset, a container's limit), the count must follow the pin, or a two-CPU run starts a worker a core.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include "engine/core/Cpus.h"

namespace {

TEST(UsableCpus, FollowsTheAffinityMaskNotTheMachine) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(engine::UsableCpus(), CPU_COUNT(&before));

    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = engine::UsableCpus();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1);
}

}  // namespace
