// PhysicsSystem::DebugDraw: the wireframe of each collider where the physics world has it, in the colour
// of what it is (triggers apart from solids). No window: the lines are only collected.
#include <limits>

#include "engine/core/DebugGeometry.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

// Puts colliders into a test world, brings the physics world up to date and checks the wireframe
// lines that the debug drawing collects. Lines are picked out by exact colour, then counted and
// reduced to an axis-aligned box that is compared with the expected extents. The table-driven test
// handles one collider at a time, while the last test draws several together and moves one. Both
// call SyncTransforms after a change and before DebugDraw, so the drawing is checked against the
// current scene.
struct Bounds {
    // Starts inside out, so the first point added sets both corners. If no line matches, the
    // infinities remain and ExpectBounds fails on every axis.
    Vec3 lo{std::numeric_limits<float>::infinity()}, hi{-std::numeric_limits<float>::infinity()};
    void Add(Vec3 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

Bounds BoundsOf(const DebugGeometry& g, Color color) {
    Bounds b;
    for (const DebugLine& l : g.lines)
        if (l.color == color) {
            b.Add(l.a);
            b.Add(l.b);
        }
    return b;
}

int LinesIn(const DebugGeometry& g, Color color) {
    int n = 0;
    for (const DebugLine& l : g.lines) n += l.color == color;
    return n;
}

// Bullet draws convex shapes with their collision margin (a few hundredths of a unit).
constexpr float kMargin = 0.06f;

// The margin applies both ways on each axis, so a wireframe that is too small fails just like one
// that is too large.
void ExpectBounds(const Bounds& b, Vec3 lo, Vec3 hi, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.lo[i], lo[i], kMargin) << what << " axis " << i;
        EXPECT_NEAR(b.hi[i], hi[i], kMargin) << what << " axis " << i;
    }
}

enum class Kind { Static, Kinematic, Dynamic };

struct ShapeCase {
    const char* name;
    char shape;  // 'b'ox, 's'phere, 'c'apsule (along y)
    Vec3 position;
    Vec3 size;  // box: its size; sphere: x = radius; capsule: x = radius, y = height
    bool trigger;
    Kind kind;
    Color color;
    // A capsule's height includes its round ends: radius 0.5 and height 3 give {0.5, 1.5, 0.5}.
    Vec3 halfExtent;  // of the drawn wireframe around the position
    int exactLines;   // a box is its 12 edges; 0: more than a few
};

const ShapeCase kShapes[] = {
    {"static box",
     'b',
     {1, 2, 3},
     {2, 4, 6},
     false,
     Kind::Static,
     PhysicsSystem::kStaticColor,
     {1, 2, 3},
     12},
    {"trigger box",
     'b',
     {-5, 0, 10},
     {3, 1, 1},
     true,
     Kind::Static,
     PhysicsSystem::kTriggerColor,
     {1.5f, 0.5f, 0.5f},
     12},
    {"trigger sphere",
     's',
     {0, 7, 0},
     {1.5f, 0, 0},
     true,
     Kind::Static,
     PhysicsSystem::kTriggerColor,
     {1.5f, 1.5f, 1.5f},
     0},
    {"kinematic capsule",
     'c',
     {4, 1, -2},
     {0.5f, 3, 0},
     false,
     Kind::Kinematic,
     PhysicsSystem::kKinematicColor,
     {0.5f, 1.5f, 0.5f},
     0},
    {"dynamic sphere",
     's',
     {0, 20, 0},
     {0.5f, 0, 0},
     false,
     Kind::Dynamic,
     PhysicsSystem::kDynamicColor,
     {0.5f, 0.5f, 0.5f},
     0},
    {"kinematic trigger box",
     'b',
     {0, 0, 0},
     {1, 1, 1},
     true,
     Kind::Kinematic,
     PhysicsSystem::kTriggerColor,
     {0.5f, 0.5f, 0.5f},
     12},
};

class PhysicsDebugDrawTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(PhysicsDebugDrawTest, DrawsEachColliderWhereItIsInTheColourOfItsKind) {
    const ShapeCase& c = GetParam();
    GameObject* go = Object(c.name, c.position);
    Collider* collider = nullptr;
    if (c.shape == 'b') {
        auto* box = go->AddComponent<BoxCollider>();
        box->size = c.size;
        collider = box;
    } else if (c.shape == 's') {
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->radius = c.size.x;
        collider = sphere;
    } else {
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->radius = c.size.x;
        capsule->height = c.size.y;
        collider = capsule;
    }
    collider->isTrigger = c.trigger;
    // A static case gets no Rigidbody at all; the other two differ only in isKinematic.
    if (c.kind != Kind::Static) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->isKinematic = c.kind == Kind::Kinematic;
    }
    physics.SyncTransforms();

    DebugGeometry g;
    physics.DebugDraw(g);
    ASSERT_FALSE(g.lines.empty());
    EXPECT_TRUE(g.triangles.empty());
    // Comparing with the total rejects stray lines of another colour, and means the bounds checked
    // below cover the whole drawing.
    EXPECT_EQ(LinesIn(g, c.color), int(g.lines.size())) << "every line in the colour of its kind";
    if (c.exactLines) {
        EXPECT_EQ(int(g.lines.size()), c.exactLines);
    } else {
        // Twelve is the edge count of a box, so a round shape drawn merely as its bounding box
        // fails here.
        EXPECT_GT(int(g.lines.size()), 12);
    }
    // For the static box, {1, 2, 3} minus and plus {1, 2, 3} gives corners {0, 0, 0} and {2, 4,
    // 6}.
    ExpectBounds(BoundsOf(g, c.color), c.position - c.halfExtent, c.position + c.halfExtent, c.name);

    // Out of the physics world, out of the picture.
    collider->SetEnabled(false);
    physics.SyncTransforms();
    // A separate collector, so lines from the first draw cannot be counted here.
    DebugGeometry after;
    physics.DebugDraw(after);
    EXPECT_TRUE(after.lines.empty());
}

// Test names cannot contain spaces, so "static box" becomes "static_box". Case names must stay
// unique after this replacement.
INSTANTIATE_TEST_SUITE_P(Shapes, PhysicsDebugDrawTest, ::testing::ValuesIn(kShapes), [](const auto& p) {
    std::string n = p.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

TEST_F(PhysicsTest, DebugDrawKeepsTriggersApartAndFollowsMovedColliders) {
    BoxCollider* gate = Box("gate", {0, 3, 20}, {4, 6, 0.5f}, true);
    Box("track", {0, -0.5f, 0}, {10, 1, 100});
    Sphere("unit", {0, 1, 0}, 0.3f);
    physics.SyncTransforms();

    DebugGeometry g;
    physics.DebugDraw(g);
    EXPECT_EQ(LinesIn(g, PhysicsSystem::kTriggerColor), 12) << "the gate's box alone is a trigger";
    ExpectBounds(BoundsOf(g, PhysicsSystem::kTriggerColor), {-2, 0, 19.75f}, {2, 6, 20.25f}, "gate");
    const Bounds solids = BoundsOf(g, PhysicsSystem::kStaticColor);
    // The bounds join both solids: the track gives x, z and the bottom at -1, while the top is the
    // sphere's, 1 + 0.3 = 1.3. Losing either one from the drawing would fail.
    ExpectBounds(solids, {-5, -1, -50}, {5, 1.3f, 50}, "track and unit");

    gate->transform().SetPosition({10, 3, 40});
    physics.SyncTransforms();
    // Leftover lines of the gate's old place would hold the low z at 19.75 instead of 39.75.
    g.Clear();
    physics.DebugDraw(g);
    ExpectBounds(BoundsOf(g, PhysicsSystem::kTriggerColor), {8, 0, 39.75f}, {12, 6, 40.25f}, "moved gate");
}

}  // namespace
}  // namespace engine::test
