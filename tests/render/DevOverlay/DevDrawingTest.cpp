// The overlay's debug drawing: its switches, --dev-draw's list, the gaps of a row's reach bands, and the
// pictures of a shipped level collected headless (no window, no GL).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/DevDrawing.h"
#include "app/DevOverlay.h"
#include "app/Game.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "level/MultiplierGate.h"

namespace skycrowd::app {
namespace {

// Each switch is a pointer to a DevDrawing member, set on a fresh object and recorded as a triple
// of flags. The set drops duplicates, so two switches bound to the same flag would leave fewer
// than three triples and fail the comparison. The set ignores order; the names vector is what pins
// the order of the switches.
TEST(DevDrawingToggles, OneSwitchPerPictureAllOffUntilAsked) {
    std::vector<std::string> names;
    std::set<std::vector<bool>> switched;
    for (const DevDrawingToggle& t : DevDrawingToggles()) {
        names.push_back(t.name);
        EXPECT_FALSE(std::string(t.label).empty()) << t.name;
        DevDrawing d;
        d.*(t.on) = true;
        switched.insert({d.navigation, d.physics, d.reach});
    }
    EXPECT_EQ(names, (std::vector<std::string>{"navigation", "physics", "reach"}));
    EXPECT_EQ(switched,
              (std::set<std::vector<bool>>{{true, false, false}, {false, true, false}, {false, false, true}}))
        << "each switch has a picture of its own";

    DevOverlay overlay;  // never Init: no window
    EXPECT_FALSE(overlay.drawing().any());
    // any() has to notice each flag by itself, so every switch is tried alone on a fresh object.
    for (const DevDrawingToggle& t : DevDrawingToggles()) {
        DevDrawing d;
        d.*(t.on) = true;
        EXPECT_TRUE(d.any()) << t.name;
    }
}

// The three flags are compared only when ok is true, and named is looked up only when it is false,
// so the unused half of a row is just filler.
struct ParseCase {
    const char* list;
    bool ok;
    bool navigation, physics, reach;
    const char* named;  // in the message when refused
};

// A repeated name is accepted and changes nothing, while case and whole names matter. "physics,"
// ends in an empty name, which is refused as '' just like an empty list, even though the name
// before the comma is valid.
const ParseCase kParses[] = {
    {"navigation", true, true, false, false, ""},
    {"physics,reach", true, false, true, true, ""},
    {"reach,navigation,physics", true, true, true, true, ""},
    {"reach,reach", true, false, false, true, ""},
    {"nav", false, false, false, false, "'nav'"},
    {"physics,", false, false, false, false, "''"},
    {"", false, false, false, false, "''"},
    {"Physics", false, false, false, false, "'Physics'"},
};

TEST(ParseDevDrawing, TakesTheNamedPicturesAndNamesAnUnknownOne) {
    for (const ParseCase& c : kParses) {
        DevDrawing d;
        std::string error;
        EXPECT_EQ(ParseDevDrawing(c.list, d, error), c.ok) << c.list;
        if (c.ok) {
            EXPECT_TRUE(error.empty()) << c.list << ": " << error;
            EXPECT_EQ(d.navigation, c.navigation) << c.list;
            EXPECT_EQ(d.physics, c.physics) << c.list;
            EXPECT_EQ(d.reach, c.reach) << c.list;
        } else {
            // A refusal must quote the offending name and also list the accepted ones, in the same
            // order as the switches.
            EXPECT_NE(error.find(c.named), std::string::npos) << c.list << ": " << error;
            EXPECT_NE(error.find("navigation, physics, reach"), std::string::npos) << error;
        }
    }
}

// Each pair is a low and a high height. The bands may come in any order; the expected gaps are
// listed from the bottom up and stay within from and to.
struct GapCase {
    const char* name;
    std::vector<std::pair<float, float>> bands;
    float from, to;
    std::vector<std::pair<float, float>> gaps;
};

// Gaps are clipped to the asked range: with bands 0-1, 2-3 and 4-5 against 0.5 to 5.5, the gaps
// are 1-2, 3-4 and 5-5.5. The seam row leaves 0.005 between its bands and must still count as
// covered, and a band of no height such as 3-3 covers nothing but must not disturb its neighbour.
const GapCase kGaps[] = {
    {"covered by two", {{0, 3}, {3, 6}}, 0.5f, 5.5f, {}},
    {"a seam of rounding", {{0, 3}, {3.005f, 6}}, 0.5f, 5.5f, {}},
    {"overlapping, out of order", {{2.5f, 6}, {0, 3}}, 0.5f, 5.5f, {}},
    {"a gap between", {{0, 2}, {3, 6}}, 0.5f, 5.5f, {{2, 3}}},
    {"short below", {{1, 6}}, 0.5f, 5.5f, {{0.5f, 1}}},
    {"short above", {{0, 4}}, 0.5f, 5.5f, {{4, 5.5f}}},
    {"two gaps", {{0, 1}, {2, 3}, {4, 5}}, 0.5f, 5.5f, {{1, 2}, {3, 4}, {5, 5.5f}}},
    {"a swing that leaves no band", {{3, 3}, {0, 6}}, 0.5f, 5.5f, {}},
    {"no gate", {}, 0.5f, 5.5f, {{0.5f, 5.5f}}},
    {"a gate above the band", {{7, 9}}, 0.5f, 5.5f, {{0.5f, 5.5f}}},
};

TEST(UncoveredHeights, ListsEveryHeightNoGateOfTheRowSpans) {
    for (const GapCase& c : kGaps) {
        GateRowReach reach;
        // The gate pointer is null, so the gaps have to come from the heights alone. The last
        // three values are the same for every band.
        for (const auto& [lo, hi] : c.bands) reach.gates.push_back({nullptr, lo, hi, -1.0f, 1.0f, 0.0f});
        const auto gaps = UncoveredHeights(reach, c.from, c.to);
        // Fatal on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(gaps.size(), c.gaps.size()) << c.name;
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            EXPECT_FLOAT_EQ(gaps[i].first, c.gaps[i].first) << c.name << " gap " << i;
            EXPECT_FLOAT_EQ(gaps[i].second, c.gaps[i].second) << c.name << " gap " << i;
        }
    }
}

// Level 1 as a new player starts it, collected picture by picture.
class ShippedLevelPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        Options o;
        o.headless = true;
        o.contentDir = SKYCROWD_CONTENT;
        o.saveDir = saveDir_;
        std::string error;
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(game_.Start(o, error)) << error;
        // Thirty steps of 1/60 s give the game half a second to run before its scenes are counted.
        for (int i = 0; i < 30; ++i) game_.Step(1.0f / 60.0f);
        ASSERT_GE(game_.world().scenes().sceneCount(), 2) << "a level is loaded beside the persistent scene";
    }
    void TearDown() override {
        std::filesystem::remove_all(saveDir_);
        engine::Log::SetStderr(true);
    }
    // A null pointer leaves every switch off. The geometry starts empty on each call and the game
    // isn't stepped here, so sizes from separate calls can be compared.
    engine::DebugGeometry Collect(bool DevDrawing::*on) {
        DevDrawing d;
        if (on) d.*on = true;
        engine::DebugGeometry g;
        CollectDevDrawing(game_.world(), d, g);
        return g;
    }
    static int Count(const std::vector<engine::DebugTriangle>& ts, engine::Color c) {
        return int(std::count_if(ts.begin(), ts.end(), [&](const auto& t) { return t.color == c; }));
    }

    // The process id keeps test processes running side by side out of each other's saves. Tests
    // within one process share the path, so TearDown must delete it for the next one to begin as a
    // new player.
    std::string saveDir_ =
        (std::filesystem::temp_directory_path() / ("devdrawing-test-" + std::to_string(::getpid()))).string();
    Game game_;
};

TEST_F(ShippedLevelPictures, EachSwitchDrawsItsOwnPicture) {
    EXPECT_TRUE(Collect(nullptr).empty()) << "nothing switched on, nothing drawn";

    const engine::DebugGeometry nav = Collect(&DevDrawing::navigation);
    EXPECT_GT(nav.triangles.size(), 10u) << "the track's walkable mesh";
    EXPECT_FALSE(nav.lines.empty());

    const engine::DebugGeometry physics = Collect(&DevDrawing::physics);
    EXPECT_TRUE(physics.triangles.empty());
    const auto coloured = [&](engine::Color c) {
        return std::count_if(physics.lines.begin(), physics.lines.end(),
                             [&](const auto& l) { return l.color == c; });
    };
    EXPECT_GT(coloured(engine::PhysicsSystem::kTriggerColor), 0)
        << "the gates' and take-off's trigger volumes";
    EXPECT_LT(coloured(engine::PhysicsSystem::kTriggerColor), std::ptrdiff_t(physics.lines.size()))
        << "solids in a colour of their own";

    // Drawing everything at once must add up to the separate pictures, with nothing lost or drawn
    // twice. Physics is missing from the triangle sum because it was shown above to draw only
    // lines.
    DevDrawing every{true, true, true};
    engine::DebugGeometry together;
    CollectDevDrawing(game_.world(), every, together);
    const engine::DebugGeometry reach = Collect(&DevDrawing::reach);
    EXPECT_EQ(together.lines.size(), nav.lines.size() + physics.lines.size() + reach.lines.size());
    EXPECT_EQ(together.triangles.size(), nav.triangles.size() + reach.triangles.size());
}

TEST_F(ShippedLevelPictures, ReachBandsStandAtTheGatesAndLeaveNoGapInTheCrowdsBand) {
    std::vector<const MultiplierGate*> gates;
    game_.world().ForEachObject([&](engine::GameObject& go) {
        // Gates that are inactive, themselves or through a parent, are left out, since the band
        // count below expects quads for active gates only.
        if (go.activeInHierarchy())
            if (const auto* g = go.GetComponent<MultiplierGate>()) gates.push_back(g);
    });
    // Without this, a level with no gates would pass the count below as 0 equal to 0.
    ASSERT_GE(gates.size(), 2u);

    const engine::DebugGeometry reach = Collect(&DevDrawing::reach);
    // A band may have either of the two reach colours, so both are summed. A quad is two
    // triangles: 6 gates give 12.
    const int bands = Count(reach.triangles, kReachColors[0]) + Count(reach.triangles, kReachColors[1]);
    EXPECT_EQ(bands, int(2 * gates.size())) << "one quad per gate";
    EXPECT_EQ(Count(reach.triangles, kReachGapColor), 0)
        << "the shipped level passes the validator's row rule";
    for (const engine::DebugTriangle& t : reach.triangles) {
        const bool atAGate = std::any_of(gates.begin(), gates.end(), [&](const MultiplierGate* g) {
            return std::abs(g->transform().position().z - t.a.z) < 1.0f;
        });
        EXPECT_TRUE(atAGate) << "a band at z " << t.a.z;
        EXPECT_FLOAT_EQ(t.a.z, t.c.z) << "a band stands upright across the track";
    }
    EXPECT_TRUE(std::any_of(reach.lines.begin(), reach.lines.end(), [](const auto& l) {
        return l.color == kCrowdBandColor;
    })) << "the crowd's band";
}

}  // namespace
}  // namespace skycrowd::app
