// Cost of one physics frame (one 1/60 s step plus contact callbacks) for a crowd running past triggers,
// with and without figure skeletons, and for falling ragdolls. Only PhysicsSystem::Step is timed.
//
// The crowd runs along +z at 10 units/s through 40 trigger gates 10 units apart (a track as the game
// has it); each figure is one kinematic capsule that follows its transform, in 8 lanes. When the crowd
// is past the last gate the scene is built again (untimed). "Bones" adds a skeleton of 11 capsule
// bones per figure on kinematic bodies with their colliders off, joined by character joints, as a living
// figure carries it. Ragdolls: 20 such skeletons turned dynamic, falling onto a ground box, dropped again
// every 90 frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace {

using namespace engine;

constexpr float kSpeed = 10.0f;  // units/s along the track
constexpr int kGates = 40;
constexpr float kGateSpacing = 10.0f;
constexpr int kLanes = 8;

// One bone: its offset from the parent bone, the capsule around it and the axis given to its
// joint.
struct BoneDef {
    int parent;  // index into kBones, −1: the figure root
    Vec3 local;
    int direction;
    float radius, height;
    Vec3 center, axis;
};
// A parent must come before its children, because AddSkeleton looks it up among the bones already
// made. Offsets add up along the chain: entry 4 hangs on 3, 1 and 0, so under an unrotated root at
// the origin it sits at x = -0.2 - 0.35 = -0.55 and y = 1.0 + 0.1 + 0.4 = 1.5.
const BoneDef kBones[] = {
    {-1, {0, 1.0f, 0}, 0, 0.15f, 0.4f, {0, 0, 0}, {0, 1, 0}},
    {0, {0, 0.1f, 0}, 1, 0.14f, 0.5f, {0, 0.2f, 0}, {0, 1, 0}},
    {1, {0, 0.5f, 0}, 1, 0.12f, 0.3f, {0, 0.12f, 0}, {0, 1, 0}},
    {1, {-0.2f, 0.4f, 0}, 0, 0.06f, 0.35f, {-0.17f, 0, 0}, {-1, 0, 0}},
    {3, {-0.35f, 0, 0}, 0, 0.05f, 0.3f, {-0.15f, 0, 0}, {-1, 0, 0}},
    {1, {0.2f, 0.4f, 0}, 0, 0.06f, 0.35f, {0.17f, 0, 0}, {1, 0, 0}},
    {5, {0.35f, 0, 0}, 0, 0.05f, 0.3f, {0.15f, 0, 0}, {1, 0, 0}},
    {0, {-0.1f, -0.05f, 0}, 1, 0.08f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
    {7, {0, -0.45f, 0}, 1, 0.07f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
    {0, {0.1f, -0.05f, 0}, 1, 0.08f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
    {9, {0, -0.45f, 0}, 1, 0.07f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
};
constexpr int kBoneCount = int(std::size(kBones));

// Returns the bodies in the order of kBones, which lets a parent index find both the parent's
// transform and the body to join to. The root object itself gets no body here.
std::vector<Rigidbody*> AddSkeleton(World& world, GameObject& root, bool colliders, bool kinematic) {
    std::vector<GameObject*> bones;
    std::vector<Rigidbody*> bodies;
    for (const BoneDef& d : kBones) {
        Transform& parent = d.parent < 0 ? root.transform() : bones[std::size_t(d.parent)]->transform();
        GameObject* bone = world.CreateChild("Bone", parent);
        bone->transform().SetLocalPosition(d.local);
        auto* rb = bone->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        auto* c = bone->AddComponent<CapsuleCollider>();
        c->direction = d.direction;
        c->radius = d.radius;
        c->height = d.height;
        c->center = d.center;
        c->SetEnabled(colliders);
        // The first bone has no parent bone and so no joint: 11 bodies are held together by 10
        // joints, and a dynamic skeleton can fall freely.
        if (d.parent >= 0) {
            auto* j = bone->AddComponent<CharacterJoint>();
            j->connectedBody = bodies[std::size_t(d.parent)];
            j->axis = d.axis;
            j->swingLimit = 40;
            j->twistLimit = 15;
        }
        bones.push_back(bone);
        bodies.push_back(rb);
    }
    return bodies;
}

// Owns one world and plays it frame by frame. Build makes the whole scene and Frame advances it,
// returning the seconds spent in the physics step alone. The object pointers kept here belong to
// the current world, so Build has to renew them all together.
class Scenario {
  public:
    Scenario(int figures, bool bones, int ragdolls) : figures_(figures), bones_(bones), ragdolls_(ragdolls) {
        Log::SetStderr(false);
        Build();
    }

    // One frame: the crowd moves on, ragdolls are dropped again now and then; only the step is timed.
    double Frame() {
        ++frame_;
        distance_ += kSpeed / 60.0f;
        const float rows = float((figures_ + kLanes - 1) / kLanes);
        // The last row must be past z = 410, 10 units beyond the last gate. 40 figures make 5
        // rows, so the rebuild comes once distance_ exceeds 410 + 7.5 = 417.5. With no figures
        // rows is 0, and the scene is still rebuilt after 410 units.
        if (distance_ - rows * 1.5f > float(kGates + 1) * kGateSpacing) Build();
        PlaceFigures();
        // Every 90 frames is 1.5 s of simulated time. The poses are reset before the clock starts,
        // so only their effect on the step is measured.
        if (!ragdollBodies_.empty() && frame_ % 90 == 0) DropRagdolls();
        const auto t0 = std::chrono::steady_clock::now();
        physics_->Step(1.0f / 60.0f);
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(t1 - t0).count();
    }

    int bodies() const { return bodies_; }

  private:
    void Build() {
        // These lists point into the world that is about to be replaced.
        crowd_.clear();
        ragdollBodies_.clear();
        ragdollStart_.clear();
        bodies_ = 0;
        distance_ = 0;
        world_ = std::make_unique<World>();
        World& world = *world_;
        // The physics system belongs to a particular world, so the pointer is taken again after
        // each rebuild.
        physics_ = &PhysicsSystem::Of(world);
        for (int g = 0; g < kGates; ++g) {
            GameObject* gate = world.CreateObject("Gate");
            gate->transform().SetPosition({0, 2, float(g + 1) * kGateSpacing});
            auto* box = gate->AddComponent<BoxCollider>();
            box->size = {12, 4, 0.5f};
            box->isTrigger = true;
        }
        const int figures = figures_;
        const bool bones = bones_;
        const int ragdolls = ragdolls_;
        for (int i = 0; i < figures; ++i) {
            GameObject* f = world.CreateObject("Figure");
            auto* capsule = f->AddComponent<CapsuleCollider>();
            capsule->radius = 0.35f;
            capsule->height = 1.8f;
            // The centre is half the height, which puts the figure's transform at its feet and the
            // capsule between y = 0 and 1.8.
            capsule->center = {0, 0.9f, 0};
            f->AddComponent<Rigidbody>()->isKinematic = true;
            if (bones) AddSkeleton(world, *f, false, true);
            crowd_.push_back(f);
            // Counts figures and bones but not gates or ground: 40 figures with skeletons give 40
            // × 12 = 480.
            ++bodies_;
            if (bones) bodies_ += kBoneCount;
        }
        if (ragdolls > 0) {
            GameObject* ground = world.CreateObject("Ground");
            // The ground's top is at y = 0 and it spans x from -80 to -40, well away from the
            // track, so ragdolls and crowd do not meet.
            ground->transform().SetPosition({-60, -0.5f, 0});
            ground->AddComponent<BoxCollider>()->size = {40, 1, 40};
        }
        for (int r = 0; r < ragdolls; ++r) {
            GameObject* root = world.CreateObject("Ragdoll");
            // Rows of five, 3 units apart: 20 ragdolls fill x from -66 to -54 and z from -4.5 to
            // 4.5, inside the ground's edges.
            root->transform().SetPosition({float(r % 5) * 3.0f - 66.0f, 3.0f, float(r / 5) * 3.0f - 4.5f});
            // A different yaw for each ragdoll keeps them from all landing in the same pose.
            root->transform().SetLocalEulerAngles({25, float(r) * 37.0f, 0});
            auto bodies = AddSkeleton(world, *root, true, false);
            for (Rigidbody* rb : bodies) {
                ragdollBodies_.push_back(rb);
                // World poses are saved before the first step, while the skeleton still has its
                // built shape.
                ragdollStart_.push_back({rb->transform().position(), rb->transform().rotation()});
            }
            bodies_ += kBoneCount;
        }
        PlaceFigures();
        // The new scene's first step runs here, outside the timed span.
        world.Step(1.0f / 60.0f);
    }

    // Lanes are centred on x = 0, from -4.2 to 4.2, which fits within the 12-unit gates; rows
    // trail 1.5 units apart. Figure 10 is in lane 2, row 1: x = (2 - 3.5) × 1.2 = -1.8 and z =
    // distance_ - 1.5.
    void PlaceFigures() {
        for (std::size_t i = 0; i < crowd_.size(); ++i) {
            const int lane = int(i) % kLanes, row = int(i) / kLanes;
            crowd_[i]->transform().SetPosition(
                {(float(lane) - (kLanes - 1) * 0.5f) * 1.2f, 0, distance_ - float(row) * 1.5f});
        }
    }
    void DropRagdolls() {
        for (std::size_t i = 0; i < ragdollBodies_.size(); ++i) {
            ragdollBodies_[i]->transform().SetPositionAndRotation(ragdollStart_[i].first,
                                                                  ragdollStart_[i].second);
            // Without clearing both velocities the bones would start the new drop with the speed
            // of the last one.
            ragdollBodies_[i]->SetVelocity({0, 0, 0});
            ragdollBodies_[i]->SetAngularVelocity({0, 0, 0});
        }
    }

    int figures_;
    bool bones_;
    int ragdolls_;
    std::unique_ptr<World> world_;
    PhysicsSystem* physics_ = nullptr;
    std::vector<GameObject*> crowd_;
    std::vector<Rigidbody*> ragdollBodies_;
    // Start pose of the body at the same index in ragdollBodies_; the two lists must be filled
    // together.
    std::vector<std::pair<Vec3, Quat>> ragdollStart_;
    float distance_ = 0;
    // Not reset by Build, so the 90-frame rhythm of the drops runs on across rebuilds.
    std::uint64_t frame_ = 0;
    int bodies_ = 0;
};

// The scene is built before the loop, and each iteration reports the time Frame measured, which is
// why the registrations below need UseManualTime. Rebuilds and placement lengthen the run but not
// the result.
void Run(benchmark::State& state, int figures, bool bones, int ragdolls) {
    Scenario s(figures, bones, ragdolls);
    for (auto _ : state) state.SetIterationTime(s.Frame());
    state.counters["bodies"] = double(s.bodies());
    // Time per body and frame.
    state.counters["per_body"] = benchmark::Counter(
        double(s.bodies()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Crowd(benchmark::State& state) {
    Run(state, int(state.range(0)), false, 0);
}
void BM_CrowdWithBones(benchmark::State& state) {
    Run(state, int(state.range(0)), true, 0);
}
void BM_Ragdolls(benchmark::State& state) {
    Run(state, 0, false, int(state.range(0)));
}
// The argument sets the figures only; the 20 ragdolls are fixed. With 40 figures that is 480 + 20
// × 11 = 700 bodies.
void BM_CrowdWithBonesAndRagdolls(benchmark::State& state) {
    Run(state, int(state.range(0)), true, 20);
}

BENCHMARK(BM_Crowd)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdWithBones)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ragdolls)->Arg(20)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdWithBonesAndRagdolls)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
