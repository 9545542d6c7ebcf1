// The boss fight's length as the validator computes it, in the boss's own float steps.
#include <gtest/gtest.h>

#include "app/LevelRules.h"

namespace {

TEST(LevelRules, BossFightLastsUntilTheStepThatEmptiesTheHealth) {
    struct Case {
        float hp, loss, steps;
        double seconds;  // -1: never ends
    } cases[] = {
        {10, 3, 2, 3.5},                       // 8.5, 7, ..., 1, -0.5: the seventh step
        {36, 3, 2, 12.0},                      // exactly 0 at the 24th step ends it
        {39, 3, 2, 13.0},  {0.5f, 3, 2, 0.5},  // one step
        {1.4f, 3, 2, 0.5}, {12, 3, 1, 4.0},    // one step a second of 3
        {10, 0, 2, -1.0},                      // no loss: the boss never dies
        {10, 3, 0, -1.0},                      // no steps
        {0, 3, 0, 0.0},                        // nothing to lose
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(skycrowd::app::BossFightSeconds(c.hp, c.loss, c.steps), c.seconds)
            << c.hp << " health, " << c.loss << " a second in " << c.steps << " steps";
}

}  // namespace
