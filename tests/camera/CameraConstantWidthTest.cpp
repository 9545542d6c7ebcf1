/*
 * Checks that a camera keeps its authored horizontal view when the screen's shape changes, and
 * that a blend factor can trade this for keeping the height. The fixture puts the tested component
 * on the same object as a camera with a 60 degree vertical view. Its tests change the screen size
 * or the blend and step the world, and the component writes the result into the camera during that
 * step. The screen size is global, so the fixture's destructor sets 540 x 960 again for whatever
 * test runs next.
 */
#include "camera/CameraConstantWidth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Screen.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// The tangent of half the angle grows with the aspect ratio, not the angle itself. For 60 degrees
// at 9:16: tan(30) * 0.5625 = 0.325, whose arctangent is 17.99, so the horizontal view is about
// 35.98 degrees.
float HorizontalFov(float verticalFov, float aspect) {
    return 2.0f * std::atan(std::tan(verticalFov * engine::kDeg2Rad / 2.0f) * aspect) * engine::kRad2Deg;
}

struct CameraConstantWidthTest : ::testing::Test {
    engine::World world;
    engine::GameObject* go = world.CreateObject("camera");
    engine::Camera* camera = go->AddComponent<engine::Camera>();
    CameraConstantWidth* fit = go->AddComponent<CameraConstantWidth>();

    CameraConstantWidthTest() {
        camera->fieldOfView = 60.0f;
        camera->orthographicSize = 5.0f;
    }
    ~CameraConstantWidthTest() override { engine::Screen::SetSize(540, 960); }
};

TEST(CameraConstantWidthMath, CalcVerticalFovConvertsBothWays) {
    // With height / width a vertical field of view becomes the horizontal one, with width / height back.
    const float h = CameraConstantWidth::CalcVerticalFov(60.0f, 16.0f / 9.0f);
    EXPECT_NEAR(h, HorizontalFov(60.0f, 9.0f / 16.0f), 1e-3f);
    EXPECT_NEAR(CameraConstantWidth::CalcVerticalFov(h, 9.0f / 16.0f), 60.0f, 1e-3f);
    EXPECT_NEAR(CameraConstantWidth::CalcVerticalFov(90.0f, 1.0f), 90.0f, 1e-3f);
}

TEST_F(CameraConstantWidthTest, TheAuthoredAspectLeavesTheCameraAsAuthored) {
    // At the authored aspect, keeping the width and keeping the height give the same view, so the
    // blend has no effect, not even at 2, beyond its end.
    const float blends[] = {0.0f, 0.3f, 1.0f, 2.0f};
    for (bool orthographic : {false, true}) {
        for (float blend : blends) {
            SCOPED_TRACE(testing::Message() << "orthographic " << orthographic << " blend " << blend);
            camera->orthographic = orthographic;
            fit->m_WidthOrHeight = blend;
            // Other pixels but the same 9:16 shape: just the ratio may matter.
            engine::Screen::SetSize(720, 1280);
            world.Step(kDt);
            EXPECT_NEAR(camera->fieldOfView, 60.0f, 1e-3f);
            EXPECT_NEAR(camera->orthographicSize, 5.0f, 1e-4f);
        }
    }
}

TEST_F(CameraConstantWidthTest, ANarrowerScreenWidensTheViewToKeepTheAuthoredWidth) {
    world.Step(kDt);  // first frame at 9:16 (540 x 960)
    const float authoredWidth = HorizontalFov(60.0f, 9.0f / 16.0f);
    EXPECT_NEAR(fit->m_HorizontalFov, authoredWidth, 1e-3f);

    engine::Screen::SetSize(1080, 2340);  // 9:19.5
    const float aspect = 1080.0f / 2340.0f;
    world.Step(kDt);
    EXPECT_GT(camera->fieldOfView, 60.0f);
    // The aspect falls from 0.5625 to 0.4615, so the vertical view must open to 2 * atan(0.325 /
    // 0.4615), about 70.3 degrees, to show the same width.
    EXPECT_NEAR(HorizontalFov(camera->fieldOfView, aspect), authoredWidth, 1e-3f);

    // Keeping the height instead leaves the authored field of view; halfway blends the two.
    const float widthKept = camera->fieldOfView;
    fit->m_WidthOrHeight = 1.0f;
    world.Step(kDt);
    // Coming back to 60 from about 70.3 shows that a step works from the authored view and not
    // from the last frame's result, which would drift.
    EXPECT_NEAR(camera->fieldOfView, 60.0f, 1e-3f);
    fit->m_WidthOrHeight = 0.5f;
    world.Step(kDt);
    // The blend is linear in degrees: (70.3 + 60) / 2 is about 65.1.
    EXPECT_NEAR(camera->fieldOfView, (widthKept + 60.0f) / 2.0f, 1e-3f);

    // An orthographic view grows its size by the aspect ratio's change.
    camera->orthographic = true;
    fit->m_WidthOrHeight = 0.0f;
    world.Step(kDt);
    // Size is a length, so plain proportion is enough and no tangent is needed: 5 * 0.5625 /
    // 0.4615 is about 6.09.
    EXPECT_NEAR(camera->orthographicSize, 5.0f * (9.0f / 16.0f) / aspect, 1e-3f);
}

TEST_F(CameraConstantWidthTest, WithoutACameraItDoesNothing) {
    // The log setting is global and is switched back at the end. The checks between are EXPECTs,
    // so a failed one does not skip that line.
    engine::Log::SetStderr(false);
    world.Destroy(camera);
    world.Step(kDt);
    auto* lone = world.CreateObject("no camera")->AddComponent<CameraConstantWidth>();
    world.Step(kDt);
    world.Step(kDt);
    EXPECT_FALSE(lone->m_Camera);
    EXPECT_EQ(lone->m_HorizontalFov, 120.0f);
    engine::Log::SetStderr(true);
}

}  // namespace
}  // namespace skycrowd
