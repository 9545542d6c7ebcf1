// Rect layout: anchors, pivots, stretching and the canvas scale on screens of different sizes; the
// Transform kept at the screen position; world-space canvases seen through their camera.
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using engine::UiRect;
using engine::Vec2;
using engine::Vec3;

void ExpectRect(const UiRect& got, const UiRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

struct LayoutCase {
    const char* name;
    RectLayout layout;
    UiRect onPortrait;  // 1080 × 1920: scale 1, canvas 1080 × 1920 units
    UiRect onSquare;    // 720 × 720: scale 0.5 (log blend of 2/3 and 3/8), canvas 1440 × 1440 units
};

const LayoutCase kCases[] = {
    {"centred",
     {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}, {0, 0}},
     {440, 910, 200, 100},
     {310, 335, 100, 50}},
    {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}}, {10, 20, 100, 50}, {5, 10, 50, 25}},
    {"stretched with insets",
     {{0, 0}, {1, 1}, {.5f, .5f}, {-100, -200}, {0, 0}},
     {50, 100, 980, 1720},
     {25, 50, 670, 620}},
    {"top-right corner",
     {{1, 1}, {1, 1}, {1, 1}, {100, 100}, {-20, -30}},
     {960, 1790, 100, 100},
     {660, 655, 50, 50}},
    {"top bar", {{0, 1}, {1, 1}, {.5f, 1}, {0, 150}, {0, 0}}, {0, 1770, 1080, 150}, {0, 645, 720, 75}},
    {"off-centre pivot",
     {{.5f, 0}, {.5f, 0}, {.25f, .75f}, {400, 80}, {0, 300}},
     {440, 240, 400, 80},
     {310, 120, 200, 40}},
};

TEST(LayoutTest, AnchorsPivotsAndScaleOnTwoScreens) {
    for (const LayoutCase& c : kCases) {
        engine::World world;
        engine::GameObject* canvas = MakeCanvas(world, "Canvas");
        engine::GameObject* element = MakeRect(world, *canvas, "Element", c.layout);
        auto* rt = element->GetComponent<engine::RectTransform>();
        for (int screen = 0; screen < 2; ++screen) {
            ScopedScreen size(screen == 0 ? 1080 : 720, screen == 0 ? 1920 : 720);
            const std::string what = std::string(c.name) + (screen == 0 ? " on portrait" : " on square");
            const UiRect want = screen == 0 ? c.onPortrait : c.onSquare;
            EXPECT_NEAR(canvas->GetComponent<engine::Canvas>()->scaleFactor(), screen == 0 ? 1.0f : 0.5f,
                        1e-5f);
            ExpectRect(rt->ScreenRect(), want, what);
            // The Transform sits at the pivot's screen position, so code reading positions gets pixels.
            const Vec3 p = element->transform().position();
            EXPECT_NEAR(p.x, want.x + c.layout.pivot.x * want.width, 1e-3f) << what;
            EXPECT_NEAR(p.y, want.y + c.layout.pivot.y * want.height, 1e-3f) << what;
            EXPECT_NEAR(p.z, 0.0f, 1e-5f) << what;
        }
    }
}

TEST(LayoutTest, MatchChoosesWidthOrHeight) {
    ScopedScreen size(540, 1920);  // half the reference width, the full reference height
    engine::World world;
    auto* canvas = MakeCanvas(world, "Canvas")->GetComponent<engine::Canvas>();
    const float cases[][2] = {{0.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 0.70710678f}};
    for (auto& [match, scale] : cases) {
        canvas->matchWidthOrHeight = match;
        EXPECT_NEAR(canvas->scaleFactor(), scale, 1e-5f) << "match " << match;
    }
}

TEST(LayoutTest, NestedRectsFollowTheScreenEachFrame) {
    ScopedScreen size(1080, 1920);
    engine::World world;
    engine::GameObject* canvas = MakeCanvas(world, "Canvas");
    engine::GameObject* panel =
        MakeRect(world, *canvas, "Panel", {{0, 0}, {1, 1}, {.5f, .5f}, {-200, -200}, {0, 0}});
    engine::GameObject* corner = MakeRect(world, *panel, "Corner", At(0, 0, 10, 10));
    world.Step(1.0f / 60.0f);
    EXPECT_NEAR(corner->transform().position().x, 100.0f, 1e-3f);
    EXPECT_NEAR(corner->transform().position().y, 100.0f, 1e-3f);

    // A new screen size reaches every position at the next frame's layout, without anyone asking.
    engine::Screen::SetSize(540, 960);
    world.Step(1.0f / 60.0f);
    EXPECT_NEAR(corner->transform().position().x, 50.0f, 1e-3f);
    EXPECT_NEAR(corner->transform().position().y, 50.0f, 1e-3f);
    ExpectRect(corner->GetComponent<engine::RectTransform>()->ScreenRect(), {50, 50, 5, 5}, "corner");

    // Scale applies around the pivot and carries the children along.
    panel->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1.0f));
    ExpectRect(panel->GetComponent<engine::RectTransform>()->ScreenRect(), {160, 265, 220, 430},
               "scaled panel");
    ExpectRect(corner->GetComponent<engine::RectTransform>()->ScreenRect(), {160, 265, 2.5f, 2.5f},
               "child of scaled panel");
}

TEST(LayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
    ScopedScreen size(540, 960);  // scale 0.5
    engine::World world;
    engine::GameObject* canvas = MakeCanvas(world, "Canvas");
    engine::GameObject* badge = MakeRect(world, *canvas, "Badge", At(100, 100, 40, 40));
    auto* rt = badge->GetComponent<engine::RectTransform>();
    world.Step(1.0f / 60.0f);

    // A tween writing world positions (pixels) must not be undone by the next layout.
    badge->transform().SetPosition(Vec3(200, 300, 0));
    world.Step(1.0f / 60.0f);
    EXPECT_NEAR(badge->transform().position().x, 200.0f, 1e-3f);
    EXPECT_NEAR(badge->transform().position().y, 300.0f, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition.x, 400.0f, 1e-2f);  // canvas units
    EXPECT_NEAR(rt->anchoredPosition.y, 600.0f, 1e-2f);

    // And code moving the rect moves the Transform at once.
    rt->SetAnchoredPosition(Vec2(0, 0));
    EXPECT_NEAR(badge->transform().position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(badge->transform().position().y, 0.0f, 1e-3f);
}

TEST(LayoutTest, WorldSpaceCanvasIsSeenThroughItsCamera) {
    ScopedScreen size(1080, 1920);
    engine::World world;
    engine::GameObject* eye = world.CreateObject("Eye");
    auto* camera = eye->AddComponent<engine::Camera>();

    engine::GameObject* bar = world.CreateObject("BossBar");
    auto* canvas = bar->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    bar->AddComponent<engine::RectTransform>()->sizeDelta = Vec2(2, 1);
    bar->transform().SetPosition(Vec3(0, 0, 10));

    // No event camera (nothing tagged as the main camera): nothing on the screen, nothing to hit.
    EXPECT_EQ(bar->GetComponent<engine::RectTransform>()->ScreenRect().width, 0.0f);

    canvas->worldCamera = camera;
    const UiRect r = bar->GetComponent<engine::RectTransform>()->ScreenRect();
    const Vec3 centre = camera->WorldToScreenPoint(Vec3(0, 0, 10));
    const Vec3 right = camera->WorldToScreenPoint(Vec3(1, 0, 10));
    EXPECT_NEAR(r.center().x, centre.x, 1e-2f);
    EXPECT_NEAR(r.center().y, centre.y, 1e-2f);
    EXPECT_NEAR(r.width, 2.0f * (right.x - centre.x), 1e-2f);
    // The canvas's own Transform is the scene's business: the layout leaves it where it was put.
    EXPECT_EQ(bar->transform().position(), Vec3(0, 0, 10));

    eye->transform().SetPosition(Vec3(0, 0, 20));  // the bar is now behind the camera
    EXPECT_EQ(bar->GetComponent<engine::RectTransform>()->ScreenRect().width, 0.0f);
}

}  // namespace
}  // namespace uitest
