#include "engine/camera/CameraBrain.h"

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraFollow.h"
#include "engine/camera/CameraLookAt.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// 1/16 s: exact in binary, so blend times divide into whole frames.
constexpr float kDt = 0.0625f;

class RigTest : public ::testing::Test {
  protected:
    RigTest() {
        GameObject* go = world.CreateObject("Main Camera");
        go->SetTag("MainCamera");
        camera = go->AddComponent<Camera>();
        brain = go->AddComponent<CameraBrain>();
        target = world.CreateObject("target");
    }
    /// A virtual camera standing at `position` facing `yaw` degrees, without companions.
    VirtualCamera* Fixed(const char* name, Vec3 position, float yaw, float fov, bool active = true) {
        GameObject* go = world.CreateObject(name);
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles({0, yaw, 0});
        go->SetActive(active);
        auto* vcam = go->AddComponent<VirtualCamera>();
        vcam->fieldOfView = fov;
        return vcam;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
    Vec3 cameraPosition() const { return camera->transform().position(); }
    float cameraYaw() const { return camera->transform().eulerAngles().y; }

    World world;
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    GameObject* target = nullptr;
};

TEST_F(RigTest, VirtualCameraPoseFromItsCompanions) {
    struct Case {
        const char* name;
        bool follow, lookAt;
        Vec3 position;  // with the target at (3, 0, 20)
        Vec3 forward;
    };
    const Vec3 own(7, 7, 7);
    const Vec3 aimed = glm::normalize(Vec3(0, -4, 10));  // from (3, 5, 10) to (3, 1, 20)
    const Case cases[] = {
        {"both", true, true, {3, 5, 10}, aimed},
        {"followOnly", true, false, {3, 5, 10}, {0, 0, 1}},
        {"lookAtOnly", false, true, own, glm::normalize(Vec3(3, 1, 20) - own)},
        {"neither", false, false, own, {0, 0, 1}},
    };
    target->transform().SetPosition({3, 0, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = world.CreateObject(c.name);
        go->transform().SetPosition(own);
        auto* vcam = go->AddComponent<VirtualCamera>();
        if (c.follow) {
            auto* f = go->AddComponent<CameraFollow>();
            f->target = target;
            f->followOffset = {0, 5, -10};
        }
        if (c.lookAt) {
            auto* l = go->AddComponent<CameraLookAt>();
            l->target = target;
            l->trackedObjectOffset = {0, 1, 0};
        }
        EXPECT_EQ(vcam->GetFollow() != nullptr, c.follow);
        EXPECT_EQ(vcam->GetLookAt() != nullptr, c.lookAt);
        Step();
        ExpectNear(go->transform().position(), c.position);
        ExpectNear(go->transform().forward(), c.forward);
        EXPECT_NEAR(go->transform().right().y, 0.0f, 1e-5f);  // no roll: world up stays up
        world.Destroy(go);
        Step();
    }
}

TEST_F(RigTest, MainCameraFollowsTheLiveCameraAsItsTargetMoves) {
    VirtualCamera* vcam = Fixed("game", {0, 0, 0}, 0, 42);
    auto* follow = vcam->gameObject().AddComponent<CameraFollow>();
    follow->target = target;
    follow->followOffset = {0, 3, -8};
    auto* lookAt = vcam->gameObject().AddComponent<CameraLookAt>();
    lookAt->target = target;

    Step();  // the first live camera is a cut
    EXPECT_EQ(brain->liveCamera(), vcam);
    EXPECT_FALSE(brain->isBlending());
    ExpectNear(cameraPosition(), {0, 3, -8});
    EXPECT_FLOAT_EQ(camera->fieldOfView, 42.0f);

    for (int i = 1; i <= 3; ++i) {
        target->transform().SetPosition({0, 0, 5.0f * float(i)});
        Step();
        ExpectNear(cameraPosition(), {0, 3, 5.0f * float(i) - 8});
        ExpectNear(camera->transform().forward(), glm::normalize(Vec3(0, -3, 8)));
    }
    // Offsets changed at run time apply on the next frame.
    follow->followOffset = {2, 0, 0};
    Step();
    ExpectNear(cameraPosition(), {2, 0, 15});
}

TEST_F(RigTest, SwitchBlendsFromTheOldPoseOverTheBlendTime) {
    VirtualCamera* a = Fixed("a", {0, 0, 0}, 0, 40);
    VirtualCamera* b = Fixed("b", {10, 0, 0}, 90, 80, false);
    Step();
    ExpectNear(cameraPosition(), {0, 0, 0});

    b->gameObject().SetActive(true);
    struct Expect {
        int frames;  // since the switch; 8 frames = 0.5 s
        float x, yaw, fov;
    };
    // Eased in and out: a quarter of the time covers 0.15625 of the way, half the time half.
    const Expect timeline[] = {{2, 1.5625f, 14.0625f, 46.25f}, {4, 5, 45, 60}, {8, 10, 90, 80}};
    int done = 0;
    for (const Expect& e : timeline) {
        Step(e.frames - done);
        done = e.frames;
        SCOPED_TRACE(e.frames);
        EXPECT_EQ(brain->liveCamera(), b);
        ExpectNear(cameraPosition(), {e.x, 0, 0});
        EXPECT_NEAR(cameraYaw(), e.yaw, 1e-2f);
        EXPECT_NEAR(camera->fieldOfView, e.fov, 1e-3f);
        EXPECT_EQ(brain->isBlending(), e.frames < 8);
    }

    // Back to a mid-way: the new blend starts where the camera is, not at b.
    b->gameObject().SetActive(false);
    Step(4);
    EXPECT_EQ(brain->liveCamera(), a);
    b->gameObject().SetActive(true);
    Step(4);
    // From x = 5 (half way back) towards 10, half of the way.
    ExpectNear(cameraPosition(), {7.5f, 0, 0});
}

TEST_F(RigTest, ZeroBlendTimeCuts) {
    brain->blendTime = 0;
    Fixed("a", {0, 0, 0}, 0, 40);
    VirtualCamera* b = Fixed("b", {10, 0, 0}, 90, 80, false);
    Step();
    b->gameObject().SetActive(true);
    Step();
    EXPECT_FALSE(brain->isBlending());
    ExpectNear(cameraPosition(), {10, 0, 0});
    EXPECT_NEAR(cameraYaw(), 90, 1e-2f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 80.0f);
}

TEST_F(RigTest, BlendEndsOnAMovingCamera) {
    Fixed("a", {0, 0, 0}, 0, 40);
    VirtualCamera* b = Fixed("b", {0, 0, 0}, 0, 40, false);
    b->gameObject().AddComponent<CameraFollow>()->target = target;
    b->GetFollow()->followOffset = {0, 0, 0};
    Step();
    b->gameObject().SetActive(true);
    for (int i = 1; i <= 8; ++i) {
        target->transform().SetPosition({float(i), 0, 0});
        Step();
    }
    ExpectNear(cameraPosition(), {8, 0, 0});
}

TEST_F(RigTest, LiveCameraIsTheLastActivatedThenTheHighestPriority) {
    brain->blendTime = 0;
    VirtualCamera* low = Fixed("low", {1, 0, 0}, 0, 40);
    VirtualCamera* high = Fixed("high", {2, 0, 0}, 0, 40);
    low->priority = 5;
    high->priority = 20;
    Step();  // both activated in the same frame: priority decides
    EXPECT_EQ(brain->liveCamera(), high);

    low->gameObject().SetActive(false);
    low->gameObject().SetActive(true);
    Step();  // activated later than `high`, so it wins despite its priority
    EXPECT_EQ(brain->liveCamera(), low);
    ExpectNear(cameraPosition(), {1, 0, 0});

    low->SetEnabled(false);
    Step();
    EXPECT_EQ(brain->liveCamera(), high);

    high->gameObject().SetActive(false);
    Step();  // nothing live: the main camera holds its pose
    EXPECT_EQ(brain->liveCamera(), nullptr);
    ExpectNear(cameraPosition(), {2, 0, 0});

    brain->blendTime = 0.5f;
    low->SetEnabled(true);
    Step();  // coming back after a gap blends from the held pose
    EXPECT_TRUE(brain->isBlending());
    EXPECT_GT(cameraPosition().x, 1.0f);
    EXPECT_LT(cameraPosition().x, 2.0f);
}

}  // namespace
}  // namespace engine
