// Every shipped level played headless by the bot, looked at as a player sees it: the crowd's count over
// the flying crowd, a count over every enemy group, coins flying only once the run has started, no fight
// against nobody, no figure refused by a navigation surface, the boss's bar clear of the screen's own
// controls, and nothing flying into the game camera.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/LevelRules.h"
#include "app/Options.h"
#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/input/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/BossHP.h"
#include "level/CoinMove.h"
#include "level/EnemyGroup.h"
#include "level/MultiplierGate.h"
#include "ui/CrowdCounter.h"
#include "ui/EnemyCounter.h"
#include "ui/WinUI.h"

namespace {

namespace fs = std::filesystem;
using skycrowd::CrowdHart;

// Nearer than this (beyond the near plane) a figure or a gate fills the screen for a moment.
constexpr float kCameraMargin = 1.0f;

// One scene of the list is not counted as a level, so 8 scenes would give 7 levels. This is called
// while the tests are being registered, so a build.json that cannot be read fails before any level
// is played.
int ShippedLevels() {
    const nlohmann::json build =
        nlohmann::json::parse(std::ifstream(fs::path(SKYCROWD_CONTENT) / "build.json"));
    return int(build["scenes"].size()) - 1;
}

// A save in which `level` (from 0) is next, with `units` level-0 units on the board, no coins, the
// tutorials behind.
std::string StartDocument(int level, int units) {
    // The board always has nine cells, holding a unit's level or -1 for empty. With `units` 1 that
    // is one 0 and eight -1; with 9 no cell is empty. `units` must stay within 0 to 9 to agree
    // with StickmansBought below.
    nlohmann::json cells = nlohmann::json::array();
    for (int i = 0; i < 9; ++i) cells.push_back({{"Value", i < units ? 0 : -1}});
    return nlohmann::json{{"Game",
                           {{"Level", {{"Value", level}}},
                            {"Coins", {{"Value", 0}}},
                            {"StickmansBought", {{"Value", units}}},
                            {"TutorialShown", {{"Value", true}}},
                            {"SecondStickmanBought", {{"Value", true}}}}},
                          {"MergeData", {{"SkinsIndexes", cells}}}}
        .dump();
}

// Rectangles that only touch do not overlap: one from x 0 to 10 and one starting at x 10 fail the
// test 10 < 10. An empty rectangle overlaps nothing.
bool Overlap(const engine::UiRect& a, const engine::UiRect& b) {
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return false;
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string Show(const engine::UiRect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

// Distance from a point to a box given by its world centre, half extents and rotation.
float DistanceToBox(engine::Vec3 p, const engine::Transform& t, engine::Vec3 centre, engine::Vec3 half) {
    // In the transform's own space the box is aligned with the axes, so each axis can be measured
    // alone.
    const engine::Vec3 local = t.InverseTransformPoint(p) - centre;
    // Brings the local lengths back to world size. With a half extent of 1, a point 3 from the
    // centre along x and a scale of 2, the result is (3 - 1) * 2 = 4. Inside the box each axis is
    // clamped to 0, so the distance is 0.
    const engine::Vec3 scale = glm::abs(t.lossyScale());
    const engine::Vec3 outside = glm::max(glm::abs(local) - half, engine::Vec3(0.0f)) * scale;
    return glm::length(outside);
}

// What one run showed.
struct Seen {
    std::string result;
    skycrowd::app::LevelRecord record;  // what the bot measured
    std::vector<std::string> faults;    // one line each
    int counterFramesInFlight = 0;
    int counterShownFrames = 0;
    int fights = 0;
    int coinsArrived = 0;
    int bossBarFrames = 0;
    int counterBossFightFrames = 0;  // frames of the boss fight at which the crowd's count was looked at
    int coinsAtTheCounter = 0;       // drawn over the on-screen counter as they arrived
    bool winScreenShown = false;
    // Starts far above any real distance, so the first one measured replaces it.
    float nearestToCamera = 1e9f;
    std::string nearestWhat;
};

class LevelRun {
  public:
    // `level` counts from 1, as the test parameter does; the saved document counts from 0.
    LevelRun(int level, int units, const fs::path& dir) : level_(level), units_(units), dir_(dir) {}

    Seen Play() {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            std::string error;
            auto store = engine::KeyValueStore::Open((dir_ / "skycrowd.db").string(), error);
            if (!store || !store->SetString("Data", StartDocument(level_ - 1, units_))) {
                seen_.faults.push_back("cannot write the start save: " + error);
                return seen_;
            }
        }
        const int traceSink = engine::Trace::AddSink([this](const nlohmann::json& line) { OnTrace(line); });
        const int logSink = engine::Log::AddSink([this](engine::LogLevel, std::string_view message) {
            if (message.find("maxAgents") != std::string_view::npos && refusals_++ < 3)
                seen_.faults.push_back("refused by a surface: " + std::string(message));
        });
        skycrowd::app::Options o;
        o.headless = true;
        o.contentDir = SKYCROWD_CONTENT;
        o.saveDir = dir_.string();
        o.seed = 1;
        {
            skycrowd::app::Game game;
            std::string error;
            if (!game.Start(o, error)) {
                seen_.faults.push_back("the game did not start: " + error);
            } else {
                skycrowd::app::Bot bot(game.world(), 1);
                world_ = &game.world();
                for (int frame = 0; frame < 60 * 300 && !bot.done(); ++frame) {
                    bot.BeforeStep();
                    if (bot.done()) break;
                    game.Step(1.0f / 60.0f);
                    AfterFrame();
                }
                // The end as the player sees it: the coins still flying reach the counter, then the win
                // screen shows.
                for (int frame = 0; frame < 60 * 4 && ended_ && !seen_.winScreenShown; ++frame) {
                    game.Step(1.0f / 60.0f);
                    AfterFrame();
                }
                CheckRows();
                if (!bot.records().empty()) {
                    seen_.result = bot.records().front().result;
                    seen_.record = bot.records().front();
                }
                world_ = nullptr;
            }
        }
        engine::Trace::RemoveSink(traceSink);
        engine::Log::RemoveSink(logSink);
        if (refusals_ > 3) seen_.faults.push_back(std::to_string(refusals_) + " refusals in all");
        fs::remove_all(dir_);
        return seen_;
    }

  private:
    void Fault(const std::string& what) {
        // Many checks repeat each frame, so the list stops growing at 12 lines; the first ones are
        // kept.
        if (seen_.faults.size() < 12) seen_.faults.push_back(what);
    }

    void OnTrace(const nlohmann::json& line) {
        const std::string event = line["event"];
        if (event == "OnGameStarted") started_ = true;
        if (event == "OnFlyStarted") flying_ = true;
        if (event == "OnFirstPlanerEndedFly") flying_ = false;
        if (event == "OnFlyEnded") arena_ = true;
        if (event == "OnLevelEnd") ended_ = true;
        if (event == "OnBossfightStarted") bossFight_ = true;
        if (event == "CoinArrived") {
            ++seen_.coinsArrived;
            if (!started_) Fault("a coin arrived before the start, at frame " + line["frame"].dump());
        }
        if (event == "FightStarted") {
            ++seen_.fights;
            const int enemies = line["arg"]["enemies"];
            const std::string group = line["arg"]["group"];
            if (enemies < 1) Fault("a fight with 0 enemies: " + group);
            pendingFights_.emplace_back(group, enemies);
        }
    }

    void AfterFrame() {
        if (!world_) return;
        if (flying_ && !groupsCounted_) CheckEveryGroupHasItsCount();
        CheckFightCounters();
        if (started_ && !arena_ && !ended_) CheckCameraDistances();
        if (flying_ && !ended_) CheckCrowdCounter();
        if (arena_ && !ended_) {
            CheckBossBar();
            if (bossFight_) CheckCrowdCounterInBossFight();
        }
        if (started_) CheckCoins();
    }

    // A coin ends its flight over the coin counter, and the win screen does not cover coins still flying.
    void CheckCoins() {
        std::vector<engine::GameObject*> flying;
        world_->ForEachObject([&](engine::GameObject& go) {
            if (go.activeInHierarchy() && go.GetComponent<skycrowd::CoinMove>()) flying.push_back(&go);
        });
        const engine::Camera* camera = engine::Camera::main();
        const engine::GameObject* counter = world_->FindWithTag("CoinUI");
        for (auto it = coins_.begin(); it != coins_.end();) {
            engine::GameObject* coin = it->get();
            if (coin && coin->activeInHierarchy()) {
                ++it;
                continue;
            }
            // Gone: it touched its target. Inactive: it reached the counter this frame.
            if (coin && camera && counter) {
                const engine::Vec3 at = camera->WorldToScreenPoint(coin->transform().position());
                const engine::Vec3 want = counter->transform().position();
                const float off = std::hypot(at.x - want.x, at.y - want.y);
                if (off > 0.05f * float(engine::Screen::height()) || at.z <= 0)
                    Fault("a coin ended its flight " + std::to_string(int(off)) +
                          " px from the coin counter");
                else
                    ++seen_.coinsAtTheCounter;
            }
            it = coins_.erase(it);
        }
        for (engine::GameObject* go : flying)
            if (std::find(coins_.begin(), coins_.end(), engine::Ref<engine::GameObject>(go)) == coins_.end())
                coins_.emplace_back(go);
        if (ended_ && !seen_.winScreenShown && world_->FindObjectOfType<skycrowd::WinUI>()) {
            seen_.winScreenShown = true;
            if (!flying.empty())
                Fault("the win screen covers " + std::to_string(flying.size()) + " coins still flying");
        }
    }

    // Once the flight starts, every group of the level shows how many enemies it holds.
    void CheckEveryGroupHasItsCount() {
        groupsCounted_ = true;
        // Filled in two passes: the first enters each group with no counter, the second puts in
        // the counters found. A group still paired with null has none. A counter without a group
        // lands under the null key, which the loop skips.
        std::map<const skycrowd::EnemyGroup*, const skycrowd::EnemyCounter*> counters;
        world_->ForEachObject([&](engine::GameObject& go) {
            if (auto* g = go.GetComponent<skycrowd::EnemyGroup>()) counters.emplace(g, nullptr);
        });
        world_->ForEachObject([&](engine::GameObject& go) {
            if (auto* c = go.GetComponent<skycrowd::EnemyCounter>()) counters[c->group.get()] = c;
        });
        for (const auto& [group, counter] : counters) {
            if (!group) continue;
            const std::string name = group->gameObject().name();
            if (!counter) {
                Fault("no enemy counter over " + name);
                continue;
            }
            const engine::Text* text = counter->text.get();
            const engine::GameObject* label = counter->counter.get();
            // The label is compared with the group's enemies as they are now, before the crowd has
            // fought them.
            const std::size_t n = group->Enemies().size();
            if (!text || !label) {
                Fault("the counter over " + name + " has no label");
            } else if (n == 0) {
                // Only a crowd that is stopped before it gets there meets nobody here (checked at the
                // fights).
                if (label->activeInHierarchy()) Fault("the counter over the empty " + name + " is shown");
            } else if (!label->activeInHierarchy() || text->text() != std::to_string(n)) {
                Fault("the counter over " + name + " shows '" + text->text() + "' for " + std::to_string(n));
            }
        }
    }

    // A crowd takes one gate of a row, never two.
    void CheckRows() {
        if (!world_) return;
        // Gates belong to one row when their z rounds to the same whole number: 39.8 and 40.2 both
        // come under 40.
        std::map<int, std::vector<std::string>> collected;  // row (z) -> gates taken
        world_->ForEachObject([&](engine::GameObject& go) {
            if (auto* gate = go.GetComponent<skycrowd::MultiplierGate>(); gate && gate->Collected())
                collected[int(std::lround(go.transform().position().z))].push_back(go.name());
        });
        for (const auto& [z, gates] : collected)
            if (gates.size() > 1)
                Fault("one crowd took " + std::to_string(gates.size()) + " gates of the row at z " +
                      std::to_string(z) + ": " + gates[0] + ", " + gates[1]);
    }

    // The count over each group that starts to fight is the number that fights.
    void CheckFightCounters() {
        for (const auto& [group, enemies] : pendingFights_) {
            const skycrowd::EnemyCounter* counter = nullptr;
            world_->ForEachObject([&](engine::GameObject& go) {
                // The trace names a group only by its object's name, so that is what is matched
                // here. When two counters match, the last one visited is used.
                if (auto* c = go.GetComponent<skycrowd::EnemyCounter>())
                    if (c->group && c->group->gameObject().name() == group) counter = c;
            });
            if (!counter) {
                Fault("no enemy counter over " + group);
                continue;
            }
            const engine::Text* text = counter->text.get();
            // A counter without a text is reported too, as showing an empty string.
            if (!text || text->text() != std::to_string(enemies))
                Fault("the counter over " + group + " shows '" + (text ? text->text() : "") +
                      "', the fight has " + std::to_string(enemies));
        }
        // Each fight is compared once, in the frame it started, before losses can change the
        // number.
        pendingFights_.clear();
    }

    void CheckCrowdCounter() {
        CrowdHart* crowd = CrowdHart::Instance();
        auto* counter = world_->FindObjectOfType<skycrowd::CrowdCounter>();
        if (!counter) {
            // The post-increment makes this true only for the first frame of flight, so a level
            // without a counter adds one line rather than hundreds.
            if (seen_.counterFramesInFlight++ == 0) Fault("no crowd counter in flight");
            return;
        }
        ++seen_.counterFramesInFlight;
        const engine::Text* text = counter->counterText.get();
        if (!crowd || !text) return;
        if (text->text() != std::to_string(crowd->Count()))
            Fault("the crowd counter shows '" + text->text() + "' for a crowd of " +
                  std::to_string(crowd->Count()));
        // Only a nearly opaque label counts as shown, so frames of fading in or out do not help
        // reach the number the test asks for.
        if (text->color().a > 0.9f) ++seen_.counterShownFrames;
    }

    // Through the boss fight the count stays readable: shown, and whole inside the end camera's picture at
    // every frame (a label behind the camera has no rectangle on the screen, and counts as off it). Before
    // the fight the crowd lands under the end camera and walks into its picture; the label gets a moment to
    // reach a unit there.
    void CheckCrowdCounterInBossFight() {
        if (++bossFightFrames_ < 30) return;
        auto* counter = world_->FindObjectOfType<skycrowd::CrowdCounter>();
        engine::Text* text = counter ? counter->counterText.get() : nullptr;
        skycrowd::CrowdHart* crowd = skycrowd::CrowdHart::Instance();
        if (!text || !crowd || crowd->Count() == 0) return;
        ++seen_.counterBossFightFrames;
        if (counterFaultTold_) return;  // a fault is told once
        std::string fault;
        if (text->color().a < 0.9f) fault = "not shown (alpha " + std::to_string(text->color().a) + ")";
        auto* rt = text->gameObject().GetComponent<engine::RectTransform>();
        const engine::UiRect r = rt ? rt->ScreenRect() : engine::UiRect{};
        if (fault.empty() && (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 ||
                              r.x + r.width > float(engine::Screen::width()) ||
                              r.y + r.height > float(engine::Screen::height())))
            fault = "off the screen " + Show(r);
        if (fault.empty()) return;
        counterFaultTold_ = true;
        Fault("the crowd counter is " + fault + " in the boss fight, " + std::to_string(bossFightFrames_) +
              " frames in");
    }

    void CheckCameraDistances() {
        const engine::Camera* camera = engine::Camera::main();
        if (!camera) return;
        const engine::Vec3 eye = camera->transform().position();
        // With a near plane at 0.3 nothing may come closer than 1.3.
        const float least = camera->nearClipPlane + kCameraMargin;
        // Does two jobs: it keeps the smallest distance of the whole run for the printed summary,
        // and it reports each distance below the limit.
        auto check = [&](float d, const std::string& what) {
            if (d < seen_.nearestToCamera) {
                seen_.nearestToCamera = d;
                seen_.nearestWhat = what;
            }
            if (d < least) Fault(what + " passed " + std::to_string(d) + " from the game camera");
        };
        if (CrowdHart* crowd = CrowdHart::Instance())
            for (const auto& s : crowd->Stickmen())
                if (const skycrowd::Stickman* unit = s.get()) {
                    // A figure is about 1.8 tall from its feet: its middle, less its half height.
                    const engine::Vec3 mid = unit->transform().position() + engine::Vec3(0, 0.9f, 0);
                    // The unit is treated as a ball of radius 0.9 about its middle. With its feet
                    // at y 0 the middle is at 0.9, and an eye 2.5 from there is 1.6 from the unit.
                    check(glm::distance(eye, mid) - 0.9f, "a unit");
                    // Only a glider that is switched on can be in the picture; it is measured as a
                    // ball of radius 0.8 about its position.
                    if (const engine::GameObject* glider = unit->Plane();
                        glider && glider->activeInHierarchy())
                        check(glm::distance(eye, glider->transform().position()) - 0.8f, "a glider");
                }
        world_->ForEachObject([&](engine::GameObject& go) {
            // A gate is flat and wide, so it is measured to the surface of its collider's box
            // rather than to its centre, from which the camera could be far while close to an
            // edge.
            if (!go.activeInHierarchy() || !go.GetComponent<skycrowd::MultiplierGate>()) return;
            if (const auto* box = go.GetComponent<engine::BoxCollider>())
                check(DistanceToBox(eye, go.transform(), box->center, box->size * 0.5f),
                      "gate '" + go.name() + "'");
        });
    }

    // While the end camera frames the fight, the bar and its number lie clear of every control drawn
    // on the screen's own layer.
    void CheckBossBar() {
        skycrowd::Boss* boss = skycrowd::Boss::Instance();
        if (!boss) return;
        auto* hp = boss->gameObject().GetComponentInChildren<skycrowd::BossHP>();
        // Frames with the bar hidden return here uncounted, so bossBarFrames tells how often the
        // bar was really looked at.
        if (!hp || !hp->gameObject().activeInHierarchy()) return;
        // The bar and the number are checked separately, so a fault names the one that is wrong. A
        // part without a RectTransform is left out.
        std::vector<std::pair<std::string, engine::UiRect>> bar;
        if (engine::Slider* s = hp->slider.get())
            if (auto* rt = s->gameObject().GetComponent<engine::RectTransform>())
                bar.emplace_back("bar", rt->ScreenRect());
        if (engine::Text* t = hp->text.get())
            if (auto* rt = t->gameObject().GetComponent<engine::RectTransform>())
                bar.emplace_back("number", rt->ScreenRect());
        ++seen_.bossBarFrames;
        // Touching the edge of the screen is allowed; only a part that goes beyond it is a fault.
        for (const auto& [what, r] : bar)
            if (r.x < 0 || r.y < 0 || r.x + r.width > float(engine::Screen::width()) ||
                r.y + r.height > float(engine::Screen::height()))
                Fault("the boss's " + what + " is off the screen: " + Show(r));
        for (const engine::UiDrawItem& item : engine::UiSystem::Of(*world_).DrawList()) {
            // Only controls drawn straight onto the screen are compared. The filter also keeps the
            // bar from being matched against its own drawing, as long as its canvas uses another
            // render mode.
            const auto* canvas = item.component->gameObject().GetComponentInParent<engine::Canvas>();
            if (!canvas || canvas->effectiveRenderMode() != engine::RenderMode::ScreenSpaceOverlay) continue;
            // An item that is all but transparent hides nothing, so it may lie over the bar.
            if (item.color.a <= 0.01f) continue;
            for (const auto& [what, r] : bar)
                if (Overlap(r, item.rect))
                    Fault("the boss's " + what + " " + Show(r) + " is under '" +
                          item.component->gameObject().name() + "' " + Show(item.rect));
        }
    }

    int level_, units_;
    fs::path dir_;
    Seen seen_;
    engine::World* world_ = nullptr;
    bool started_ = false, flying_ = false, arena_ = false, ended_ = false, groupsCounted_ = false;
    int refusals_ = 0;
    bool bossFight_ = false;
    int bossFightFrames_ = 0;
    bool counterFaultTold_ = false;
    std::vector<std::pair<std::string, int>> pendingFights_;
    std::vector<engine::Ref<engine::GameObject>> coins_;  // flying in the last frame
};

class ShippedLevel : public ::testing::TestWithParam<int> {
  protected:
    // Keeps the log off the test's output; LevelRun reads the messages through a sink of its own.
    // The setting belongs to the whole process, so TearDown puts it back.
    void SetUp() override { engine::Log::SetStderr(false); }
    void TearDown() override { engine::Log::SetStderr(true); }
    Seen Play(int units) {
        // Process id, level and number of units are all in the name, so runs side by side, and the
        // two crowds of one test, do not share a save.
        const fs::path dir =
            fs::temp_directory_path() / ("skycrowd-shipped-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(GetParam()) + "-" + std::to_string(units));
        return LevelRun(GetParam(), units, dir).Play();
    }
};

std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += "\n  " + l;
    return s;
}

// The smallest crowd meets the fewest enemies; the largest the most, and fills the surfaces.
TEST_P(ShippedLevel, WhatThePlayerSeesHoldsForTheSmallestAndTheLargestCrowd) {
    for (int units : {1, 9}) {
        SCOPED_TRACE("level " + std::to_string(GetParam()) + ", " + std::to_string(units) + " units");
        const Seen seen = Play(units);
        EXPECT_TRUE(seen.faults.empty()) << Lines(seen.faults);
        EXPECT_TRUE(seen.result == "won" || seen.result == "lost")
            << "the level did not end: " << seen.result;
        if (seen.result == "won") {
            EXPECT_GT(seen.counterShownFrames, 60) << "the crowd counter was hardly shown in flight";
            EXPECT_GT(seen.bossBarFrames, 60) << "the boss's bar was hardly looked at";
            EXPECT_GT(seen.counterBossFightFrames, 60)
                << "the crowd's count was hardly looked at in the fight";
            EXPECT_GT(seen.coinsArrived, 0) << "no coin was seen";
            EXPECT_GT(seen.coinsAtTheCounter, 0) << "no coin was seen reaching the counter";
            EXPECT_TRUE(seen.winScreenShown) << "no win screen within four seconds of the win";
        }
        // A new player has one unit: the campaign opens with three levels that one unit wins.
        if (units == 1 && GetParam() <= 3) {
            EXPECT_EQ(seen.result, "won") << "one unit must win the first levels";
        }
        if (units == 9) {
            EXPECT_EQ(seen.result, "won") << "a full board must win every level";
            EXPECT_GT(seen.fights, 0);
        }
        // The course as played: the crowd is in the air soon after the start, it fills up, if at all, only
        // at the last row, and the boss's fight ends in time (its death ends the level a frame later).
        const skycrowd::app::LevelRecord& r = seen.record;
        EXPECT_GE(r.takeoff, 0.0) << "steering never took hold";
        EXPECT_LE(r.takeoff, 4.0) << "the crowd took off " << r.takeoff << " s after the start";
        EXPECT_TRUE(r.peakRow == 0 || r.peakRow == r.rows)
            << "the crowd was full after row " << r.peakRow << " of " << r.rows;
        EXPECT_LE(r.bossFight, skycrowd::app::kMaxBossFightSeconds + 1.5 / 60.0)
            << "the boss fight lasted " << r.bossFight << " s";
        std::printf("level %d, %d units: %s, %d fights, %d coins, nearest to the camera %.2f (%s)\n",
                    GetParam(), units, seen.result.c_str(), seen.fights, seen.coinsArrived,
                    double(seen.nearestToCamera), seen.nearestWhat.c_str());
    }
}

// The course as written, level by level: a row of gates comes before the first enemy group (the player
// chooses before anything can be lost), and the boss's health runs out within 12 s of the fight's start.
TEST_P(ShippedLevel, TheFirstRowComesBeforeTheFirstGroupAndTheBossFallsWithinTwelveSeconds) {
    const nlohmann::json build =
        nlohmann::json::parse(std::ifstream(fs::path(SKYCROWD_CONTENT) / "build.json"));
    const std::string file = build["scenes"][std::size_t(GetParam())];
    const nlohmann::json scene = nlohmann::json::parse(std::ifstream(fs::path(SKYCROWD_CONTENT) / file));
    double firstGate = 1e30, firstGroup = 1e30;
    int bosses = 0;
    std::function<void(const nlohmann::json&, double)> walk = [&](const nlohmann::json& objects, double z0) {
        for (const nlohmann::json& o : objects) {
            const double z = z0 + (o.contains("position") ? o["position"][2].get<double>() : 0.0);
            for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
                const std::string type = c.value("type", "");
                if (type == "MultiplierGate") firstGate = std::min(firstGate, z);
                if (type == "EnemyGroup") firstGroup = std::min(firstGroup, z);
                if (type == "Boss") {
                    ++bosses;
                    // In the boss's own float steps, as the game takes them; -1: the health never runs out.
                    const double seconds = skycrowd::app::BossFightSeconds(
                        c.at("startHP"), c.at("damagePerSecond"), c.at("takeTamagePerSecond"));
                    EXPECT_GE(seconds, 0.0) << file << ": the boss's health never runs out";
                    EXPECT_LE(seconds, skycrowd::app::kMaxBossFightSeconds)
                        << file << ": the boss's health lasts " << seconds << " s";
                }
            }
            if (o.contains("children")) walk(o["children"], z);
        }
    };
    walk(scene["objects"], 0.0);
    EXPECT_EQ(bosses, 1) << file;
    ASSERT_LT(firstGate, 1e30) << file << " has no gate";
    EXPECT_LT(firstGate, firstGroup) << file << ": the first enemy group (z " << firstGroup
                                     << ") comes before the first row of gates (z " << firstGate << ")";
}

// Each chapter of five levels has a look of its own: one sky (SkyLook) and ground colour for its five
// levels, none shared with another chapter, and turning props (ObjectRotateControl) beside every run-up.
TEST(ShippedChapters, EachChapterHasALookOfItsOwn) {
    const nlohmann::json build =
        nlohmann::json::parse(std::ifstream(fs::path(SKYCROWD_CONTENT) / "build.json"));
    std::map<int, std::set<std::string>> looks;  // chapter -> the looks of its levels
    for (std::size_t i = 1; i < build["scenes"].size(); ++i) {
        const std::string file = build["scenes"][i];
        const nlohmann::json scene = nlohmann::json::parse(std::ifstream(fs::path(SKYCROWD_CONTENT) / file));
        int skies = 0, turning = 0;
        std::string look;
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& objects) {
            for (const nlohmann::json& o : objects) {
                for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
                    if (c.value("type", "") == "SkyLook") {
                        ++skies;
                        look += c["top"].dump() + c["horizon"].dump();
                    }
                    if (c.value("type", "") == "ObjectRotateControl") ++turning;
                    if (o.value("id", "") == "ground" && c.value("type", "") == "Renderer")
                        look += c["color"].dump();
                }
                if (o.contains("children")) walk(o["children"]);
            }
        };
        walk(scene["objects"]);
        EXPECT_EQ(skies, 1) << file;
        EXPECT_GT(turning, 0) << file << ": nothing turns";
        looks[int(i - 1) / 5].insert(look);
    }
    std::set<std::string> all;
    for (const auto& [chapter, set] : looks) {
        EXPECT_EQ(set.size(), 1u) << "chapter " << chapter + 1 << " has more than one look";
        all.insert(set.begin(), set.end());
    }
    EXPECT_EQ(all.size(), looks.size()) << "two chapters share a look";
    EXPECT_GE(looks.size(), 6u);
}

// A crowd held at one height through the whole flight (the bot buys and starts; the root is kept at that
// height wherever steering would be on). Lines for every row the crowd went by taking no gate, or more
// than one.
std::vector<std::string> RowsAtHeight(int level, float height, const fs::path& dir) {
    std::vector<std::string> faults;
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::string error;
        auto store = engine::KeyValueStore::Open((dir / "skycrowd.db").string(), error);
        if (!store || !store->SetString("Data", StartDocument(level - 1, 9)))
            return {"no start save: " + error};
    }
    skycrowd::app::Options o;
    o.headless = true;
    o.contentDir = SKYCROWD_CONTENT;
    o.saveDir = dir.string();
    o.seed = 1;
    skycrowd::app::Game game;
    std::string error;
    if (!game.Start(o, error)) return {"the game did not start: " + error};
    skycrowd::app::Bot bot(game.world(), 1);
    float lastRow = -1e9f;
    bool looked = false;
    for (int frame = 0; frame < 60 * 300 && !bot.done(); ++frame) {
        CrowdHart* crowd = CrowdHart::Instance();
        auto* mover = crowd ? crowd->gameObject().GetComponent<skycrowd::Mover>() : nullptr;
        auto* slide = crowd ? crowd->gameObject().GetComponent<skycrowd::SlideController>() : nullptr;
        if (mover && !looked) {
            game.world().ForEachObject([&](engine::GameObject& go) {
                if (go.GetComponent<skycrowd::MultiplierGate>())
                    lastRow = std::max(lastRow, go.transform().position().z);
            });
            looked = true;
        }
        if (mover && slide && mover->IsMovingFast && crowd->transform().position().z < lastRow + 5.0f) {
            // The bot keeps its hands off: no drag moves the root this frame.
            slide->CanControl(false);
            const engine::Vec3 p = crowd->transform().position();
            crowd->transform().SetPosition({p.x, height, p.z});
        }
        bot.BeforeStep();
        if (!skycrowd::GameC::isGameActive && !bot.records().empty()) break;
        game.Step(1.0f / 60.0f);
    }
    std::map<long, std::vector<const skycrowd::MultiplierGate*>> rows;  // by z
    game.world().ForEachObject([&](engine::GameObject& go) {
        if (auto* gate = go.GetComponent<skycrowd::MultiplierGate>())
            rows[std::lround(go.transform().position().z)].push_back(gate);
    });
    for (const auto& [z, gates] : rows) {
        int taken = 0, passed = 0;
        for (const auto* g : gates) {
            taken += g->Collected();
            passed += !g->Open() && !g->Collected();
        }
        if (taken == 0 && passed > 0)
            faults.push_back("at height " + std::to_string(height) + " the crowd went by the row at z " +
                             std::to_string(z) + " taking no gate");
        if (taken > 1)
            faults.push_back("at height " + std::to_string(height) + " the crowd took " +
                             std::to_string(taken) + " gates of the row at z " + std::to_string(z));
    }
    fs::remove_all(dir);
    return faults;
}

// No dead band: every height of the crowd's band, the bottom, the top and the seams between a row's gates
// (still and swinging) among them, takes one gate of every row the crowd flies through.
TEST_P(ShippedLevel, EveryHeightOfTheBandTakesOneGateOfEveryRow) {
    for (float height : {0.5f, 3.0f, 5.5f, 6.25f, 7.25f, 8.25f, 10.0f, 12.5f, 14.0f}) {
        const fs::path dir = fs::temp_directory_path() / ("skycrowd-rows-" + std::to_string(::getpid()) +
                                                          "-" + std::to_string(GetParam()));
        const std::vector<std::string> faults = RowsAtHeight(GetParam(), height, dir);
        EXPECT_TRUE(faults.empty()) << "level " << GetParam() << Lines(faults);
    }
}

// Range leaves out its end, so with 7 levels Range(1, 8) gives the parameters 1 to 7.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Range(1, ShippedLevels() + 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // A test name may hold only letters, digits and underscores, hence
                             // "Level3" without a space.
                             return "Level" + std::to_string(i.param);
                         });

}  // namespace
