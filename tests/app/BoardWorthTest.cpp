// The merge board of the shipped levels as a player uses it: a merged unit joins the run as the units it
// was made from (2^merge level, up to the crowd's maximum) and shows that worth on the board; a unit is
// taken up, and dropped on, by its body as well as by its plate.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Options.h"
#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/input/PointerSystem.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/GameC.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadSystem.h"

namespace {

namespace fs = std::filesystem;
using skycrowd::CrowdHart;
using skycrowd::MergeManager;
using skycrowd::StickmanMergeController;

constexpr float kDt = 1.0f / 60.0f;

// A save in which the third level is next, with the tutorials behind and these merge levels on the
// plates (-1 empty).
std::string Document(const std::vector<int>& cells) {
    nlohmann::json stored = nlohmann::json::array();
    for (int i = 0; i < 9; ++i)
        stored.push_back({{"Value", i < int(cells.size()) ? cells[std::size_t(i)] : -1}});
    return nlohmann::json{{"Game",
                           {{"Level", {{"Value", 2}}},
                            {"Coins", {{"Value", 0}}},
                            {"StickmansBought", {{"Value", 9}}},
                            {"TutorialShown", {{"Value", true}}},
                            {"SecondStickmanBought", {{"Value", true}}}}},
                          {"MergeData", {{"SkinsIndexes", stored}}}}
        .dump();
}

class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        dir_ = fs::temp_directory_path() / ("skycrowd-board-" + std::to_string(::getpid()));
    }
    void TearDown() override {
        game_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::Log::SetStderr(true);
    }

    /// A fresh game on a save with `cells`, stepped until the board of the level is shown.
    MergeManager* Open(const std::vector<int>& cells, bool pickByBody = true) {
        game_.reset();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            std::string error;
            auto store = engine::KeyValueStore::Open((dir_ / "skycrowd.db").string(), error);
            if (!store || !store->SetString("Data", Document(cells))) {
                ADD_FAILURE() << "no start save: " << error;
                return nullptr;
            }
        }
        skycrowd::app::Options o;
        o.headless = true;
        o.contentDir = SKYCROWD_CONTENT;
        o.saveDir = dir_.string();
        o.seed = 1;
        game_ = std::make_unique<skycrowd::app::Game>();
        std::string error;
        if (!game_->Start(o, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        for (int i = 0; i < 600 && !(skycrowd::GameC::isGameActive && CrowdHart::Instance()); ++i) Step(1);
        Step(60);  // the loading screen fades and the start camera settles
        CrowdHart* crowd = CrowdHart::Instance();
        MergeManager* board = crowd ? crowd->mergeManager.get() : nullptr;
        if (board && !pickByBody) board->unitLayerMask = {};
        return board;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) game_->Step(kDt);
    }
    engine::Vec2 ScreenOf(engine::Vec3 world) const {
        const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    /// Press at `from`, slide to `to` over a few frames, hold, release there, and let the glide end.
    void DragOnScreen(engine::Vec2 from, engine::Vec2 to) {
        engine::PointerSystem& p = engine::PointerSystem::Of(game_->world());
        p.QueueDown(from);
        Step(1);
        for (int k = 1; k <= 10; ++k) {
            p.QueueMove(from + (to - from) * (float(k) / 10.0f));
            Step(1);
        }
        Step(20);
        p.QueueUp(to);
        Step(20);
    }
    std::vector<int> Cells() const {
        std::vector<int> out;
        for (const auto& c : skycrowd::SLS::Data()->MergeData.SkinsIndexes) out.push_back(c->Value());
        return out;
    }

    fs::path dir_;
    std::unique_ptr<skycrowd::app::Game> game_;
};

TEST_F(BoardTest, AMergedUnitJoinsTheRunAsTheUnitsItWasMadeFromAndShowsItsWorth) {
    struct Case {
        std::vector<int> cells;
        int crowd;  // units when the run starts
    };
    const Case cases[] = {
        {{0}, 1},
        {{1}, 2},
        {{0, 0, 1}, 4},  // two plain units and their merge are worth the same
        {{0, 1, 2, 3}, 1 + 2 + 4 + 8},
        {{4, 4, 4}, 40},  // the crowd's maximum caps it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.cells));
        MergeManager* board = Open(c.cells);
        ASSERT_NE(board, nullptr);
        // On the board: every unit worth more than one shows "×worth" over it.
        for (const auto& p : board->plates) {
            StickmanMergeController* unit = p->CurrentStickman();
            if (!unit) continue;
            const engine::Text* label = unit->worthText.get();
            if (unit->Index == 0) {
                EXPECT_TRUE(!label || !label->gameObject().activeInHierarchy())
                    << "a plain unit has no badge";
                continue;
            }
            ASSERT_NE(label, nullptr) << "merge level " << unit->Index;
            EXPECT_TRUE(label->gameObject().activeInHierarchy());
            EXPECT_EQ(label->text(), "\u00d7" + std::to_string(1 << unit->Index));
        }
        ASSERT_TRUE(engine::UiSystem::Of(game_->world()).Tap("ButtonStartGame"));
        Step(2);
        CrowdHart* crowd = CrowdHart::Instance();
        EXPECT_EQ(crowd->Count(), c.crowd);
        Step(60);
        int running = 0, badges = 0;
        for (const auto& s : crowd->Stickmen()) {
            const skycrowd::Stickman* u = s.get();
            if (!u) continue;
            running += u->IsGameStarted() && u->transform().position().z > -12.0f;
            if (auto* m = u->gameObject().GetComponent<StickmanMergeController>())
                badges += m->worthText && m->worthText->gameObject().activeInHierarchy();
        }
        EXPECT_EQ(running, c.crowd) << "every unit runs with the crowd";
        EXPECT_EQ(badges, 0) << "the badges are for the board";
        // The board keeps what was bought and merged: the stored cells do not change with the run.
        std::vector<int> cells = c.cells;
        cells.resize(9, -1);
        EXPECT_EQ(Cells(), cells);
    }
}

TEST_F(BoardTest, AUnitIsTakenUpAndDroppedOnByItsBodyAsWellAsByItsPlate) {
    // Plate 7 is the front row's middle: the head of its unit hides part of plate 4 behind it.
    const auto head = [](const MergeManager& b, int plate) {
        return b.plates[std::size_t(plate)]->StandPosition() + engine::Vec3(0.0f, 1.6f, 0.0f);
    };
    struct Case {
        const char* what;
        std::vector<int> cells;
        bool byBody;
        int from;     // the plate whose unit's head is pressed
        int to;       // the plate dropped on
        bool onHead;  // the drop is on the head of `to`'s unit
        std::vector<int> after;
    };
    const Case cases[] = {
        {"pressed by the head, moved to a free plate",
         {-1, -1, -1, -1, -1, -1, -1, 0},
         true,
         7,
         8,
         false,
         {-1, -1, -1, -1, -1, -1, -1, -1, 0}},
        {"dropped on the head of an equal unit: merged there",
         {-1, -1, -1, -1, 0, -1, -1, 0},
         true,
         7,
         4,
         true,
         {-1, -1, -1, -1, 1, -1, -1, -1, -1}},
        // Plates only: the press over the head lands on the plate behind, which is empty.
        {"plates only: the head is not the unit",
         {-1, -1, -1, -1, -1, -1, -1, 0},
         false,
         7,
         8,
         false,
         {-1, -1, -1, -1, -1, -1, -1, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeManager* board = Open(c.cells, c.byBody);
        ASSERT_NE(board, nullptr);
        ASSERT_NE(board->plates[std::size_t(c.from)]->CurrentStickman(), nullptr);
        const engine::Vec3 to =
            c.onHead ? head(*board, c.to) : board->plates[std::size_t(c.to)]->StandPosition();
        DragOnScreen(ScreenOf(head(*board, c.from)), ScreenOf(to));
        EXPECT_EQ(Cells(), c.after);
    }
}

}  // namespace
