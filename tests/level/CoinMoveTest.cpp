// Coins flying to the on-screen counter: the counter point, the pull of the target object, vanishing and
// being destroyed on touch.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/camera/Camera.h"
#include "engine/input/Screen.h"
#include "engine/physics/Collider.h"
#include "level/CoinMove.h"
#include "tests/level/LevelFixture.h"

namespace skycrowd {
namespace {

using engine::Vec3;

class CoinMoveTest : public test::LevelFixture {
  protected:
    engine::Camera* camera = nullptr;
    engine::GameObject* counter = nullptr;
    engine::GameObject* player = nullptr;

    void SetUp() override {
        LevelFixture::SetUp();
        StartLevel();
        engine::Screen::SetSize(1080, 1920);
        engine::GameObject* cam = Make("Camera", {0, 10, -10});
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<engine::Camera>();
        counter = Make("Coins", {540, 1700, 0});
        counter->SetTag("CoinUI");
        player = Make("Player", {60, 0, 0});
        player->SetTag("Player");
        auto* body = player->AddComponent<engine::SphereCollider>();
        body->radius = 0.5f;
    }
    CoinMove* MakeCoin(Vec3 at, const std::string& tag = "Player") {
        world->BeginBatch();
        engine::GameObject* go = Make("Coin", at);
        auto* trigger = go->AddComponent<engine::SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 0.3f;
        auto* coin = go->AddComponent<CoinMove>();
        coin->_targetTag = tag;
        world->EndBatch();
        return coin;
    }
    static float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
};

TEST_F(CoinMoveTest, CounterPointIsTheWorldPointUnderTheCounterFixedOnCreation) {
    CoinMove* coin = MakeCoin({0, 0, 30});
    const Vec3 point = coin->targetPosition();
    EXPECT_NEAR(Distance(point, camera->ScreenToWorldPoint({540, 1700, 5})), 0.0f, 1e-4f);
    EXPECT_NEAR(camera->WorldToScreenPoint(point).z, 5.0f, 1e-3f) << "5 units in front of the camera";
    EXPECT_EQ(coin->targetObject(), player);
    counter->transform().SetPosition({100, 100, 0});
    Step(1);
    EXPECT_EQ(coin->targetPosition(), point) << "moving the counter later changes nothing";
}

TEST_F(CoinMoveTest, FarCoinFliesOnlyToTheCounterPointAndVanishesWithinReach) {
    CoinMove* coin = MakeCoin({0, 0, 40});
    const Vec3 point = coin->targetPosition();
    Vec3 p = coin->transform().position();
    Step(1);
    const Vec3 q = coin->transform().position();
    EXPECT_NEAR(Distance(q, p + (point - p) * (kDt * 5.0f)), 0.0f, 1e-4f) << "no pull from a target 60 away";
    float last = Distance(q, point);
    while (coin->gameObject().activeSelf()) {
        ASSERT_GE(last, coin->_distance) << "still shown only while outside the arrival radius";
        Step(1);
        const float now = Distance(coin->transform().position(), point);
        if (coin->gameObject().activeSelf()) {
            EXPECT_LT(now, last);
        }
        last = now;
        ASSERT_LT(world->frameCount(), 2000u);
    }
    EXPECT_LT(last, coin->_distance);
}

TEST_F(CoinMoveTest, NearTargetPullsTheCoinAndTouchingItDestroysTheCoin) {
    player->transform().SetPosition({3, 0, 40});
    CoinMove* coin = MakeCoin({0, 0, 40});
    coin->_distance = 4.0f;
    const Vec3 point = coin->targetPosition();
    const Vec3 p = coin->transform().position();
    Step(1);
    Vec3 expected = p + (Vec3(3, 0, 40) - p) * (kDt * coin->_moveSpeed);
    expected = expected + (point - expected) * (kDt * 5.0f);
    EXPECT_NEAR(Distance(coin->transform().position(), expected), 0.0f, 1e-4f);

    engine::GameObject* other = Make("Stranger", coin->transform().position());
    other->AddComponent<engine::SphereCollider>();
    engine::Ref<engine::GameObject> go(&coin->gameObject());
    Step(1);
    ASSERT_TRUE(go) << "only the target's tag destroys the coin";
    player->transform().SetPosition(coin->transform().position());
    Step(2);
    EXPECT_FALSE(go);
}

TEST_F(CoinMoveTest, CoinWithoutATargetStaysWhereItIs) {
    CoinMove* coin = MakeCoin({0, 0, 40}, "Nobody");
    Step(30);
    EXPECT_EQ(coin->transform().position(), Vec3(0, 0, 40));
    EXPECT_TRUE(coin->gameObject().activeSelf());
}

}  // namespace
}  // namespace skycrowd
