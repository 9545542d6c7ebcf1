#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/scene/World.h"
#include "tests/engine/scene/Probe.h"

namespace {

using engine::EulerToQuat;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
    EXPECT_NEAR(got.z, want.z, kEps) << what;
}
// Same rotation: q and -q are equal, so compare what they do to two axes.
void ExpectSameRotation(Quat got, Quat want, const char* what) {
    ExpectNear(got * Vec3(0, 0, 1), want * Vec3(0, 0, 1), what);
    ExpectNear(got * Vec3(0, 1, 0), want * Vec3(0, 1, 0), what);
}

class TransformTest : public ::testing::Test, public enginetest::WorldFixture {
  protected:
    // root at (10, 0, 0), turned 90° about y, scale 2; mid one unit along root's local x; leaf one along
    // mid's z.
    void SetUp() override {
        root = &Make("Root")->transform();
        mid = &Make("Mid", root)->transform();
        leaf = &Make("Leaf", mid)->transform();
        root->SetLocalPosition({10, 0, 0});
        root->SetLocalRotation(EulerToQuat({0, 90, 0}));
        root->SetLocalScale({2, 2, 2});
        mid->SetLocalPosition({1, 0, 0});
        mid->SetLocalRotation(EulerToQuat({0, 90, 0}));
        mid->SetLocalScale({1, 3, 1});
        leaf->SetLocalPosition({0, 0, 1});
    }
    Transform* root = nullptr;
    Transform* mid = nullptr;
    Transform* leaf = nullptr;
};

TEST_F(TransformTest, WorldPoseComposesThroughNestedParents) {
    // Root's +x points to world -z; mid's +z (turned 180° in total) points to world -z... traced by hand:
    // mid = (10,0,0) + R90 * (2 * (1,0,0)) = (10, 0, -2); leaf = mid + R180 * (2 * (0,0,1)) = (10, 0, -4).
    ExpectNear(mid->position(), {10, 0, -2}, "mid position");
    ExpectNear(leaf->position(), {10, 0, -4}, "leaf position");
    ExpectSameRotation(leaf->rotation(), EulerToQuat({0, 180, 0}), "leaf rotation");
    ExpectNear(leaf->lossyScale(), {2, 6, 2}, "leaf scale");
    ExpectNear(leaf->forward(), {0, 0, -1}, "leaf forward");
    ExpectNear(root->TransformPoint({0, 0, 1}), {12, 0, 0}, "TransformPoint");
    ExpectNear(root->InverseTransformPoint({12, 0, 0}), {0, 0, 1}, "InverseTransformPoint");
}

TEST_F(TransformTest, ChildrenFollowWhenAParentMoves) {
    const Vec3 before = leaf->position();  // caches the world pose
    const auto version = leaf->version();
    root->SetLocalPosition({10, 5, 0});
    ExpectNear(leaf->position(), before + Vec3(0, 5, 0), "after moving root");
    EXPECT_GT(leaf->version(), version);
    (void)mid->position();
    root->SetLocalRotation(engine::kIdentity);
    // Without root's turn: mid = (10,5,0) + 2*(1,0,0); leaf = mid + R90 * (2*(0,0,1)) = mid + (2,0,0).
    ExpectNear(mid->position(), {12, 5, 0}, "mid after turning root");
    ExpectNear(leaf->position(), {14, 5, 0}, "leaf after turning root");
}

TEST_F(TransformTest, WorldSettersWriteTheMatchingLocalValues) {
    leaf->SetPosition({1, 2, 3});
    ExpectNear(leaf->position(), {1, 2, 3}, "position read back");
    ExpectNear(mid->TransformPoint(leaf->localPosition()), {1, 2, 3}, "local agrees with parent");
    const Quat want = EulerToQuat({30, 45, 0});
    leaf->SetRotation(want);
    ExpectSameRotation(leaf->rotation(), want, "rotation read back");
    ExpectSameRotation(mid->rotation() * leaf->localRotation(), want, "local rotation agrees with parent");
    ExpectNear(leaf->position(), {1, 2, 3}, "rotation leaves position");
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalPoseAsAsked) {
    struct Case {
        bool worldPositionStays;
        Vec3 position;  // leaf's world position afterwards
        Vec3 localPosition;
        Vec3 scale;
    };
    // Leaf moves from mid to root: with the world pose kept it stays at (10,0,-4); with the local pose kept
    // its (0,0,1) is read in root's frame: (10,0,0) + R90 * (0,0,2) = (12,0,0).
    const Case cases[] = {
        {true, {10, 0, -4}, {2, 0, 0}, {2, 6, 2}},
        {false, {12, 0, 0}, {0, 0, 1}, {2, 2, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.worldPositionStays ? "world pose stays" : "local pose stays");
        SetUp();
        const Quat worldRotation = leaf->rotation();
        leaf->SetParent(root, k.worldPositionStays);
        EXPECT_EQ(leaf->parent(), root);
        EXPECT_EQ(root->childCount(), 2u);
        EXPECT_EQ(mid->childCount(), 0u);
        ExpectNear(leaf->position(), k.position, "position");
        ExpectNear(leaf->localPosition(), k.localPosition, "local position");
        ExpectNear(leaf->lossyScale(), k.scale, "scale");
        if (k.worldPositionStays)
            ExpectSameRotation(leaf->rotation(), worldRotation, "rotation");
        else
            ExpectSameRotation(leaf->localRotation(), engine::kIdentity, "local rotation");
    }
}

TEST_F(TransformTest, DetachingToTheRootKeepsTheWorldPose) {
    leaf->SetParent(nullptr);
    EXPECT_EQ(leaf->parent(), nullptr);
    ExpectNear(leaf->localPosition(), {10, 0, -4}, "local is now world");
    ExpectNear(leaf->localScale(), {2, 6, 2}, "scale");
    const auto& roots = leaf->gameObject().scene()->rootObjects();
    EXPECT_NE(std::find(roots.begin(), roots.end(), &leaf->gameObject()), roots.end());
    // And back under a parent: no longer a root.
    leaf->SetParent(mid);
    EXPECT_EQ(std::find(roots.begin(), roots.end(), &leaf->gameObject()), roots.end());
    ExpectNear(leaf->position(), {10, 0, -4}, "world pose kept on the way back");
}

TEST_F(TransformTest, SetParentRefusesCycles) {
#ifdef NDEBUG
    root->SetParent(leaf);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(leaf->childCount(), 0u);
#else
    EXPECT_DEATH(root->SetParent(leaf), "cycle");
#endif
}

TEST_F(TransformTest, FindWalksANamePath) {
    Transform* other = &Make("Leaf", root)->transform();  // same name, other branch
    struct Case {
        const char* path;
        Transform* want;
    };
    const Case cases[] = {
        {"Mid", mid},
        {"Mid/Leaf", leaf},
        {"Leaf", other},
        {"Mid/Nope", nullptr},
        {"Nope/Leaf", nullptr},
        {"Leaf/Mid", nullptr},
        {"Mid/Leaf/Deeper", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(root->Find(k.path), k.want) << k.path;
    EXPECT_EQ(leaf->root(), root);
    EXPECT_TRUE(leaf->IsChildOf(*root));
    EXPECT_FALSE(root->IsChildOf(*leaf));
    EXPECT_EQ(other->GetSiblingIndex(), 1);
}

TEST_F(TransformTest, ParentInAnotherSceneMovesTheSubtreeThere) {
    engine::Scene* first = root->gameObject().scene();
    engine::Scene* second = world.scenes().CreateScene("Second");
    engine::GameObject* holder = world.CreateObject("Holder", second);
    mid->SetParent(&holder->transform());
    EXPECT_EQ(mid->gameObject().scene(), second);
    EXPECT_EQ(leaf->gameObject().scene(), second);
    EXPECT_EQ(root->gameObject().scene(), first);
    EXPECT_EQ(first->objectCount(), 1u);
    EXPECT_EQ(second->objectCount(), 3u);
}

// The cached world poses and the versions against a recomputation from the local values, over a long
// random run of moves, reparenting, destruction and partial reads: a transform left clean after an ancestor
// moved, or a version that stays put while the pose changed (or moves while nothing did), shows up here.
// Only some transforms are read after each step, so that moves land on subtrees that are partly dirty.
engine::Mat4 Expected(const Transform& t) {
    const engine::Mat4 local = glm::translate(engine::Mat4(1.0f), t.localPosition()) *
                               glm::mat4_cast(t.localRotation()) *
                               glm::scale(engine::Mat4(1.0f), t.localScale());
    return t.parent() ? Expected(*t.parent()) * local : local;
}

bool Within(const Transform& t, const Transform& ancestor) {
    return t.IsChildOf(ancestor);
}

TEST_F(TransformTest, CachedPosesAndVersionsFollowEveryChangeAboveThem) {
    std::mt19937 rng(1234);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) {
        return std::size_t(std::uniform_int_distribution<int>(0, int(n) - 1)(rng));
    };
    std::vector<engine::Ref<engine::GameObject>> objects{&root->gameObject(), &mid->gameObject(),
                                                         &leaf->gameObject()};
    for (int i = 0; i < 14; ++i) {
        Transform* parent = i % 3 == 0 ? nullptr : &objects[pick(objects.size())]->transform();
        objects.emplace_back(Make("Node" + std::to_string(i), parent));
    }
    auto live = [&] {
        std::vector<Transform*> out;
        for (const auto& o : objects)
            if (engine::GameObject* go = o.get(); go && !go->destroyRequested())
                out.push_back(&go->transform());
        return out;
    };
    for (int step = 0; step < 3000; ++step) {
        std::vector<Transform*> nodes = live();
        ASSERT_GE(nodes.size(), 3u);
        std::vector<std::uint64_t> before;
        std::vector<engine::Ref<engine::GameObject>> refs;
        for (Transform* t : nodes) {
            before.push_back(t->version());
            refs.emplace_back(&t->gameObject());
        }
        Transform* moved = nodes[pick(nodes.size())];
        const Vec3 p(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
        const Quat q = EulerToQuat({uniform(0, 360), uniform(0, 360), uniform(0, 360)});
        bool changes = true;
        switch (pick(9)) {
            case 0:
                moved->SetLocalPosition(p);
                break;
            case 1:
                moved->SetLocalRotation(q);
                break;
            case 2:
                moved->SetLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)});
                break;
            case 3:
                moved->SetPosition(p);
                break;
            case 4:
                moved->SetPositionAndRotation(p, q);
                break;
            case 5: {
                Transform* to = nodes[pick(nodes.size())];
                if (to == moved || Within(*to, *moved)) to = nullptr;
                if (to == moved->parent()) {
                    changes = false;  // the same parent: nothing happens
                    break;
                }
                moved->SetParent(to, pick(2) == 0);
                break;
            }
            case 6:
                // Gone at the end of the frame, with its subtree; the rest must not notice.
                if (nodes.size() > 8 && moved != root) {
                    world.Destroy(&moved->gameObject());
                    Step(1);
                    changes = false;
                    moved = nullptr;
                    break;
                }
                changes = false;
                break;
            default:
                changes = false;
                break;  // a frame of reads only
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (!refs[i]) continue;  // gone with the destroyed subtree
            Transform* t = nodes[i];
            const bool under = changes && moved && (t == moved || Within(*t, *moved));
            if (under)
                EXPECT_NE(t->version(), before[i]) << "step " << step << ": " << t->gameObject().name();
            else
                EXPECT_EQ(t->version(), before[i]) << "step " << step << ": " << t->gameObject().name();
        }
        for (Transform* t : live()) {
            if (pick(3) != 0) continue;
            ASSERT_EQ(t->localToWorld(), Expected(*t)) << "step " << step << ": " << t->gameObject().name();
            ASSERT_EQ(t->position(), Vec3(Expected(*t)[3])) << "step " << step;
        }
    }
}

}  // namespace

namespace {

// Children set in world space reuse their parent's inverse world rotation until a change above them: after
// every kind of change the local rotation written must be the one worked out afresh, to the bit.
TEST_F(TransformTest, WorldSettersFollowEveryChangeToTheParentsRotation) {
    Transform* other = &Make("Other")->transform();
    other->SetLocalRotation(EulerToQuat({10, 20, 30}));
    struct Case {
        const char* what;
        void (*change)(Transform& root, Transform& mid, Transform& other);
    };
    const Case cases[] = {
        {"parent turned",
         [](Transform&, Transform& m, Transform&) {
             m.SetLocalRotation(EulerToQuat({0, 30, 5}));
         }},
        {"parent turned in world space",
         [](Transform&, Transform& m, Transform&) {
             m.SetRotation(EulerToQuat({15, 0, 40}));
         }},
        {"parent posed",
         [](Transform&, Transform& m, Transform&) {
             m.SetPositionAndRotation({1, 2, 3}, EulerToQuat({70, 10, 0}));
         }},
        {"grandparent turned",
         [](Transform& r, Transform&, Transform&) {
             r.SetLocalRotation(EulerToQuat({5, 200, 0}));
         }},
        {"parent moved only",
         [](Transform&, Transform& m, Transform&) {
             m.SetLocalPosition({4, 0, 1});
         }},
        {"parent scaled",
         [](Transform&, Transform& m, Transform&) {
             m.SetLocalScale({2, 1, 0.5f});
         }},
        {"parent reparented", [](Transform&, Transform& m, Transform& o) { m.SetParent(&o, false); }},
        {"parent back at the root", [](Transform&, Transform& m, Transform&) { m.SetParent(nullptr, true); }},
    };
    const Quat want = EulerToQuat({30, 45, 10});
    for (const Case& c : cases) {
        leaf->SetRotation(want);  // the inverse is kept from here
        c.change(*root, *mid, *other);
        leaf->SetRotation(want);
        EXPECT_EQ(leaf->localRotation(), engine::NormalizeSafe(glm::inverse(mid->rotation()) * want))
            << c.what;
        leaf->SetPositionAndRotation({1, 1, 1}, want);
        EXPECT_EQ(leaf->localRotation(), engine::NormalizeSafe(glm::inverse(mid->rotation()) * want))
            << c.what;
        ExpectSameRotation(leaf->rotation(), want, c.what);
    }
}

}  // namespace

namespace {

struct Listener final : engine::MoveWatcher {
    int heard = 0;
    void Moved() override { ++heard; }
};

// Watchers on some nodes of a tree that is moved, scaled, reparented and pruned at random hear of a change
// exactly when their transform's world pose changed (its version moved), and are never told twice for one.
TEST_F(TransformTest, WatchersHearEveryMoveAtOrAboveThemAndNoOther) {
    std::mt19937 rng(99);
    auto pick = [&](std::size_t n) {
        return std::size_t(std::uniform_int_distribution<int>(0, int(n) - 1)(rng));
    };
    std::vector<engine::Ref<engine::GameObject>> objects{&root->gameObject(), &mid->gameObject(),
                                                         &leaf->gameObject()};
    for (int i = 0; i < 20; ++i) {
        Transform* parent = i % 4 == 0 ? nullptr : &objects[pick(objects.size())]->transform();
        objects.emplace_back(Make("Node" + std::to_string(i), parent));
    }
    // One listener per node; every other one watches, two on one node sometimes.
    std::vector<Listener> listeners(objects.size()), extra(objects.size());
    std::vector<bool> watching(objects.size(), false), extraWatching(objects.size(), false);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i % 2 == 0) {
            objects[i]->transform().Watch(listeners[i]);
            watching[i] = true;
        }
        if (i % 5 == 0) {
            objects[i]->transform().Watch(extra[i]);
            extraWatching[i] = true;
        }
    }
    auto alive = [&](std::size_t i) { return objects[i].get() && !objects[i]->destroyRequested(); };
    for (int step = 0; step < 2000; ++step) {
        std::vector<std::size_t> nodes;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (alive(i)) nodes.push_back(i);
        ASSERT_GE(nodes.size(), 3u);
        std::vector<std::uint64_t> before(objects.size(), 0);
        for (std::size_t i : nodes) {
            before[i] = objects[i]->transform().version();
            listeners[i].heard = extra[i].heard = 0;
        }
        Transform& moved = objects[nodes[pick(nodes.size())]]->transform();
        switch (pick(7)) {
            case 0:
                moved.SetLocalPosition({float(pick(9)), 0, 1});
                break;
            case 1:
                moved.SetLocalScale({1, float(1 + pick(3)), 1});
                break;
            case 2:
                moved.SetPositionAndRotation({1, 2, 3}, EulerToQuat({0, float(pick(360)), 0}));
                break;
            case 3: {
                Transform* to = &objects[nodes[pick(nodes.size())]]->transform();
                if (to == &moved || Within(*to, moved)) to = nullptr;
                moved.SetParent(to, pick(2) == 0);
                break;
            }
            case 4: {
                // Watchers leave before their transforms go, as components do when disabled.
                if (nodes.size() <= 10 || &moved == root) break;
                for (std::size_t i : nodes) {
                    Transform& t = objects[i]->transform();
                    if (&t != &moved && !Within(t, moved)) continue;
                    if (watching[i]) t.Unwatch(listeners[i]);
                    if (extraWatching[i]) t.Unwatch(extra[i]);
                    watching[i] = extraWatching[i] = false;
                }
                world.Destroy(&moved.gameObject());
                Step(1);
                break;
            }
            case 5: {
                // Watching changes hands.
                const std::size_t i = nodes[pick(nodes.size())];
                Transform& t = objects[i]->transform();
                if (watching[i])
                    t.Unwatch(listeners[i]);
                else
                    t.Watch(listeners[i]);
                watching[i] = !watching[i];
                break;
            }
            default:
                break;
        }
        for (std::size_t i : nodes) {
            if (!alive(i)) continue;
            const bool changed = objects[i]->transform().version() != before[i];
            const int want = changed ? 1 : 0;
            EXPECT_EQ(watching[i] ? listeners[i].heard : want, want) << "step " << step << ": " << i;
            EXPECT_EQ(extraWatching[i] ? extra[i].heard : want, want) << "step " << step << ": " << i;
        }
        if (HasFailure()) return;
    }
}

// The world matrix is glm's translate × rotate × scale, times the parent's, to the last bit: traces and
// replays compare poses exactly. Signed zeros, negative scales and a chain three deep included; so are
// points carried either way and the normalised rotations.
TEST_F(TransformTest, WorldMatricesAreBitForBitGlmsProduct) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-20.0f, 20.0f);
    const float pick[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -3.25f};
    auto value = [&](int i) { return i % 3 == 0 ? pick[rng() % 6] : any(rng); };
    // Bits, but every NaN alike (a zero scale leaves no inverse; which NaN comes out is the compiler's
    // choice of operand order, in glm's code as in ours).
    auto bitsOf = [](const float* f, int n) {
        std::vector<std::uint32_t> out(std::size_t(n), 0x7fc00000u);
        for (int i = 0; i < n; ++i)
            if (!std::isnan(f[i])) std::memcpy(&out[std::size_t(i)], &f[i], sizeof(float));
        return out;
    };
    auto bits = [&](const engine::Mat4& m) { return bitsOf(&m[0][0], 16); };
    auto bits3 = [&](Vec3 v) { return bitsOf(&v[0], 3); };
    for (int round = 0; round < 200; ++round) {
        const engine::Mat4* above = nullptr;
        for (Transform* t : {root, mid, leaf}) {
            const Vec3 p(value(round), value(round + 1), value(round + 2));
            const Quat q = round % 4 == 0 ? Quat(1, 0, 0, 0) : EulerToQuat({any(rng), any(rng), any(rng)});
            const Vec3 s(value(round + 3), value(round), round % 5 == 0 ? -2.0f : value(round + 2));
            t->SetLocalPosition(p);
            t->SetLocalRotation(q);
            t->SetLocalScale(s);
            // Stored normalised, each component the scalar quotient.
            const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
            const Quat unit(q.w / len, q.x / len, q.y / len, q.z / len);
            const Quat stored = t->localRotation();
            ASSERT_EQ(std::memcmp(&unit, &stored, sizeof unit), 0) << "round " << round;
            const engine::Mat4 local = glm::translate(engine::Mat4(1.0f), p) *
                                       glm::mat4_cast(t->localRotation()) * glm::scale(engine::Mat4(1.0f), s);
            const engine::Mat4 want = above ? *above * local : local;
            ASSERT_EQ(bits(t->localToWorld()), bits(want)) << "round " << round;
            // Points both ways, and a world position set under the parent, as glm's m * (p, 1).
            const Vec3 v(value(round + 1), any(rng), value(round));
            ASSERT_EQ(bits3(t->TransformPoint(v)), bits3(Vec3(want * engine::Vec4(v, 1.0f))));
            ASSERT_EQ(bits3(t->InverseTransformPoint(v)),
                      bits3(Vec3(glm::inverse(want) * engine::Vec4(v, 1.0f))));
            if (above) {
                t->SetPosition(v);
                ASSERT_EQ(bits3(t->localPosition()),
                          bits3(Vec3(glm::inverse(*above) * engine::Vec4(v, 1.0f))));
            }
            above = &t->localToWorld();
        }
    }
}

// Rotations are stored normalised, each component the quotient by the length, whether the length comes out
// exactly 1 (most do, and skip the division) or not: around unit length, and far from it.
TEST_F(TransformTest, StoredRotationsAreTheExactQuotients) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    int unit = 0, other = 0;
    for (int i = 0; i < 4000; ++i) {
        Quat q(any(rng), any(rng), any(rng), any(rng));
        const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
        if (i % 4 != 0) q = Quat(q.w / len, q.x / len, q.y / len, q.z / len);  // near unit length
        const float s = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
        const float l = std::sqrt(s);
        (l == 1.0f ? unit : other) += 1;
        const Quat want(q.w / l, q.x / l, q.y / l, q.z / l);
        leaf->SetLocalRotation(q);
        const Quat got = leaf->localRotation();
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "case " << i << ", squared length " << s;
    }
    EXPECT_GT(unit, 100) << "lengths of exactly 1 seen";
    EXPECT_GT(other, 100) << "other lengths seen";
}

}  // namespace
