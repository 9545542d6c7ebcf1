// The sync: whatever changed in the scene since the last step (a pose, through the object itself or a
// parent, a size, a centre, a flag, a layer, an enable) reaches the physics world by the next cast, and the
// sync looks at what changed only.
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

// A row of boxes along x at z = 5, each 1 unit deep, under parents that carry them, and a falling ball
// beside them; a ray along +z at the x of a box sees where it is now. Each case builds its own row, so
// that no change rides on another's.
struct Row : PhysicsTest {
    static constexpr int kCount = 6;
    Row() {
        for (int i = 0; i < kCount; ++i) {
            GameObject* parent = Object("Parent" + std::to_string(i), {float(i) * 3.0f, 0, 0});
            GameObject* go = Object("Box" + std::to_string(i), {float(i) * 3.0f, 0, 5}, &parent->transform());
            auto* box = go->AddComponent<BoxCollider>();
            box->size = {1, 1, 1};
            boxes.push_back(box);
        }
        GameObject* holder = Object("Holder", {-10, 50, 0});
        GameObject* ballObject = Object("Ball", {-10, 50, 0}, &holder->transform());
        ball = ballObject->AddComponent<SphereCollider>();
        ball->radius = 0.5f;
        body = ballObject->AddComponent<Rigidbody>();
        body->isKinematic = true;
        Frames(2);
    }
    void TestBody() override {}
    using PhysicsTest::Frames;
    using PhysicsTest::physics;
    // Distance along +z from z = 0 to the first collider on layer 0 at the box's x; negative: none.
    float Depth(int i, bool hitTriggers = true) {
        RaycastHit hit;
        LayerMask mask;
        mask.value = 1u;
        if (!Physics::Raycast(world, {float(i) * 3.0f, 0, 0}, {0, 0, 1}, 100, mask, hit, hitTriggers))
            return -1.0f;
        return hit.distance;
    }
    std::size_t Visited() const { return physics.Stats().synced; }
    std::vector<BoxCollider*> boxes;
    Rigidbody* body = nullptr;
    SphereCollider* ball = nullptr;
    using PhysicsTest::world;
};

using SyncTest = PhysicsTest;

TEST_F(SyncTest, EveryChangeReachesThePhysicsWorldAndNothingElseIsLookedAt) {
    struct Case {
        const char* what;
        void (*change)(BoxCollider&);
        float depth;          // seen afterwards; negative: nothing is hit
        std::size_t visited;  // by the sync after the change: the changed box, or nothing once it left
        bool hitTriggers = true;
    };
    const Case cases[] = {
        {"moved itself",
         [](BoxCollider& b) {
             b.transform().SetLocalPosition({0, 0, 7});
         },
         6.5f, 1},
        {"moved by its parent",
         [](BoxCollider& b) {
             b.transform().parent()->SetLocalPosition({9, 0, 2});
         },
         6.5f, 1},
        {"scaled by its parent",
         [](BoxCollider& b) {
             b.transform().parent()->SetLocalScale({1, 1, 2});
         },
         9.0f, 1},
        {"reparented in place", [](BoxCollider& b) { b.transform().SetParent(nullptr, true); }, 4.5f, 1},
        {"grown",
         [](BoxCollider& b) {
             b.size = {1, 1, 3};
         },
         3.5f, 1},
        {"one axis grown, then told",
         [](BoxCollider& b) {
             b.size.z = 3;
             b.Changed();
         },
         3.5f, 1},
        {"moved and grown in one frame",
         [](BoxCollider& b) {
             b.transform().SetLocalPosition({0, 0, 7});
             b.size = {1, 1, 3};
         },
         5.5f, 1},
        {"centre moved",
         [](BoxCollider& b) {
             b.center = {0, 0, -1};
         },
         3.5f, 1},
        {"turned trigger, unseen by solids", [](BoxCollider& b) { b.isTrigger = true; }, -1.0f, 1, false},
        {"to another layer", [](BoxCollider& b) { b.gameObject().SetLayer(4); }, -1.0f, 1},
        {"set to what it was",
         [](BoxCollider& b) {
             b.size = {1, 1, 1};
         },
         4.5f, 0},
        {"disabled", [](BoxCollider& b) { b.SetEnabled(false); }, -1.0f, 0},
        {"disabled and enabled again in one frame",
         [](BoxCollider& b) {
             b.SetEnabled(false);
             b.transform().SetLocalPosition({0, 0, 8});
             b.SetEnabled(true);
         },
         7.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        for (int i = 0; i < Row::kCount; ++i) ASSERT_NEAR(row.Depth(i), 4.5f, 1e-3f);
        row.Frames(1);
        EXPECT_EQ(row.Visited(), 0u) << "a quiet frame";
        const int changed = 3;
        c.change(*row.boxes[changed]);
        row.Frames(1);
        EXPECT_EQ(row.Visited(), c.visited);
        for (int i = 0; i < Row::kCount; ++i) {
            SCOPED_TRACE(i);
            const float want = i == changed ? c.depth : 4.5f;
            const float got = row.Depth(i, i == changed ? c.hitTriggers : true);
            if (want < 0)
                EXPECT_LT(got, 0.0f);
            else
                EXPECT_NEAR(got, want, 1e-3f);
        }
        row.Frames(1);
        EXPECT_EQ(row.Visited(), 0u) << "the frame after";
    }
}

// A body is looked at when it or an ancestor moves or one of its fields (or its collider's) changes, and
// then does what the change asks: moves, grows, falls.
TEST_F(SyncTest, BodiesAreLookedAtWhenTheyChange) {
    struct Case {
        const char* what;
        void (*change)(Row&);
        float y;  // of the ball two frames later; NaN: below where it was
    };
    const float kFell = std::nanf("");
    const Case cases[] = {
        {"moved itself",
         [](Row& r) {
             r.body->transform().SetPosition({-10, 60, 0});
         },
         60.0f},
        {"moved by its parent",
         [](Row& r) {
             r.body->transform().parent()->SetPosition({-10, 40, 0});
         },
         40.0f},
        {"its collider grown", [](Row& r) { r.ball->radius = 2.0f; }, 50.0f},
        {"turned dynamic", [](Row& r) { r.body->isKinematic = false; }, kFell},
        {"its mass changed", [](Row& r) { r.body->mass = 3.0f; }, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        row.Frames(1);
        EXPECT_EQ(row.Visited(), 0u);
        c.change(row);
        row.Frames(1);
        EXPECT_EQ(row.Visited(), 1u);
        row.Frames(1);
        const float y = row.body->transform().position().y;
        if (std::isnan(c.y))
            EXPECT_LT(y, 50.0f);
        else
            EXPECT_FLOAT_EQ(y, c.y);
        // The ray down from above meets the ball where the physics world has it.
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(row.world, {-10, 100, 0}, {0, -1, 0}, 200, LayerMask{~0u}, hit));
        EXPECT_EQ(&hit.collider->gameObject(), &row.body->gameObject());
        EXPECT_NEAR(hit.point.y, y + row.ball->radius, 1e-3f);
    }
}

}  // namespace
}  // namespace engine::test
