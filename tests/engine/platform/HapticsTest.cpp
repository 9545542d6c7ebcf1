/*
 * Checks that the enabled switch decides both whether an impact is recorded as played and whether
 * it is traced. One RecordingHaptics is switched on and off between impacts, then its played list
 * and the trace are compared with what was sent while it was on.
 */
#include "engine/platform/Haptics.h"

#include <gtest/gtest.h>

#include "tests/engine/platform/TestSupport.h"

namespace engine {
namespace {

using test::TraceRecorder;

TEST(HapticsTest, SwitchGatesBothTheDeviceAndTheTrace) {
    TraceRecorder trace;
    RecordingHaptics haptics;
    EXPECT_TRUE(haptics.enabled()) << "on by default";

    struct Step {
        bool enabled;
        HapticImpact impact;
    };
    // Ends switched on again, to show that the two impacts dropped in between are not replayed
    // later.
    const Step steps[] = {{true, HapticImpact::Light},
                          {true, HapticImpact::Medium},
                          {false, HapticImpact::Heavy},
                          {false, HapticImpact::Light},
                          {true, HapticImpact::Heavy}};
    std::vector<HapticImpact> expected;
    std::vector<std::string> expectedTrace;
    for (const auto& s : steps) {
        haptics.SetEnabled(s.enabled);
        EXPECT_EQ(haptics.enabled(), s.enabled);
        haptics.Play(s.impact);
        if (s.enabled) {
            expected.push_back(s.impact);
            expectedTrace.push_back(HapticImpactName(s.impact));
        }
    }
    EXPECT_EQ(haptics.played(), expected);
    std::vector<std::string> traced;
    for (const auto& line : trace.Events("Haptic")) traced.push_back(line["arg"]);
    // Spelled out because expectedTrace is built with HapticImpactName and would follow a wrong
    // name there.
    EXPECT_EQ(traced, (std::vector<std::string>{"light", "medium", "heavy"}));
    EXPECT_EQ(traced, expectedTrace);

    haptics.Clear();
    EXPECT_TRUE(haptics.played().empty());
}

}  // namespace
}  // namespace engine
