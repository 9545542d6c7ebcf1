// The level log in-process: what it records of a level, and how the report tells it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LevelLog.h"
#include "crowd/CrowdHart.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/EnemyGroup.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

class LevelLogTest : public test::GameFixture {
  protected:
    engine::Scene& Level() const { return *world->scenes().GetSceneAt(1); }
    engine::GameObject* Make(const std::string& name) { return world->CreateObject(name, &Level()); }
};

// A level ends in one of three ways; the crowd's sizes are told in the order the gates and fights made them.
TEST_F(LevelLogTest, TellsHowEachLevelEndedAndTheSizesInOrder) {
    struct Case {
        const char* what;
        bool win;
        bool bossFought;
        const char* result;
        const char* lostTo;
        const char* line;
    };
    const Case cases[] = {
        {"a win", true, true, "won", "", "level 1: won\n"},
        {"the last unit kicked by the boss", false, true, "lost", "boss", "level 1: lost to the boss\n"},
        {"the last unit taken by an enemy group", false, false, "lost", "flight",
         "level 1: lost in flight\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        app::LevelLog log(*world);
        log.Hook();
        ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
        auto* crowd = Make("Crowd")->AddComponent<CrowdHart>();
        Boss* boss = Make("Boss")->AddComponent<Boss>();
        auto* group = Make("Group")->AddComponent<EnemyGroup>();
        Step();
        EventManager::GameStarted();
        // Counts as the crowd reports them: a gate, a fight, then two gates.
        const std::vector<std::pair<bool, int>> changes = {{true, 3}, {false, 2}, {true, 6}, {true, 24}};
        for (const auto& [gate, count] : changes) {
            if (gate) EventManager::Multiplie();
            crowd->OnStickmanCountChanged.Raise(count);
            if (!gate) group->OnFightEnded.Raise();
        }
        if (c.bossFought) boss->StartFight();
        GameC::Instance()->LevelEnd(c.win);
        ASSERT_EQ(log.records().size(), 1u);
        const app::LevelRecord& r = log.records().front();
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.lostTo, c.lostTo);
        const std::string text = log.ReportText();
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.line);
        const std::string sizes = std::string("gate -> 3, fight -> 2, gate -> 6, gate -> 24") +
                                  (std::string(c.lostTo) == "flight" ? ", fight -> 0" : "");
        EXPECT_NE(text.find("units: start 0; " + sizes + ";"), std::string::npos) << text;
        EXPECT_EQ(log.ReportJson()["levels"][0]["unitsAfterGates"], (std::vector<int>{3, 6, 24}));
        Shutdown();
    }
}

}  // namespace
}  // namespace skycrowd
