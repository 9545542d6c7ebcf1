// A big crowd in flight on the real level content keeps up with its root: every unit is sent to the root's
// point ten times a second, and none may stop on the way because a neighbour reached that point a moment
// before (a crowd of a few hundred used to freeze behind its front for the rest of the flight).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "crowd/Stickman.h"
#include "engine/core/Log.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/nav/NavAgent.h"
#include "engine/scene/GameObject.h"
#include "game/GameC.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUnits = 400;

// Level 1 with room for the crowd, and without its gates and enemy groups (a fight or a gate row changes
// where units go; here only following the root is looked at).
fs::path PatchedContent(const fs::path& dir) {
    fs::copy(SKYCROWD_CONTENT, dir, fs::copy_options::recursive);
    const fs::path level = dir / "scenes" / "level1.json";
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(level));
    nlohmann::json kept = nlohmann::json::array();
    for (auto& o : doc["objects"]) {
        bool drop = false;
        if (o.contains("components"))
            for (auto& c : o["components"]) {
                const std::string type = c.value("type", "");
                drop = drop || type == "EnemyGroup" || type == "MultiplierGate";
                if (type == "CrowdHart") c["maxStickmansCount"] = kUnits;
                if (type == "NavSurface" && o.value("id", "") == "flight") c["maxAgents"] = kUnits + 16;
            }
        if (!drop) kept.push_back(o);
    }
    doc["objects"] = kept;
    std::ofstream(level) << doc.dump(1);
    return dir;
}

class CrowdFlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        root_ = fs::temp_directory_path() / ("skycrowd-flight-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        options_.headless = true;
        options_.contentDir = PatchedContent(root_ / "content").string();
        options_.saveDir = (root_ / "save").string();
    }
    void TearDown() override {
        bot_.reset();
        game_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    template <class F>
    bool StepUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            bot_->BeforeStep();
            game_->Step(1.0f / 60.0f);
        }
        return done();
    }

    fs::path root_;
    skycrowd::app::Options options_;
    std::unique_ptr<skycrowd::app::Game> game_;
    std::unique_ptr<skycrowd::app::Bot> bot_;
};

TEST_F(CrowdFlightTest, AFlyingCrowdOfFourHundredKeepsUpWithItsRoot) {
    game_ = std::make_unique<skycrowd::app::Game>();
    std::string error;
    ASSERT_TRUE(game_->Start(options_, error)) << error;
    bot_ = std::make_unique<skycrowd::app::Bot>(game_->world(), 1);
    ASSERT_TRUE(
        StepUntil([] { return skycrowd::GameC::isGameActive && skycrowd::CrowdHart::Instance(); }, 600));
    skycrowd::CrowdHart* crowd = skycrowd::CrowdHart::Instance();
    auto rootZ = [&] { return crowd->transform().position().z; };
    auto* mover = crowd->gameObject().GetComponent<skycrowd::Mover>();
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(StepUntil([&] { return mover->IsMoving; }, 600));
    ASSERT_TRUE(StepUntil([&] { return rootZ() >= 32.0f; }, 1200)) << "no take-off";

    // Copies of the crowd until it is full (each round copies every unit once).
    while (crowd->Count() < kUnits) {
        const int before = crowd->Count();
        crowd->CloneAll(std::min(20, (kUnits + before - 1) / before));
        ASSERT_TRUE(StepUntil([&] { return crowd->Count() > before; }, 200)) << "cloning stalled";
        ASSERT_TRUE(StepUntil([&] { return crowd->Count() >= std::min(kUnits, before * 20); }, 200));
    }
    const float from = rootZ();
    ASSERT_TRUE(StepUntil([&] { return rootZ() >= from + 60.0f; }, 1200)) << "the root stopped";

    std::vector<float> behind;
    int arrivedShort = 0;
    for (const auto& s : crowd->Stickmen())
        if (const skycrowd::Stickman* u = s.get()) {
            behind.push_back(rootZ() - u->transform().position().z);
            const engine::NavAgent* a = u->Agent();
            if (a && a->arrived() && glm::distance(a->destination(), u->transform().position()) > 2.0f)
                ++arrivedShort;
        }
    ASSERT_GE(behind.size(), std::size_t(kUnits * 9 / 10));
    std::sort(behind.begin(), behind.end());
    // The root flew 60 units; a frozen crowd is left most of that behind.
    EXPECT_LT(behind[behind.size() / 2], 30.0f) << "the middle of the crowd";
    EXPECT_LT(arrivedShort, kUnits / 10) << "units stopped short of their destination";
}

// A quick flick over the whole screen takes the crowd from one end of its band to the other: the root
// goes the full way at once, and the units climb (or drop) after it instead of pulling it back.
TEST_F(CrowdFlightTest, AQuickFullScreenFlickTakesTheCrowdTheFullWay) {
    game_ = std::make_unique<skycrowd::app::Game>();
    std::string error;
    ASSERT_TRUE(game_->Start(options_, error)) << error;
    bot_ = std::make_unique<skycrowd::app::Bot>(game_->world(), 1);
    ASSERT_TRUE(
        StepUntil([] { return skycrowd::GameC::isGameActive && skycrowd::CrowdHart::Instance(); }, 600));
    skycrowd::CrowdHart* crowd = skycrowd::CrowdHart::Instance();
    auto* mover = crowd->gameObject().GetComponent<skycrowd::Mover>();
    ASSERT_NE(mover, nullptr);
    ASSERT_TRUE(StepUntil([&] { return mover->IsMovingFast; }, 1200)) << "no take-off";
    crowd->CloneAll(10);
    ASSERT_TRUE(StepUntil([&] { return crowd->Count() >= 10; }, 200));
    // From here on the test's finger alone: the bot's goes up where it is.
    engine::PointerSystem& pointer = engine::PointerSystem::Of(game_->world());
    pointer.QueueUp({0, 0});
    const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    const auto flick = [&](float from, float to) {
        pointer.QueueDown({w * 0.5f, from * h});
        game_->Step(1.0f / 60.0f);
        for (int k = 1; k <= 6; ++k) {  // a tenth of a second
            pointer.QueueMove({w * 0.5f, (from + (to - from) * float(k) / 6.0f) * h});
            game_->Step(1.0f / 60.0f);
        }
        pointer.QueueUp({w * 0.5f, to * h});
        for (int k = 0; k < 120; ++k) game_->Step(1.0f / 60.0f);
    };
    struct Case {
        const char* what;
        float from, to;  // of the screen's height, from the bottom
        float band;      // the end of the band the crowd must reach
    };
    for (const Case& c : {Case{"down", 0.95f, 0.05f, mover->MinY}, Case{"up", 0.05f, 0.95f, mover->MaxY},
                          Case{"down again", 0.95f, 0.05f, mover->MinY}}) {
        SCOPED_TRACE(c.what);
        flick(c.from, c.to);
        EXPECT_NEAR(crowd->transform().position().y, c.band, 0.01f) << "the root";
        const skycrowd::Stickman* front = crowd->FirstZStickman();
        ASSERT_NE(front, nullptr);
        EXPECT_NEAR(front->transform().position().y, c.band, 1.0f) << "the front unit";
    }
}

}  // namespace
