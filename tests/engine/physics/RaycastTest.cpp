// Ray casts: nearest hit among the layers asked for, with collider, point, normal and distance.
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

LayerMask Layers(std::initializer_list<int> layers) {
    LayerMask m;
    for (int l : layers) m.value |= 1u << l;
    return m;
}

// Along +z from the origin: a trigger on layer 3 at z = 2, a plate on layer 5 at z = 5, a wall on layer 6
// at z = 9 (each 1 unit thick).
class RaycastTest : public PhysicsTest {
  protected:
    void SetUp() override {
        trigger = Box("Trigger", {0, 0, 2}, {2, 2, 1}, true);
        plate = Box("Plate", {0, 0, 5}, {2, 2, 1});
        wall = Box("Wall", {0, 0, 9}, {2, 2, 1});
        trigger->gameObject().SetLayer(3);
        plate->gameObject().SetLayer(5);
        wall->gameObject().SetLayer(6);
    }
    BoxCollider* trigger = nullptr;
    BoxCollider* plate = nullptr;
    BoxCollider* wall = nullptr;
};

TEST_F(RaycastTest, NearestHitOnTheMaskedLayers) {
    struct Case {
        const char* what;
        LayerMask mask;
        bool hitTriggers;
        float maxDistance;
        const char* expected;  // null: no hit
        float distance;
    };
    const Case cases[] = {
        {"everything", Layers({3, 5, 6}), true, 1e9f, "Trigger", 1.5f},
        {"triggers skipped", Layers({3, 5, 6}), false, 1e9f, "Plate", 4.5f},
        {"plate layer only", Layers({5}), true, 1e9f, "Plate", 4.5f},
        {"wall behind the plate", Layers({6}), true, 1e9f, "Wall", 8.5f},
        {"too short for the plate", Layers({5}), true, 4.0f, nullptr, 0},
        {"no such layer", Layers({7}), true, 1e9f, nullptr, 0},
        {"empty mask", LayerMask{}, true, 1e9f, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found =
            Physics::Raycast(world, {0.3f, -0.2f, 0}, {0, 0, 2}, c.maxDistance, c.mask, hit, c.hitTriggers);
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.x, 0.3f, 1e-3f);
        EXPECT_NEAR(hit.point.y, -0.2f, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
}

TEST_F(RaycastTest, SeesTheSceneAsItIsNow) {
    // No frame has run: the cast brings the physics world up to date itself.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, 100, Layers({5}), hit));
    EXPECT_EQ(hit.collider, plate);
    // Moved, scaled and disabled between frames.
    plate->transform().SetPosition({0, 0, 6});
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, 100, Layers({5}), hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    plate->transform().SetLocalScale({1, 1, 3});
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, 100, Layers({5}), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    plate->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, 100, Layers({5}), hit));
    // Another layer for the wall.
    wall->gameObject().SetLayer(5);
    ASSERT_TRUE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, 100, Layers({5}), hit));
    EXPECT_EQ(hit.collider, wall);
}

TEST_F(RaycastTest, SpheresCapsulesAndOffsetCentres) {
    // Down onto shapes on layer 1 at x = 20, 25, 30.
    SphereCollider* ball = Sphere("Ball", {20, 0, 0}, 0.5f);
    ball->transform().SetLocalScale({2, 1, 1});  // radius follows the largest axis: 1
    GameObject* pill = Object("Pill", {25, 0, 0});
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->radius = 0.25f;
    capsule->height = 2.0f;
    capsule->direction = 1;
    capsule->center = {0, 1, 0};
    BoxCollider* offsetBox = Box("Offset", {30, 0, 0}, {1, 1, 1});
    offsetBox->center = {0, -2, 0};
    offsetBox->gameObject().AddComponent<Rigidbody>()->isKinematic = true;  // an offset inside a body
    for (Component* c : {static_cast<Component*>(ball), static_cast<Component*>(capsule),
                         static_cast<Component*>(offsetBox)})
        c->gameObject().SetLayer(1);

    struct Case {
        float x;
        const Collider* expected;
        float topY;
    };
    const Case cases[] = {{20, ball, 1.0f}, {25, capsule, 2.0f}, {30, offsetBox, -1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(world, {c.x, 10, 0}, {0, -1, 0}, 100, Layers({1}), hit));
        EXPECT_EQ(hit.collider, c.expected);
        EXPECT_NEAR(hit.point.y, c.topY, 1e-2f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    }
}

TEST_F(RaycastTest, ZeroDirectionOrLengthHitsNothing) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 0}, 100, Layers({3, 5, 6}), hit));
    EXPECT_FALSE(Physics::Raycast(world, {0, 0, 0}, {0, 0, 1}, 0, Layers({3, 5, 6}), hit));
}

}  // namespace
}  // namespace engine::test
