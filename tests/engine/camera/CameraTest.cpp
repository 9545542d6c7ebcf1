/*
 * Checks how a camera converts between screen pixels, world points, rays and clip space, then how
 * its aspect follows the screen and which camera counts as the main one. The lens tests run once
 * for each row of a table: the fixture sets a 540 × 960 screen, places a single camera from the
 * row, and the tests compare its answers with the row's hand-worked direction and near-plane
 * corner. The screen size is shared by the whole process, so a test sets it before relying on the
 * aspect. The main-camera test works on several cameras in one world and changes one condition at
 * a time.
 */
#include "engine/camera/Camera.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/input/Screen.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// The tolerance is absolute and applies to each component, so callers that work at large depths
// scale it themselves.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The corner is given in the camera's own axes, so turned and unturned lenses of one kind share
// the same numbers.
struct LensCase {
    const char* name;
    bool orthographic;
    Vec3 position;
    Vec3 euler;        // degrees
    Vec3 forward;      // what the euler angles should give
    Vec3 localCorner;  // bottom-left corner of the near plane in camera axes (right, up, forward)
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name
// instead of its raw bytes.
void PrintTo(const LensCase& c, std::ostream* os) {
    *os << c.name;
}

// 540 × 960 screen: aspect 0.5625. Perspective 60°: half height at the near plane 0.3 × tan 30° = 0.173205.
const LensCase kLenses[] = {
    {"perspective", false, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-0.0974279f, -0.173205f, 0.3f}},
    {"perspectiveTurned", false, {1, 2, 3}, {0, 90, 0}, {1, 0, 0}, {-0.0974279f, -0.173205f, 0.3f}},
    {"perspectivePitched",
     false,
     {0, 10, -5},
     {30, 0, 0},
     {0, -0.5f, 0.866025f},
     {-0.0974279f, -0.173205f, 0.3f}},
    {"orthographic", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-2.8125f, -5.0f, 0.3f}},
    {"orthographicTurned",
     true,
     {4, 1, -2},
     {30, 45, 0},
     {0.612372f, -0.5f, 0.612372f},
     {-2.8125f, -5.0f, 0.3f}},
};

class CameraLensTest : public ::testing::TestWithParam<LensCase> {
  protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        const LensCase& c = GetParam();
        GameObject* go = world.CreateObject("camera");
        go->transform().SetPosition(c.position);
        go->transform().SetEulerAngles(c.euler);
        camera = go->AddComponent<Camera>();
        // The field of view, orthographic size and near plane keep the component's defaults, and
        // the table's corners depend on them: the orthographic half height of 5 gives a half width
        // of 5 × 0.5625 = 2.8125.
        camera->orthographic = c.orthographic;
    }
    World world;
    Camera* camera = nullptr;
};

TEST_P(CameraLensTest, ScreenCentreLiesOnTheViewAxisAtTheGivenDepth) {
    const LensCase& c = GetParam();
    ExpectNear(camera->transform().forward(), c.forward);
    // Pixel (270, 480) is the middle of the 540 × 960 screen. The tolerance grows with the depth,
    // from 0.0003 at the near plane to 0.25 at 250, as float error does.
    for (float depth : {0.3f, 5.0f, 250.0f})
        ExpectNear(camera->ScreenToWorldPoint({270, 480, depth}), c.position + c.forward * depth,
                   1e-3f * depth);
}

TEST_P(CameraLensTest, NearPlaneCornerSitsWhereTheLensPutsIt) {
    const LensCase& c = GetParam();
    const Vec3 world0 = camera->ScreenToWorldPoint({0, 0, camera->nearClipPlane});
    // Undoing the camera's position and then its rotation brings the world point back into camera
    // axes, where the table states the corner.
    const Vec3 local = glm::inverse(camera->transform().rotation()) * (world0 - c.position);
    ExpectNear(local, c.localCorner, 1e-4f);
    // The top-right corner mirrors it.
    const Vec3 world1 = camera->ScreenToWorldPoint({540, 960, camera->nearClipPlane});
    const Vec3 local1 = glm::inverse(camera->transform().rotation()) * (world1 - c.position);
    ExpectNear(local1, {-c.localCorner.x, -c.localCorner.y, c.localCorner.z}, 1e-4f);
}

TEST_P(CameraLensTest, ScreenAndWorldRoundTrip) {
    // x and y are pixels and z is the depth along the view axis. The points cover two opposite
    // corners, the centre and depths from the near plane to 900.
    const Vec3 points[] = {{0, 0, 0.3f}, {540, 960, 2}, {135, 720, 17.5f}, {500, 12, 900}, {270, 480, 1}};
    for (Vec3 s : points) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y << "," << s.z);
        const Vec3 w = camera->ScreenToWorldPoint(s);
        // The tolerance is 0.002 up to a depth of 1 and grows in proportion beyond it, to 1.8 at
        // 900.
        ExpectNear(camera->WorldToScreenPoint(w), s, 2e-3f * std::max(1.0f, s.z));
    }
}

TEST_P(CameraLensTest, RaysStartOnTheNearPlaneAndLeaveTheLens) {
    const LensCase& c = GetParam();
    const Ray centre = camera->ScreenPointToRay({270, 480});
    ExpectNear(centre.origin, c.position + c.forward * 0.3f, 1e-4f);
    ExpectNear(centre.direction, c.forward, 1e-5f);

    const Ray corner = camera->ScreenPointToRay({0, 0});
    EXPECT_NEAR(glm::length(corner.direction), 1.0f, 1e-5f);
    // Orthographic rays all run parallel to the view axis, while perspective rays spread out from
    // the camera's position through their point on the near plane.
    const Vec3 expected = c.orthographic ? c.forward : glm::normalize(corner.origin - c.position);
    ExpectNear(corner.direction, expected, 1e-5f);
    // Every point along the ray shows at the same pixel.
    const Vec3 far = camera->WorldToScreenPoint(corner.GetPoint(40.0f));
    // Depth is left out because it changes along the ray; the pixel must not.
    EXPECT_NEAR(far.x, 0.0f, 1e-2f);
    EXPECT_NEAR(far.y, 0.0f, 1e-2f);
}

TEST_P(CameraLensTest, MatricesProjectWorldPointsToTheirPixels) {
    const Mat4 clipFromWorld = camera->projectionMatrix() * camera->viewMatrix();
    const Vec3 points[] = {{0, 0, 0.3f}, {540, 960, 2}, {135, 720, 17.5f}, {500, 12, 900}};
    for (Vec3 s : points) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y << "," << s.z);
        // The view matrix applies first and the projection second. Dividing by w then gives
        // normalised coordinates; without it a perspective lens would fail.
        const Vec4 clip = clipFromWorld * Vec4(camera->ScreenToWorldPoint(s), 1.0f);
        const Vec3 ndc = Vec3(clip) / clip.w;
        // Maps pixels 0 to 540 onto −1 to 1, so x = 135 becomes 2 × 135 / 540 − 1 = −0.5.
        EXPECT_NEAR(ndc.x, 2.0f * s.x / 540.0f - 1.0f, 1e-3f);
        EXPECT_NEAR(ndc.y, 2.0f * s.y / 960.0f - 1.0f, 1e-3f);
        EXPECT_GE(ndc.z, -1.0f - 1e-4f);  // between the clip planes
        EXPECT_LE(ndc.z, 1.0f + 1e-4f);
    }
    // The near plane maps to depth −1.
    const Vec4 nearClip =
        clipFromWorld * Vec4(camera->ScreenToWorldPoint({100, 100, camera->nearClipPlane}), 1.0f);
    EXPECT_NEAR(nearClip.z / nearClip.w, -1.0f, 1e-3f);
}

// The row names become part of the test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lenses, CameraLensTest, ::testing::ValuesIn(kLenses),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CameraTest, AspectFollowsTheScreenUnlessFixed) {
    World world;
    auto* camera = world.CreateObject("camera")->AddComponent<Camera>();
    Screen::SetSize(540, 960);
    EXPECT_FLOAT_EQ(camera->aspect(), 0.5625f);
    Screen::SetSize(1000, 500);
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    EXPECT_EQ(camera->pixelWidth(), 1000);
    camera->SetAspect(1.5f);
    EXPECT_FLOAT_EQ(camera->aspect(), 1.5f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    Screen::SetSize(0, -3);  // a minimised window must not make the aspect infinite
    EXPECT_TRUE(std::isfinite(camera->aspect()));
    // Puts the usual size back, since the screen outlives this test and later ones in the process
    // would see the degenerate size.
    Screen::SetSize(540, 960);
}

TEST(CameraTest, MainIsTheEnabledCameraOnAnActiveMainCameraObjectOfThisWorld) {
    World world;
    auto add = [&](const char* name, const char* tag) {
        GameObject* go = world.CreateObject(name);
        go->SetTag(tag);
        return go->AddComponent<Camera>();
    };
    Camera* inactive = add("inactive", "MainCamera");
    inactive->gameObject().SetActive(false);
    add("untagged", "Untagged");
    Camera* disabled = add("disabled", "MainCamera");
    disabled->SetEnabled(false);
    Camera* main = add("main", "MainCamera");
    // Each of the other three cameras misses one condition: an active object, the tag or being
    // enabled.
    EXPECT_EQ(Camera::main(), main);

    main->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    disabled->SetEnabled(true);
    EXPECT_EQ(Camera::main(), disabled);
    disabled->gameObject().SetTag("Untagged");
    EXPECT_EQ(Camera::main(), nullptr);

    World other;  // a world of its own has no main camera yet
    EXPECT_EQ(Camera::main(), nullptr);
    // The lookup goes through the current world, so the first world is made current again before
    // its camera is expected.
    world.MakeCurrent();
    inactive->gameObject().SetActive(true);
    EXPECT_EQ(Camera::main(), inactive);
    world.Destroy(&inactive->gameObject());
    // The check waits for a step, so it holds whether the object goes at once or at the end of the
    // frame.
    world.Step(0.01f);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace engine
