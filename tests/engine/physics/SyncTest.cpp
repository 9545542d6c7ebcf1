// The sync: whatever changed in the scene since the last step (a pose, through the object itself or a
// parent, a size, a centre, a flag, a layer, an enable) reaches the physics world by the next cast.
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

// A row of boxes along x at z = 5, each 1 unit deep, under parents that carry them; a ray along +z
// at the x of a box sees where it is now. Each case builds its own row, so that no change rides on another's.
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
    std::vector<BoxCollider*> boxes;
};

using SyncTest = PhysicsTest;

TEST_F(SyncTest, EveryChangeReachesThePhysicsWorld) {
    struct Case {
        const char* what;
        void (*change)(BoxCollider&);
        float depth;  // seen afterwards; negative: nothing is hit
        bool hitTriggers = true;
    };
    const Case cases[] = {
        {"moved itself",
         [](BoxCollider& b) {
             b.transform().SetLocalPosition({0, 0, 7});
         },
         6.5f},
        {"moved by its parent",
         [](BoxCollider& b) {
             b.transform().parent()->SetLocalPosition(b.transform().parent()->localPosition() +
                                                      Vec3(0, 0, 2));
         },
         6.5f},
        {"scaled by its parent",
         [](BoxCollider& b) {
             b.transform().parent()->SetLocalScale({1, 1, 2});
         },
         9.0f},
        {"grown",
         [](BoxCollider& b) {
             b.size = {1, 1, 3};
         },
         3.5f},
        {"centre moved",
         [](BoxCollider& b) {
             b.center = {0, 0, -1};
         },
         3.5f},
        {"turned trigger, unseen by solids", [](BoxCollider& b) { b.isTrigger = true; }, -1.0f, false},
        {"to another layer", [](BoxCollider& b) { b.gameObject().SetLayer(4); }, -1.0f},
        {"disabled", [](BoxCollider& b) { b.SetEnabled(false); }, -1.0f},
        {"disabled and enabled again in one frame",
         [](BoxCollider& b) {
             b.SetEnabled(false);
             b.transform().SetLocalPosition({0, 0, 8});
             b.SetEnabled(true);
         },
         7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        for (int i = 0; i < Row::kCount; ++i) ASSERT_NEAR(row.Depth(i), 4.5f, 1e-3f);
        const int changed = 3;
        c.change(*row.boxes[changed]);
        row.Frames(1);
        EXPECT_GE(row.physics.Stats().synced, 1u);
        EXPECT_LE(row.physics.Stats().synced, row.physics.colliderCount() + row.physics.bodyCount());
        for (int i = 0; i < Row::kCount; ++i) {
            SCOPED_TRACE(i);
            const float want = i == changed ? c.depth : 4.5f;
            const float got = row.Depth(i, i == changed ? c.hitTriggers : true);
            if (want < 0)
                EXPECT_LT(got, 0.0f);
            else
                EXPECT_NEAR(got, want, 1e-3f);
        }
    }
}

// A body whose object is moved by the scene is there at once, and its fields reach it: a body turned
// kinematic stops falling.
TEST_F(SyncTest, BodiesFollowMovesAndFieldChanges) {
    GameObject* go = Object("Ball", {0, 10, 0});
    go->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = go->AddComponent<Rigidbody>();
    Frames(10);
    const float fallen = go->transform().position().y;
    EXPECT_LT(fallen, 10.0f);
    EXPECT_GE(physics.Stats().synced, 1u);
    go->transform().SetPosition({0, 20, 0});
    Frames(1);
    EXPECT_GT(go->transform().position().y, 19.0f);
    rb->isKinematic = true;
    Frames(1);
    const float held = go->transform().position().y;
    Frames(10);
    EXPECT_FLOAT_EQ(go->transform().position().y, held);
}

}  // namespace
}  // namespace engine::test
