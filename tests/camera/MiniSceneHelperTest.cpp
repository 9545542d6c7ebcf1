/*
 * Checks a mini scene that is shown and hidden on request and takes the main camera to one of its
 * anchors. SetCamera makes the chosen anchor the camera's parent, then either snaps the camera
 * onto it at once or glides there over the following world steps, and calls back on arrival.
 * Hiding the scene ends a glide for good, without the callback. The fixture builds a camera and
 * two anchors, lets the first frame hide the scene, shows it again, and gathers logged errors
 * through a sink.
 */
#include "camera/MiniSceneHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/RegisterCameraRig.h"
#include "engine/camera/Camera.h"
#include "engine/content/Methods.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

constexpr float kDt = 1.0f / 60.0f;

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The dot product of two unit quaternions is the cosine of half the angle between them: 90 degrees
// apart gives 0.707, and 2 * 45 = 90. The absolute value is needed because q and -q are the same
// rotation, and the cap at 1 because rounding just above it would make acos return NaN.
float AngleBetween(engine::Quat a, engine::Quat b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

struct MiniSceneHelperTest : ::testing::Test {
    engine::World world;
    engine::GameObject* cameraObject = world.CreateObject("Main Camera");
    engine::GameObject* sceneRoot = world.CreateObject("mini scene");
    MiniSceneHelper* helper = sceneRoot->AddComponent<MiniSceneHelper>();
    std::vector<engine::GameObject*> anchors;
    std::vector<std::string> errors;
    int sink = 0;

    void SetUp() override {
        engine::Log::SetStderr(false);
        // The sink captures this fixture, so TearDown has to remove it before the fixture is gone.
        // Each line is stored as a string of its own, since a string_view does not keep its text
        // alive.
        sink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Error) errors.emplace_back(line);
        });
        cameraObject->SetTag("MainCamera");
        cameraObject->AddComponent<engine::Camera>();
        cameraObject->transform().SetPosition({0, 10, -10});
        cameraObject->transform().SetEulerAngles({30, 0, 0});
        const engine::Vec3 places[] = {{5, 1, 0}, {-5, 2, 8}};
        for (engine::Vec3 p : places) {
            engine::GameObject* a = world.CreateChild("anchor", sceneRoot->transform());
            a->transform().SetPosition(p);
            a->transform().SetEulerAngles({0, 90, 0});
            // The order of adding sets the index that SetCamera takes: 0 is the anchor at (5, 1,
            // 0), 1 the one at (-5, 2, 8).
            helper->CameraPositions.emplace_back(a);
            anchors.push_back(a);
        }
        world.Step(kDt);  // the first frame hides the mini scene
        // This has to follow the step above: shown any earlier, the scene would be hidden again by
        // its first frame.
        helper->StartScene();
    }
    void TearDown() override {
        engine::Log::RemoveSink(sink);
        engine::Log::SetStderr(true);
    }
};

TEST_F(MiniSceneHelperTest, StartsHiddenAndIsSwitchedByItsSceneOperations) {
    // The operations below are called by their names as text, so the components are registered
    // first.
    RegisterCameraRigComponents();
    helper->StopScene();
    EXPECT_FALSE(sceneRoot->activeSelf());
    ASSERT_TRUE(engine::Methods::Invoke(*helper, "StartScene"));
    EXPECT_TRUE(sceneRoot->activeSelf());
    ASSERT_TRUE(engine::Methods::Invoke(*helper, "StopScene"));
    EXPECT_FALSE(sceneRoot->activeSelf());
}

TEST_F(MiniSceneHelperTest, TimeZeroSnapsAndCallsBackInTheSameCall) {
    int calls = 0;
    helper->SetCamera(1, 0.0f, [&] { ++calls; });
    // No world step lies between the call and this check, so the callback must have run inside
    // SetCamera.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cameraObject->transform().parent(), &anchors[1]->transform());
    // Exact equality holds because the camera sits right on its parent. The world pose below
    // passes through the parent's transform and so gets a tolerance.
    EXPECT_EQ(cameraObject->transform().localPosition(), engine::Vec3(0.0f));
    ExpectNear(cameraObject->transform().position(), {-5, 2, 8});
    EXPECT_LT(AngleBetween(cameraObject->transform().rotation(), anchors[1]->transform().rotation()), 0.01f);
    helper->SetCamera(0, 0.0f);  // no callback is fine
    EXPECT_EQ(cameraObject->transform().parent(), &anchors[0]->transform());
}

TEST_F(MiniSceneHelperTest, AGlideKeepsTheWorldPoseAtFirstAndCallsBackAfterItsLastStep) {
    const engine::Vec3 startPosition = cameraObject->transform().position();
    const engine::Quat startRotation = cameraObject->transform().rotation();
    int calls = 0;
    std::uint64_t calledIn = 0;
    // The callback keeps the frame number too, so the glide's length can be checked and not just
    // its end.
    helper->SetCamera(0, 0.5f, [&] {
        ++calls;
        calledIn = world.frameCount();
    });
    EXPECT_EQ(cameraObject->transform().parent(), &anchors[0]->transform());
    // Changing the parent must not make the picture jump: the world pose stays, and the local
    // position becomes the offset from the anchor. That is (0, 10, -10) - (5, 1, 0) = (-5, 9,
    // -10), about 14.35 units for the glide to use up.
    ExpectNear(cameraObject->transform().position(), startPosition);
    EXPECT_LT(AngleBetween(cameraObject->transform().rotation(), startRotation), 0.01f);
    EXPECT_EQ(calls, 0);

    const std::uint64_t start = world.frameCount();
    float lastDistance = glm::length(cameraObject->transform().localPosition());
    // The limit of 100 frames ends the loop if the callback never comes, and the count below then
    // fails the test instead of hanging it.
    while (calls == 0 && world.frameCount() < start + 100) {
        world.Step(kDt);
        const float d = glm::length(cameraObject->transform().localPosition());
        // The distance may stand still but not grow. The small slack is for rounding.
        EXPECT_LE(d, lastDistance + 1e-5f);
        lastDistance = d;
    }
    EXPECT_EQ(calls, 1);
    // 0.5 seconds at 60 steps a second are 30 frames, and one frame either way is allowed.
    EXPECT_NEAR(double(calledIn - start), 30.0, 1.0);
    // The glide must end on the anchor exactly and not merely near it, or a small error would stay
    // in the camera's pose.
    EXPECT_EQ(cameraObject->transform().localPosition(), engine::Vec3(0.0f));
    EXPECT_EQ(cameraObject->transform().localRotation(), engine::kIdentity);
    // One more step shows that a finished glide does not call back again.
    world.Step(kDt);
    EXPECT_EQ(calls, 1);
}

TEST_F(MiniSceneHelperTest, StopSceneDuringAGlideLeavesTheCameraAndNeverCallsBack) {
    int calls = 0;
    helper->SetCamera(0, 0.5f, [&] { ++calls; });
    // Ten steps are a sixth of a second, so the glide of half a second is stopped well before its
    // end.
    for (int i = 0; i < 10; ++i) world.Step(kDt);
    helper->StopScene();
    const engine::Vec3 at = cameraObject->transform().localPosition();
    // A full second passes while hidden, longer than the whole glide, so a glide that went on
    // unseen would show up as a moved camera or a call. Showing the scene again must not resume it
    // either.
    for (int i = 0; i < 60; ++i) world.Step(kDt);
    helper->StartScene();
    world.Step(kDt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cameraObject->transform().localPosition(), at);
}

TEST_F(MiniSceneHelperTest, AGlideRequestedWhileHiddenOnlyReparents) {
    helper->StopScene();
    const engine::Vec3 world0 = cameraObject->transform().position();
    int calls = 0;
    // The camera changes parent even though the scene is hidden, but no glide starts, so the
    // callback does not come. A caller that waits for it must show the scene first.
    helper->SetCamera(1, 0.5f, [&] { ++calls; });
    for (int i = 0; i < 60; ++i) world.Step(kDt);
    EXPECT_EQ(cameraObject->transform().parent(), &anchors[1]->transform());
    ExpectNear(cameraObject->transform().position(), world0);
    EXPECT_EQ(calls, 0);
}

TEST_F(MiniSceneHelperTest, AnUnknownAnchorIsAnErrorThatMovesNothing) {
    // One index below the range, the first one past the two anchors, and one far beyond.
    const int positions[] = {-1, 2, 7};
    for (int position : positions) {
        SCOPED_TRACE(position);
        // The sink gathers errors for the whole test, so they are cleared to count just those of
        // this call.
        errors.clear();
        int calls = 0;
        helper->SetCamera(position, 0.0f, [&] { ++calls; });
        EXPECT_EQ(calls, 0);
        // The camera was created without a parent, so null means that it was left where it was.
        EXPECT_EQ(cameraObject->transform().parent(), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        // The message has to name the scene's object, so that the wrong call can be found among
        // several mini scenes.
        EXPECT_NE(errors[0].find("mini scene"), std::string::npos) << errors[0];
    }
}

}  // namespace
}  // namespace skycrowd
