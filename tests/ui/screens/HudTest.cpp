// The coin label, the crowd counter, the enemy counters and the counter scaler.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/camera/Camera.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/nav/NavAgent.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/CoinMove.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"
#include "save/SaveLoadSystem.h"
#include "tests/ui/screens/ScreensFixture.h"
#include "ui/CoinsForm.h"
#include "ui/CounterScaler.h"
#include "ui/CrowdCounter.h"
#include "ui/EnemyCounter.h"

namespace skycrowd {
namespace {

using engine::Vec3;

// The tolerance applies to each axis on its own, so a point may be off by that much in x, y and z
// at once. The checks are non-fatal, so a single call reports every axis that differs.
void ExpectNear(Vec3 got, Vec3 want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

class Hud : public test::ScreensFixture {
  protected:
    /// A crowd root in the level scene, after its first frame.
    CrowdHart* MakeCrowd(Vec3 root) {
        engine::GameObject* go = Make("Crowd", &Level());
        go->transform().SetPosition(root);
        auto* crowd = go->AddComponent<CrowdHart>();
        Step();
        return crowd;
    }
    // Makes one unit per position and returns them in the same order, so that a test can pick out
    // the front unit by index. All the units join the crowd in a single call.
    std::vector<Stickman*> AddUnits(CrowdHart& crowd, const std::vector<Vec3>& positions) {
        std::vector<Stickman*> units;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            world->BeginBatch();
            engine::GameObject* u = Make("Unit " + std::to_string(i), &Level());
            u->transform().SetPosition(positions[i]);
            auto* agent = u->AddComponent<engine::NavAgent>();
            // Later checks compare the label with these exact positions, so navigation must not
            // move the units.
            agent->SetEnabled(false);
            auto* unit = u->AddComponent<Stickman>();
            // The unit gets its agent before the batch ends, so the reference is set by the time
            // EndBatch runs.
            unit->agent = agent;
            world->EndBatch();
            units.push_back(unit);
        }
        crowd.AddNewStickmans(units);
        // The front unit is the one with the largest z. It is looked up again here because the
        // crowd has just gained new candidates.
        crowd.FindFirstZStickman();
        return units;
    }
};

TEST_F(Hud, CoinLabelFollowsTheSavedCoinsInTheSameFrame) {
    // The save text has to be in the store before Boot, which is where the game gets its stored
    // coins from.
    store->SetString(SaveLoadSystem::DataKey, R"({"Game":{"Coins":{"Value":42}}})");
    Boot();
    engine::GameObject* go = Make("Coins");
    auto* label = go->AddComponent<engine::Text>();
    label->SetText("coins");
    go->AddComponent<CoinsForm>()->coinsCount = label;
    Step();
    EXPECT_EQ(label->text(), "coins");  // nothing before OnInitComplite
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EXPECT_EQ(label->text(), "42");
    GameC::Instance()->LevelEnd(true);  // +5 for level 0
    EXPECT_EQ(label->text(), "47");
    // Writing the value directly updates the label with no step in between, and a negative number
    // is shown as it is, not clamped to zero.
    Data().Game.Coins.Value(-3);
    EXPECT_EQ(label->text(), "-3");
}

TEST_F(Hud, CoinLabelCountsUpAsTheRewardsCoinsLandAndEndsAtTheSavedTotal) {
    Boot();
    engine::GameObject* go = Make("Coins");
    go->SetTag("CoinUI");
    auto* label = go->AddComponent<engine::Text>();
    auto* form = go->AddComponent<CoinsForm>();
    form->coinsCount = label;
    engine::GameObject* eye = Make("Eye");
    eye->SetTag("MainCamera");
    eye->AddComponent<engine::Camera>();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    ASSERT_EQ(label->text(), "0");
    // Three coins on their way (without a target they stay where they are until the test lands them).
    std::vector<engine::GameObject*> coins;
    for (int i = 0; i < 3; ++i) {
        coins.push_back(Make("Coin " + std::to_string(i), &Level()));
        coins.back()->AddComponent<CoinMove>();
    }
    GameC::Instance()->LevelEnd(true);  // +5 for level 0, credited at once
    EXPECT_EQ(Data().Game.Coins.Value(), 5);
    EXPECT_EQ(label->text(), "0") << "the counter does not run ahead of the coins";
    // Each landing adds its share of what is owed; the last lands the rest.
    const char* after[] = {"2", "4", "5"};
    for (std::size_t i = 0; i < coins.size(); ++i) {
        coins[i]->SetActive(false);
        CoinMove::OnArrived.Raise();
        EXPECT_EQ(label->text(), after[i]) << "after coin " << i + 1;
    }
    Step();
    EXPECT_EQ(label->text(), "5");
    // A purchase shows at once, coins in the air or not.
    coins[0]->SetActive(true);
    Data().Game.Coins.Value(2);
    EXPECT_EQ(label->text(), "2");
    // A coin that never lands holds the counter back for kMaxHoldSeconds at most.
    Data().Game.Coins.Value(9);
    EXPECT_EQ(label->text(), "2");
    StepSeconds(float(CoinsForm::kMaxHoldSeconds) + 0.1f);
    EXPECT_EQ(label->text(), "9");
    EXPECT_EQ(form->shownCount(), 9);
}

// The last unit dies before the enemy that killed it drops its coin: the loss's coins are credited with
// nothing in the air, and the coin sets off later in the same frame.
struct LoseThenDrop : engine::Component {
    ENGINE_COMPONENT(LoseThenDrop)
    engine::GameObject* coin = nullptr;
    void Update() override {
        if (!coin) return;
        GameC::Instance()->LevelEnd(false);
        coin->AddComponent<CoinMove>();
        coin = nullptr;
    }
};

TEST_F(Hud, CoinLabelWaitsForACoinThatSetsOffInTheFrameOfTheCredit) {
    Boot();
    engine::GameObject* go = Make("Coins");
    go->SetTag("CoinUI");
    auto* label = go->AddComponent<engine::Text>();
    go->AddComponent<CoinsForm>()->coinsCount = label;
    engine::GameObject* eye = Make("Eye");
    eye->SetTag("MainCamera");
    eye->AddComponent<engine::Camera>();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    engine::GameObject* coin = Make("Coin", &Level());
    Make("Killer", &Level())->AddComponent<LoseThenDrop>()->coin = coin;
    Step();
    EXPECT_EQ(Data().Game.Coins.Value(), 1);
    EXPECT_EQ(label->text(), "0") << "drawn behind the saved total until the coin lands";
    coin->SetActive(false);
    CoinMove::OnArrived.Raise();
    EXPECT_EQ(label->text(), "1");
}

TEST_F(Hud, CrowdCounterShowsZeroFirstThenFollowsTheFrontUnitInFlightAndStaysThroughTheBossFight) {
    StartLevel();
    engine::GameObject* labelGo = Make("Crowd counter", &Level());
    auto* text = labelGo->AddComponent<engine::Text>();
    text->SetText("?");
    auto* counter = labelGo->AddComponent<CrowdCounter>();
    counter->counterText = text;
    CrowdHart* crowd = MakeCrowd({0, 5, 10});
    EXPECT_EQ(text->text(), "0");
    EXPECT_FLOAT_EQ(text->color().a, 0.0f);
    EXPECT_TRUE(counter->gameEnded);

    std::vector<Stickman*> units = AddUnits(*crowd, {{0, 5, 12}, {1, 6, 15}, {-1, 5, 13}});
    EXPECT_EQ(text->text(), "3");

    // Before the flight: parked 100 units above the crowd root, invisible.
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {0, 105, 10}, 0.01f, "parked");
    EXPECT_FLOAT_EQ(text->color().a, 0.0f);

    EventManager::FlyStarted();
    EXPECT_FALSE(counter->gameEnded);
    labelGo->transform().SetEulerAngles({0, 90, 0});
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(text->color().a, 1.0f);
    const engine::Quat q = labelGo->transform().rotation();
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-5f) << "the label never turns";
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {1, 6, 15}, 0.01f, "on the front-most unit");

    // The crowd empties during the flight: the label keeps to the unit it followed last.
    GameC::isGameActive = false;  // no level end from the last removal
    for (Stickman* u : units) crowd->DeleteStickman(u);
    EXPECT_EQ(text->text(), "0");
    units[1]->transform().SetPosition({2, 7, 30});
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {2, 7, 30}, 0.01f, "on the last unit followed");

    // Landed: the count stays readable over the fight, on the unit nearest the camera (the front-most
    // one stands behind the boss), and goes down as the boss kicks.
    engine::GameObject* eye = Make("Eye", &Level());
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({0, 6, -20});
    eye->AddComponent<engine::Camera>();
    GameC::isGameActive = false;
    std::vector<Stickman*> landed = AddUnits(*crowd, {{0, 0, 44}, {1, 0, 40}, {-1, 0, 42}});
    EventManager::FirstPlanerEndedFly();
    EXPECT_FALSE(counter->gameEnded);
    EXPECT_TRUE(counter->landed());
    StepSeconds(3.0f);
    EXPECT_FLOAT_EQ(text->color().a, 1.0f);
    ExpectNear(labelGo->transform().position(), {1, 0, 40}, 0.01f, "on the unit nearest the camera");
    crowd->DeleteStickman(landed[1]);
    EXPECT_EQ(text->text(), "2");
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {-1, 0, 42}, 0.01f, "on the next nearest");

    // A late take-off and a later landing change nothing: the label stays.
    EventManager::FlyStarted();
    StepSeconds(0.25f);
    EventManager::FirstPlanerEndedFly();
    StepSeconds(0.25f);
    EXPECT_FALSE(counter->gameEnded);
    EXPECT_FLOAT_EQ(text->color().a, 1.0f);
}

// In the arena the label goes over the nearest unit over which it fits the picture whole, and keeps to it
// while it fits: a nearer unit walking in does not make it hop.
TEST_F(Hud, LandedCrowdCounterKeepsToAUnitOverWhichTheWholeLabelIsInThePicture) {
    StartLevel();
    engine::GameObject* eye = Make("Eye", &Level());
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({0, 6, -20});
    eye->AddComponent<engine::Camera>();
    engine::GameObject* labelGo = Make("Crowd counter", &Level());
    auto* canvas = labelGo->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    labelGo->AddComponent<engine::RectTransform>()->sizeDelta = {3.0f, 1.2f};
    auto* text = labelGo->AddComponent<engine::Text>();
    auto* counter = labelGo->AddComponent<CrowdCounter>();
    counter->counterText = text;
    CrowdHart* crowd = MakeCrowd({0, 0, 40});
    // The nearest unit stands at the picture's right edge: seen, but half the label would be off it.
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const float edge = 0.98f * float(camera->pixelWidth());
    float x = 0.0f;
    while (camera->WorldToScreenPoint({x, 0, 40}).x < edge) x += 0.1f;
    std::vector<Stickman*> units = AddUnits(*crowd, {{x, 0, 40}, {-1, 0, 42}});
    EventManager::FirstPlanerEndedFly();
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {-1, 0, 42}, 0.01f, "over the unit it fits over");
    std::vector<Stickman*> nearer = AddUnits(*crowd, {{0.5f, 0, 41}});
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {-1, 0, 42}, 0.01f, "still there while it fits");
    GameC::isGameActive = false;
    crowd->DeleteStickman(units[1]);
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {0.5f, 0, 41}, 0.01f, "over the nearest that it fits over");
    // No unit leaves room for the whole label: over the nearest one seen.
    crowd->DeleteStickman(nearer[0]);
    StepSeconds(3.0f);
    ExpectNear(labelGo->transform().position(), {x, 0, 40}, 0.01f, "over the one seen");
}

TEST_F(Hud, EnemyCounterSitsFiveAboveTheHighestEnemyThenRisesTo80WhenTheGroupFights) {
    StartLevel();
    world->BeginBatch();
    engine::GameObject* groupGo = Make("Group", &Level());
    auto* group = groupGo->AddComponent<EnemyGroup>();
    const float heights[] = {0.0f, 2.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        // No call adds the enemies to the group. Being its children, made in the same batch, is
        // enough for Enemies() to hold all three.
        engine::GameObject* e = Make("Enemy " + std::to_string(i), nullptr, &groupGo->transform());
        e->transform().SetPosition({float(i), heights[i], 50.0f});
        e->AddComponent<Enemy>();
    }
    engine::GameObject* emptyGo = Make("Empty group", &Level());
    auto* emptyGroup = emptyGo->AddComponent<EnemyGroup>();
    const auto makeCounter = [&](const std::string& name, EnemyGroup* g, Vec3 at) {
        engine::GameObject* label = Make(name, &Level());
        label->transform().SetPosition(at);
        auto* c = label->AddComponent<EnemyCounter>();
        // The counter moves and hides the object in this field, which here is the label's own
        // object.
        c->counter = label;
        c->text = label->AddComponent<engine::Text>();
        c->group = g;
        return c;
    };
    EnemyCounter* counter = makeCounter("Counter", group, {3, 0, 40});
    EnemyCounter* emptyCounter = makeCounter("Empty counter", emptyGroup, {0, 0, 0});
    world->EndBatch();
    ASSERT_EQ(group->Enemies().size(), 3u);
    Step();

    EventManager::FlyStarted();
    EventManager::FlyStarted();  // every unit's take-off runs it again
    engine::Transform& label = counter->counter->transform();
    // The highest enemy is at y = 2, so the label goes to 2 + 5 = 7 and keeps its own x and z. The
    // height is taken from the enemies and not from the label, or the second take-off would have
    // raised it to 12.
    ExpectNear(label.position(), {3, 7, 40}, 1e-5f, "placed");
    EXPECT_EQ(counter->text->text(), "3");
    // A group with no enemies has nothing to count, so take-off switches its label object off.
    EXPECT_FALSE(emptyCounter->counter->activeSelf());

    group->OnFightStarted.Raise();
    StepSeconds(0.5f);
    // Half of the way from 7 to 80 is 43.5. The whole rise takes one second, so the 0.6 s that
    // follow carry it past the end.
    EXPECT_NEAR(label.position().y, 7.0f + (80.0f - 7.0f) * 0.5f,
                1.5f);  // in-out sine: half way at half time
    StepSeconds(0.6f);
    ExpectNear(label.position(), {3, 80, 40}, 1e-4f, "risen");
    EXPECT_EQ(counter->text->text(), "3");  // fixed at take-off
}

TEST_F(Hud, CounterScalerScalesByTheCurveOfTheFilling) {
    Boot();
    engine::GameObject* own = Make("Scaler");
    auto* scaler = own->AddComponent<CounterScaler>();
    // The curve runs from value 0 at filling 0 to value 2 at filling 1, so the scale is twice the
    // filling. The second curve gives 1 + 2 * filling: a filling of 0.25 yields 0.5 here and 1.5
    // there.
    scaler->Stats = engine::AnimationCurve::Linear(0, 0, 1, 2);
    engine::GameObject* other = Make("Target");
    auto* aimed = other->AddComponent<CounterScaler>();
    aimed->Stats = engine::AnimationCurve::Linear(0, 1, 1, 3);
    aimed->scaleTarget = Make("Scaled");
    Step();
    const struct {
        float filling, own, aimed;
    } cases[] = {{0.5f, 1.0f, 2.0f}, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 1.5f}};
    // The order matters: after the filling of 0 the first object has scale 0, and 0.25 must still
    // bring it to 0.5. A scaler that multiplied the current scale would stay at zero.
    for (const auto& c : cases) {
        EventManager::UnitFillingChanged(c.filling);
        ExpectNear(own->transform().localScale(), Vec3(c.own), 1e-5f, "own object when no target is set");
        ExpectNear(aimed->scaleTarget->transform().localScale(), Vec3(c.aimed), 1e-5f, "the target");
        // Zero tolerance, because an object whose scaler points elsewhere must not be touched at
        // all.
        ExpectNear(other->transform().localScale(), Vec3(1.0f), 0.0f, "not its own object");
    }
}

}  // namespace
}  // namespace skycrowd
