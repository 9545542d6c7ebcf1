// Baseline: the crowd benchmark's track built straight in Bullet (kinematic capsules moved each step
// past 40 static trigger boxes, explicit filter groups, touching manifolds counted), to set the cost of the
// physics system's own bookkeeping apart from Bullet's.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Steps a Bullet world by hand and reports the time of each frame. Gates and capsules are built
// once, then each iteration moves the crowd on, runs one step and counts the touching pairs, all
// inside the timed span. The dimensions match those in PhysicsBench.cpp, so the two results can be
// set side by side.
void BM_BareBulletCrowd(benchmark::State& state) {
    const int figures = int(state.range(0));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    // Bullet now refreshes bounds for active objects only, so the capsules must stay active for
    // their moves to reach the broadphase.
    world.setForceUpdateAllAabbs(false);

    btBoxShape gateShape(btVector3(6, 2, 0.25f));
    std::vector<std::unique_ptr<btCollisionObject>> gates;
    for (int g = 0; g < 40; ++g) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&gateShape);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 2, float(g + 1) * 10.0f)));
        // Group 1 with mask -1 accepts any pair. Bullet's default filters would reject kinematic
        // against static, and no gate would be touched.
        world.addCollisionObject(o.get(), 1, -1);
        gates.push_back(std::move(o));
    }
    // Bullet's capsule height leaves out the caps: 1.1 + 2 × 0.35 = 1.8 in all.
    btCapsuleShape capsuleShape(0.35f, 1.1f);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < figures; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &capsuleShape);
        auto b = std::make_unique<btRigidBody>(info);
        // Zero mass makes the body static; the flag has to be cleared before the body is added, or
        // the world would treat it as static.
        b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        world.addRigidBody(b.get(), 1, -1);
        b->setActivationState(DISABLE_DEACTIVATION);
        bodies.push_back(std::move(b));
    }
    float distance = 0;
    const float rows = float((figures + 7) / 8);
    auto place = [&] {
        for (int i = 0; i < figures; ++i) {
            const int lane = i % 8, row = i / 8;
            bodies[std::size_t(i)]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(),
                            btVector3((float(lane) - 3.5f) * 1.2f, 0.9f, distance - float(row) * 1.5f)));
        }
    };
    place();
    world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
    std::size_t touching = 0;
    for (auto _ : state) {
        distance += 10.0f / 60.0f;
        if (distance - rows * 1.5f > 410.0f) distance = 0;  // Bullet alone has no sweeps: a jump back is free
        const auto t0 = std::chrono::steady_clock::now();
        place();
        world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
        // Overlapping bounds are enough for a manifold to exist, so those without contact points
        // are not counted.
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
            if (dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0) ++touching;
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(touching);
    // The world holds plain pointers, and the vectors are destroyed before it.
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& g : gates) world.removeCollisionObject(g.get());
    state.counters["bodies"] = double(figures);
    state.counters["per_body"] = benchmark::Counter(
        double(figures), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BareBulletCrowd)->Arg(40)->Arg(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
