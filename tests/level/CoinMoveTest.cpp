// Coins flying to the on-screen counter: the counter point, the pull of the target object, vanishing and
// being destroyed on touch, the one trace line of each arrival, and coins dropped where they are earned.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Trace.h"
#include "engine/input/Screen.h"
#include "engine/physics/Collider.h"
#include "level/CoinDrop.h"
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

    // The counter's position is in screen pixels, 540 being the middle of a width of 1080. Camera,
    // counter and player must all exist before a coin is made, because a coin looks them up on
    // creation. The player stands 60 units aside so that it does not pull unless a test moves it.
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
        // With the coin's radius of 0.3 this makes the two touch when their centres are less than
        // 0.8 apart.
        body->radius = 0.5f;
    }
    CoinMove* MakeCoin(Vec3 at, const std::string& tag = "Player") {
        world->BeginBatch();
        engine::GameObject* go = Make("Coin", at);
        auto* trigger = go->AddComponent<engine::SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 0.3f;
        auto* coin = go->AddComponent<CoinMove>();
        // The tag is set before the batch ends because the coin has already found its target
        // object when MakeCoin returns, with no Step in between.
        coin->_targetTag = tag;
        world->EndBatch();
        return coin;
    }
    static float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }
};

TEST_F(CoinMoveTest, CounterPointIsTheWorldPointUnderTheCounterFixedOnCreation) {
    CoinMove* coin = MakeCoin({0, 0, 30});
    const Vec3 point = coin->targetPosition();
    // The third number is the depth: the pixel of the counter is turned into a world point 5 units
    // from the camera.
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
    // Each frame covers a twelfth (kDt * 5) of the distance that is left. The steps keep
    // shrinking, so the coin would never land exactly on the point; the arrival radius is what
    // ends the flight.
    EXPECT_NEAR(Distance(q, p + (point - p) * (kDt * 5.0f)), 0.0f, 1e-4f) << "no pull from a target 60 away";
    float last = Distance(q, point);
    while (coin->gameObject().activeSelf()) {
        // `last` is the distance after the previous frame. A coin that is still active with `last`
        // inside the radius should have vanished in that frame.
        ASSERT_GE(last, coin->_arrivalDistance) << "still shown only while outside the arrival radius";
        Step(1);
        const float now = Distance(coin->transform().position(), point);
        if (coin->gameObject().activeSelf()) {
            EXPECT_LT(now, last);
        }
        last = now;
        // Bounds the loop, so a coin that never arrives fails the test instead of hanging it.
        ASSERT_LT(world->frameCount(), 2000u);
    }
    EXPECT_LT(last, coin->_arrivalDistance);
    EXPECT_NEAR(camera->WorldToScreenPoint(coin->transform().position()).x, 540.0f, 40.0f)
        << "over the counter";
    EXPECT_NEAR(camera->WorldToScreenPoint(coin->transform().position()).y, 1700.0f, 40.0f)
        << "over the counter";
}

// A coin dropped in flight: the camera moves on with the crowd, and the coin still ends over the counter.
TEST_F(CoinMoveTest, ACoinReachesTheCounterOfACameraThatMoves) {
    struct Case {
        const char* name;
        Vec3 velocity;  // of the camera, units a second
    };
    for (const Case c :
         {Case{"forward with a flying crowd", {0, 0, 15}}, Case{"climbing and turning", {4, 3, 10}}}) {
        SCOPED_TRACE(c.name);
        // The previous case left the camera where its flight ended, so each case puts it back
        // before the coin is made.
        camera->transform().SetPosition({0, 10, -10});
        CoinMove* coin = MakeCoin({2, 8, 20});  // the player is 60 away: no pull
        // The Ref turns null if the object is destroyed, which lets the loop and the checks after
        // it tell a destroyed coin from one that is only inactive.
        engine::Ref<engine::GameObject> go(&coin->gameObject());
        Vec3 lastOnScreen{0.0f};
        int frames = 0;
        while (go && go->activeSelf() && frames < 300) {
            // The camera moves before the Step, so the coin updates against the camera of the same
            // frame. At 15 units a second that is 0.25 units a frame.
            camera->transform().SetPosition(camera->transform().position() + c.velocity * kDt);
            Step(1);
            ++frames;
            lastOnScreen = camera->WorldToScreenPoint(go->transform().position());
        }
        ASSERT_TRUE(go);
        EXPECT_FALSE(go->activeSelf()) << "the coin never arrived";
        EXPECT_LT(frames, 120) << "a flight of under two seconds";
        EXPECT_NEAR(lastOnScreen.x, 540.0f, 40.0f);
        EXPECT_NEAR(lastOnScreen.y, 1700.0f, 40.0f);
        // A point behind the camera can project onto the same pixel, so the x and y checks alone
        // would not prove that the coin is in view.
        EXPECT_GT(lastOnScreen.z, 0.0f) << "in front of the camera";
        // An arrived coin is only switched off, so the test removes it before the next case.
        world->Destroy(go.get());
        Step(1);
    }
}

TEST_F(CoinMoveTest, NearTargetPullsTheCoinAndTouchingItDestroysTheCoin) {
    player->transform().SetPosition({3, 0, 40});
    CoinMove* coin = MakeCoin({0, 0, 40});
    // The player is 3 units from the coin, inside this range of 4, so its pull applies in addition
    // to the flight to the counter.
    coin->_distance = 4.0f;
    const Vec3 point = coin->targetPosition();
    const Vec3 p = coin->transform().position();
    Step(1);
    // Two moves follow each other in one frame: first towards the player by kDt * _moveSpeed, then
    // from that result towards the counter point by kDt * 5. The second starts where the first
    // ended, so swapping them gives another position.
    Vec3 expected = p + (Vec3(3, 0, 40) - p) * (kDt * coin->_moveSpeed);
    expected = expected + (point - expected) * (kDt * 5.0f);
    EXPECT_NEAR(Distance(coin->transform().position(), expected), 0.0f, 1e-4f);

    engine::GameObject* other = Make("Stranger", coin->transform().position());
    other->AddComponent<engine::SphereCollider>();
    engine::Ref<engine::GameObject> go(&coin->gameObject());
    Step(1);
    ASSERT_TRUE(go) << "only the target's tag destroys the coin";
    player->transform().SetPosition(coin->transform().position());
    // Two frames leave time for the overlap to be noticed and for the destruction to take effect.
    Step(2);
    EXPECT_FALSE(go);
}

// The counter exists here, yet the coin does not fly to it either: without a target object the
// whole movement is off.
TEST_F(CoinMoveTest, CoinWithoutATargetStaysWhereItIs) {
    CoinMove* coin = MakeCoin({0, 0, 40}, "Nobody");
    Step(30);
    EXPECT_EQ(coin->transform().position(), Vec3(0, 0, 40));
    EXPECT_TRUE(coin->gameObject().activeSelf());
}

// However its flight ends, a coin writes one CoinArrived; a coin that never arrives writes none.
TEST_F(CoinMoveTest, EachCoinWritesOneArrivalWhereverItsFlightEnds) {
    struct Case {
        const char* name;
        Vec3 playerAt;
        const char* tag;
        bool touch;  // the player is moved onto the coin
        int arrivals;
    };
    for (const Case c : {Case{"reaches the counter point", {60, 0, 0}, "Player", false, 1},
                         Case{"touches its target", {3, 0, 40}, "Player", true, 1},
                         Case{"has no target", {60, 0, 0}, "Nobody", false, 0}}) {
        SCOPED_TRACE(c.name);
        int arrivals = 0;
        // The sink holds a reference to the local `arrivals`, so it has to be removed before this
        // pass of the loop ends.
        const int sink = engine::Trace::AddSink([&](const nlohmann::json& line) {
            if (line["event"] == "CoinArrived") {
                ++arrivals;
                EXPECT_TRUE(line["arg"].is_null());
            }
        });
        player->transform().SetPosition(c.playerAt);
        CoinMove* coin = MakeCoin({0, 0, 40}, c.tag);
        engine::Ref<engine::GameObject> go(&coin->gameObject());
        // Ends when the coin is destroyed by a touch, when it switches itself off at the counter,
        // or after 300 frames for the coin that never moves.
        for (int i = 0; i < 300 && go && go->activeSelf(); ++i) {
            // The coin moves in each frame, so the player is put back onto it before each Step.
            if (c.touch) player->transform().SetPosition(go->transform().position());
            Step(1);
        }
        Step(30);  // nothing more once the flight is over
        engine::Trace::RemoveSink(sink);
        EXPECT_EQ(arrivals, c.arrivals);
        if (go) world->Destroy(go.get());
        Step(1);
    }
}

class CoinDropTest : public CoinMoveTest {
  protected:
    CoinDrop* MakeDrop(Vec3 at, int count, float spread, CoinMove* prototype) {
        engine::GameObject* go = Make("Earner", at);
        auto* drop = go->AddComponent<CoinDrop>();
        drop->coin = prototype;
        drop->count = count;
        drop->spread = spread;
        // The ring is centred on the earner's position plus this offset: an earner at (2, 3, 40)
        // drops around (2, 4, 40).
        drop->offset = {0, 1, 0};
        return drop;
    }
    // Searches the whole world, so the prototype is in the result as well and the tests must allow
    // for it.
    std::vector<CoinMove*> Coins() {
        std::vector<CoinMove*> all;
        world->ForEachObject([&](engine::GameObject& go) {
            if (auto* c = go.GetComponent<CoinMove>()) all.push_back(c);
        });
        return all;
    }
};

TEST_F(CoinDropTest, ADropMakesItsCoinsOnARingAroundTheEarnerThatOutliveIt) {
    // With no object tagged "Nobody" the dropped coins have no target and stay put, so the
    // positions read after the Step are still those where they were dropped.
    CoinMove* prototype = MakeCoin({0, -50, 0}, "Nobody");
    CoinDrop* drop = MakeDrop({2, 3, 40}, 6, 2.0f, prototype);
    engine::Ref<engine::GameObject> earner(&drop->gameObject());
    drop->Drop();
    // The earner goes in the same frame as the drop; coins parented to it would disappear with it.
    world->Destroy(earner.get());
    Step(1);
    std::vector<Vec3> at;
    for (CoinMove* c : Coins())
        if (c != prototype) at.push_back(c->transform().position());
    ASSERT_EQ(at.size(), 6u) << "the coins are not the earner's children";
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_LE(Distance(at[i], {2, 4, 40}), 2.0f + 1e-4f);
        EXPECT_FLOAT_EQ(at[i].z, 40.0f) << "the ring faces the camera's way";
        for (std::size_t j = 0; j < i; ++j) EXPECT_GT(Distance(at[i], at[j]), 0.1f) << "no two on one spot";
    }
}

TEST_F(CoinDropTest, NothingDropsWithoutACoinOrWithACountOfZero) {
    CoinMove* prototype = MakeCoin({0, -50, 0}, "Nobody");
    MakeDrop({0, 0, 40}, 3, 1.0f, nullptr)->Drop();
    MakeDrop({0, 0, 40}, 0, 1.0f, prototype)->Drop();
    Step(1);
    // The one coin left is the prototype itself.
    EXPECT_EQ(Coins().size(), 1u);
}

}  // namespace
}  // namespace skycrowd
