// Starting, waiting and ending routines calls no global allocator once their sizes have been seen: a
// frame loop that starts a routine on every gate and hit allocates nothing. This binary counts calls to
// operator new (CountingNew.cpp).
#include <gtest/gtest.h>

#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"

// Calls to the global operator new so far (CountingNew.cpp).
long NewCalls();

namespace {

using engine::NextFrame;
using engine::Routine;
using engine::RoutineScheduler;
using engine::WaitSeconds;

Routine Passes(int* steps, int passes) {
    for (int i = 0; i < passes; ++i) {
        co_await NextFrame();
        ++*steps;
    }
}
Routine Timed(int* steps, double seconds) {
    co_await WaitSeconds(seconds);
    ++*steps;
    co_await Passes(steps, 2);  // a child routine too
}

TEST(RoutineAllocationTest, RoutinesStartedAgainAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks are not recycled under the address sanitizer";
#endif
    RoutineScheduler scheduler;
    int steps = 0;
    double now = 0;
    std::uint64_t frame = 0;
    const int owners[3] = {};
    const auto round = [&] {
        for (const int& owner : owners) {
            scheduler.Start(&owner, Passes(&steps, 3));
            scheduler.Start(&owner, Timed(&steps, 0.05));
        }
        for (int f = 0; f < 12; ++f) {
            now += 1.0 / 60.0;
            scheduler.SetTime(now, ++frame);
            scheduler.Step();
        }
        scheduler.StopAll(&owners[0]);  // ended already: nothing to stop
    };
    round();  // sizes, nodes and working lists are made here
    const int stepsFirst = steps;
    const long before = NewCalls();
    for (int i = 0; i < 5; ++i) round();
    EXPECT_EQ(NewCalls() - before, 0) << "operator new called while routines came and went";
    EXPECT_EQ(steps, stepsFirst * 6) << "every round ran every step";
    EXPECT_EQ(scheduler.Count(), 0u);
}

}  // namespace
