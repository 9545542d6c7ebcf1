// The crowd root's movement, the slide steering and the touch input in a played level.
#include <gtest/gtest.h>

#include <vector>

#include "crowd/InputSystem.h"
#include "crowd/Mover.h"
#include "crowd/SlideController.h"
#include "crowd/TapController.h"
#include "engine/camera/Camera.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "tests/crowd/run/CrowdRunFixture.h"

namespace skycrowd::test {
namespace {

using engine::Vec2;
using engine::Vec3;

/// Records a float hub event for the lifetime of the recorder.
class FloatRecorder {
  public:
    // The recorder's own address is the key the listener is added and later removed under, and the
    // lambda stores values through it, so a recorder has to stay where it was built for as long as
    // it listens.
    explicit FloatRecorder(engine::Callback<float>& event) : event_(event) {
        event.Add({this, nullptr}, [this](float v) { values.push_back(v); });
    }
    ~FloatRecorder() { event_.Remove({this, nullptr}); }
    std::vector<float> values;

  private:
    engine::Callback<float>& event_;
};

// Tests set `unitCount` before Play, because the level is built from it. Root and SetRoot work on
// the mover's transform, so they need a level that has been played.
class MoverTest : public CrowdRunFixture {
  protected:
    Vec3 Root() const { return mover->transform().position(); }
    void SetRoot(Vec3 p) { mover->transform().SetPosition(p); }
    engine::PointerSystem& Pointer() { return engine::PointerSystem::Of(*world); }
};

TEST_F(MoverTest, ASteadyRootMovesForwardAtTheSlowSpeed) {
    unitCount = 0;
    Play(false);
    const Vec3 before = Root();
    // A frame of 0.02 s instead of kDt keeps the expected distances short decimals.
    Step(1, 0.02f);
    EXPECT_EQ(Root(), before) << "idle until the run starts";
    EventManager::GameStarted();
    Step(1, 0.02f);
    // 0.07 units in 0.02 s is a forward speed of 3.5 units per second.
    EXPECT_NEAR(Root().z - before.z, 0.07f, 1e-5f);
    EXPECT_NEAR(Root().y, before.y, 1e-6f);
}

TEST_F(MoverTest, TheFirstTakeOffSpeedsUpAndTheLevelEndStopsTheRoot) {
    unitCount = 0;
    Play();
    // Raised twice on purpose: the speed has to be 15 after both, so a second take-off must not
    // add to the first. One frame then covers 15 * 0.02 = 0.3.
    EventManager::FlyStarted();
    EventManager::FlyStarted();
    EXPECT_TRUE(mover->IsMovingFast);
    EXPECT_FLOAT_EQ(mover->moveDirection.z, 15.0f);
    const Vec3 before = Root();
    Step(1, 0.02f);
    EXPECT_NEAR(Root().z - before.z, 0.3f, 1e-5f);

    GameC::Instance()->LevelEnd(false);
    const Vec3 atEnd = Root();
    Step(10, kDt);
    // Compared exactly rather than with a tolerance, since ten frames after the end must not add
    // even a small step.
    EXPECT_EQ(Root(), atEnd);
}

// A frame's drags add up to one movement: 30 pixels with sensetivity 1 move the root 30 / 60 units, as one
// frame at 60 fps always did, at any frame time.
TEST_F(MoverTest, DragsOfOneFrameMoveTheRootByTheirPixelsAtAnyFrameTime) {
    unitCount = 0;
    Play();
    FloatRecorder velocity(EventManager::OnUnitVelovityChanged);
    // The press gets a frame of its own, so that the moves queued later count as drags from (100,
    // 100).
    Pointer().QueueDown({100, 100});
    Step(1, 0.02f);

    // Before the first take-off the slide steering has no control.
    Vec3 before = Root();
    // Together 30 pixels upwards, the same drag that lifts the root by 0.5 once control is given
    // below.
    Pointer().QueueMove({100, 110});
    Pointer().QueueMove({100, 130});
    Step(1, 0.02f);
    EXPECT_NEAR(Root().y, before.y, 1e-6f);

    EventManager::FlyStarted();
    ASSERT_TRUE(slide->CanControl());
    // The height at which the pointer was last left. Each pass starts from there, so its two moves
    // are always 10 and then 20 pixels, whatever the passes before it did.
    float finger = 130;
    for (float dt : {1.0f / 30.0f, 0.02f, 1.0f / 60.0f, 1.0f / 120.0f}) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        before = Root();
        velocity.values.clear();
        Pointer().QueueMove({100, finger + 10});
        Pointer().QueueMove({103, finger + 30});
        finger += 30;
        Step(1, dt);
        // (10 + 20) / 60 = 0.5 units, with no frame time in the sum. The few pixels sideways in
        // the second move must not change it.
        EXPECT_NEAR(Root().y - before.y, 0.5f, 1e-5f);
        // Two moves were queued but one value is expected: the velocity is reported for the
        // frame's sum, not for each move.
        ASSERT_EQ(velocity.values.size(), 1u);
        EXPECT_NEAR(velocity.values[0], 0.1f, 1e-5f);
        EXPECT_EQ(mover->DeltaDirection, Vec3(0.0f)) << "consumed by the frame";
    }

    // Nothing dragged: the root keeps its height.
    before = Root();
    // A drag left over from the last pass would lift the root again here.
    Step(1, 0.02f);
    EXPECT_NEAR(Root().y, before.y, 1e-6f);

    EventManager::ControlLosed();
    // The finger was last at 250, so this is a drag of -50 pixels, which would lower the root by
    // about 0.83 if steering still had control.
    Pointer().QueueMove({100, 200});
    Step(1, 0.02f);
    EXPECT_NEAR(Root().y, before.y, 1e-6f);
}

TEST_F(MoverTest, TheRootIsPulledBackTowardsTheFrontUnit) {
    unitCount = 1;
    Play();
    const Vec3 front = units[0]->transform().position();
    struct Case {
        const char* name;
        Vec3 root;   // before the frame
        Vec3 after;  // expected after one frame of 0.02 s
    };
    // The root first runs its 0.07 forward and is pulled from there, which is why rows start 0.07
    // short of a round z. In the first, z becomes 4 and then 4 - 0.4 * (4 - 3) = 3.6. From below,
    // 12 units are missing to the point 5 above the unit, and 6 % of them is 0.72; from above, 2
    // units are too many, giving 0.12.
    const std::vector<Case> cases = {
        // New z 4 ahead: 40 % of the way back to 3 ahead.
        {"z pull", front + Vec3(0, 0, 4.0f - 0.07f), front + Vec3(0, 0, 3.6f)},
        // 7 below: 6 % of the way to the point 5 above the front unit.
        {"y pull from below", front + Vec3(0, -7, -0.07f), front + Vec3(0, -7 + 0.72f, 0)},
        {"y pull from above", front + Vec3(0, 7, -0.07f), front + Vec3(0, 7 - 0.06f * 2, 0)},
        {"within the limits", front + Vec3(0, 4, 2), front + Vec3(0, 4, 2.07f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row places the root anew, so no row depends on where the one before it ended.
        SetRoot(c.root);
        Step(1, 0.02f);
        EXPECT_NEAR(Root().y, c.after.y, 1e-4f);
        EXPECT_NEAR(Root().z, c.after.z, 1e-4f);
    }
}

// The reported height is the share of the band from MinY to MaxY, taken after clamping: 20 is cut
// to 12 and reads 1, while 4.5 reads (4.5 - 2) / (12 - 2) = 0.25.
TEST_F(MoverTest, HeightIsClampedToTheBandAndReportedWithinIt) {
    unitCount = 0;
    Play();
    mover->MinY = 2;
    mover->MaxY = 12;
    FloatRecorder height(EventManager::OnUnitHeightChanged);
    SetRoot({0, 20, 0});
    Step(1, 0.02f);
    EXPECT_FLOAT_EQ(Root().y, 12.0f);
    SetRoot({0, 4.5f, 0});
    Step(1, 0.02f);
    ASSERT_EQ(height.values.size(), 2u);
    EXPECT_FLOAT_EQ(height.values[0], 1.0f);
    EXPECT_FLOAT_EQ(height.values[1], 0.25f);
}

TEST_F(MoverTest, HoldToRiseSetsTheSteadyVerticalVelocityWhileItHasControl) {
    unitCount = 0;
    Play();
    auto* tap = mover->gameObject().AddComponent<TapController>();
    EXPECT_EQ(tap->CustomMover.get(), mover.get()) << "the mover beside it";
    Step(1, kDt);
    EXPECT_EQ(mover->Direction.y, 0.0f) << "no control, no effect";
    tap->CanControl(true);
    Step(1, kDt);
    // With control and no finger down the root sinks; a press turns the sign and a release turns
    // it back.
    EXPECT_FLOAT_EQ(mover->Direction.y, -1.0f);
    Pointer().QueueDown({50, 50});
    Step(1, kDt);
    EXPECT_FLOAT_EQ(mover->Direction.y, 1.0f);
    const float y = Root().y;
    Step(1, 0.02f);
    // A direction of 1 is one unit per second, so a frame of 0.02 s rises by 0.02.
    EXPECT_NEAR(Root().y - y, 0.02f, 1e-5f);
    Pointer().QueueUp({50, 50});
    Step(1, kDt);
    EXPECT_FLOAT_EQ(mover->Direction.y, -1.0f);
}

class InputSystemTest : public CrowdRunFixture {
  protected:
    // A square screen of a power of two: the world points of the table's moves are exact, so equal
    // magnitudes stay equal.
    void TearDown() override {
        engine::Screen::SetSize(width_, height_);
        CrowdRunFixture::TearDown();
    }
    void SetUp() override {
        CrowdRunFixture::SetUp();
        // Screen keeps its size statically, beyond the life of one test, so the old size is saved
        // here and put back in TearDown.
        width_ = engine::Screen::width();
        height_ = engine::Screen::height();
        engine::Screen::SetSize(512, 512);
        unitCount = 0;
        // The swipe's points are world points seen through this camera. It has to be set before
        // Play, which builds the level.
        extraLevel = [](engine::World& w, engine::Scene& s) {
            engine::GameObject* go = w.CreateObject("Main Camera", &s);
            go->SetTag("MainCamera");
            go->transform().SetPosition({0, 0, -10});
            auto* camera = go->AddComponent<engine::Camera>();
            camera->orthographic = true;
        };
    }

  private:
    int width_ = 0;
    int height_ = 0;
};

TEST_F(InputSystemTest, APressThatMovedSwipesAlongItsLongerAxis) {
    Play();
    ASSERT_EQ(InputSystem::Instance(), input.get());
    std::vector<InputSystem::SwipeDirection> swipes;
    int touches = 0;
    int releases = 0;
    std::vector<Vec2> drags;
    input->OnSwipe.Add({this, nullptr}, [&swipes](InputSystem::SwipeDirection d) { swipes.push_back(d); });
    input->OnTouch.Add({this, nullptr}, [&touches] { ++touches; });
    input->OnRelease.Add({this, nullptr}, [&releases] { ++releases; });
    input->OnDragAction.Add({this, nullptr}, [&drags](Vec2 d) { drags.push_back(d); });

    using D = InputSystem::SwipeDirection;
    struct Case {
        Vec2 move;  // pixels from press to release
        std::vector<D> expected;
    };
    // The longer axis picks the direction and its sign the side: (32, -16) is Right, (8, 32) is
    // Up. In (32, -32) neither axis is longer, so no swipe is raised, and a press that did not
    // move raises none either.
    const std::vector<Case> cases = {
        {{32, -32}, {}},      {{32, -16}, {D::Right}}, {{-32, 16}, {D::Left}},
        {{8, 32}, {D::Up}},   {{0, -32}, {D::Down}},   {{0, 0}, {}},
        {{1, 0}, {D::Right}},  // no minimum length
    };
    const Vec2 start{256, 256};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.move.x << ", " << c.move.y);
        swipes.clear();
        drags.clear();
        engine::PointerSystem& pointer = engine::PointerSystem::Of(*world);
        pointer.QueueDown(start);
        Step(1, kDt);
        // No move is queued in between: the release itself carries the new position, and the whole
        // way must still arrive as one drag, in pixels.
        pointer.QueueUp(start + c.move);
        Step(1, kDt);
        ++n;
        EXPECT_EQ(swipes, c.expected);
        // The counters are not cleared between rows, so they must equal the number of presses so
        // far, including those without a swipe.
        EXPECT_EQ(touches, n);
        EXPECT_EQ(releases, n);
        if (c.move != Vec2(0.0f)) {
            ASSERT_EQ(drags.size(), 1u);
            EXPECT_EQ(drags[0], c.move);
        }
    }
    // Points are world points of the camera's near plane.
    const Vec3 d = input->endPoint() - input->startPoint();
    EXPECT_GT(d.x, 0.0f);
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    // The camera stands at z = -10 and its near plane lies 0.3 in front of it, at -9.7.
    EXPECT_NEAR(input->startPoint().z, -10.0f + 0.3f, 1e-4f);

    input->OnSwipe.Remove({this, nullptr});
    input->OnTouch.Remove({this, nullptr});
    input->OnRelease.Remove({this, nullptr});
    input->OnDragAction.Remove({this, nullptr});
}

}  // namespace
}  // namespace skycrowd::test
