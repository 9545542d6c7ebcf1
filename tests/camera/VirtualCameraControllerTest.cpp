/*
 * Drives a camera rig through the game's static events and checks what it does to its cameras
 * frame by frame. Each test builds cameras and a controller in a new world, raises events, steps
 * the world and reads back active flags, offsets and field of view. Filling events move the offset
 * targets, the fly start releases the offsets towards them, and height and multiplier events add
 * to the field of view. Because the event handlers are static and outlive a world, the fixture
 * also checks that no subscription is left behind.
 */
#include "camera/VirtualCameraController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "camera/RegisterCameraRig.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraComponents.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/Ease.h"
#include "game/EventManager.h"

namespace skycrowd {
namespace {

using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Start, game and end camera around one followed target, the start camera live; the controller is built
// in a batch as a scene load builds it, so its references are set before it wakes.
class RigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // The line arrives as a view, so it is copied into an owned string that tests can still
        // read after the callback has returned.
        logSink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Error) errors.emplace_back(line);
        });
        // Taken before the world exists, so that TearDown can attribute any surplus to what the
        // test created.
        handlersBefore = EventManager::HandlerCount();
        world = std::make_unique<engine::World>();
        engine::GameObject* main = world->CreateObject("Main Camera");
        main->SetTag("MainCamera");
        main->AddComponent<engine::Camera>();
        brain = main->AddComponent<engine::CameraBrain>();
        target = world->CreateObject("crowd root");
    }
    void TearDown() override {
        // The world has to go first: destroying it ends the controllers and with them their
        // subscriptions, which the count below relies on. The sink writes into this fixture, so it
        // is removed before the fixture itself goes away.
        world.reset();
        EXPECT_EQ(EventManager::HandlerCount(), handlersBefore) << "a subscription outlived its controller";
        engine::Log::RemoveSink(logSink);
        engine::Log::SetStderr(true);
    }

    // The values set here are the starting points for the expected numbers in the tests: a field
    // of view of 60, a follow offset of {0, 2, -6} and an aim offset of {0, 1, 0}. Leaving out a
    // companion component lets a test build a bare or faulty camera.
    engine::VirtualCamera* MakeCamera(const char* name, bool active, bool follow = true, bool lookAt = true) {
        engine::GameObject* go = world->CreateObject(name);
        auto* vcam = go->AddComponent<engine::VirtualCamera>();
        vcam->fieldOfView = 60.0f;
        if (follow) {
            auto* f = go->AddComponent<engine::CameraFollow>();
            f->target = target;
            f->followOffset = {0, 2, -6};
        }
        if (lookAt) {
            auto* l = go->AddComponent<engine::CameraLookAt>();
            l->target = target;
            l->trackedObjectOffset = {0, 1, 0};
        }
        go->SetActive(active);
        return vcam;
    }
    void MakeThreeCameras() {
        cams = {MakeCamera("start", true), MakeCamera("game", false), MakeCamera("end", false)};
    }
    VirtualCameraController* MakeController(const std::vector<engine::VirtualCamera*>& list) {
        world->BeginBatch();
        auto* c = world->CreateObject("rig")->AddComponent<VirtualCameraController>();
        // Null entries are passed on as they are, because one case needs an empty slot for the
        // game camera.
        for (auto* v : list) c->cameras.emplace_back(v);
        c->StartCameraPos = {0, 3, -8};
        c->StartCameraLook = {0, 1, 2};
        c->MinCameraPos = {0, 4, -10};
        c->MaxCameraPos = {0, 10, -20};
        c->MinCameraLook = {0, 0, 4};
        c->MaxCameraLook = {0, 2, 8};
        c->FillingCurve = engine::AnimationCurve::Linear();
        world->EndBatch();
        return c;
    }
    VirtualCameraController* MakeRig() {
        MakeThreeCameras();
        return MakeController(cams);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->Step(kDt);
    }
    // Both accessors dereference the second camera's companion, so they may be used only when that
    // camera was made with a follow and a look-at component.
    engine::CameraFollow& follow() { return *cams[1]->GetFollow(); }
    engine::CameraLookAt& lookAt() { return *cams[1]->GetLookAt(); }
    float fov() const { return cams[1]->fieldOfView; }
    std::vector<bool> activeCameras() const {
        std::vector<bool> out;
        for (auto* c : cams) out.push_back(c->gameObject().activeSelf());
        return out;
    }

    std::unique_ptr<engine::World> world;
    engine::CameraBrain* brain = nullptr;
    engine::GameObject* target = nullptr;
    std::vector<engine::VirtualCamera*> cams;
    std::vector<std::string> errors;
    std::size_t handlersBefore = 0;
    int logSink = 0;
};

// The offsets close a twelfth (5/s at 60 fps) of the way per frame towards the phase's targets.
Vec3 Approach(Vec3 from, Vec3 to, int frames) {
    // The share is 5/60, a twelfth, so 11/12 of the gap remains after each frame. After 10 frames
    // about 0.419 is left: going from z = -6 to -8 gives about -7.16.
    for (int i = 0; i < frames; ++i) from += (to - from) * (kDt * 5.0f);
    return from;
}

// The fourth camera has neither companion. The component lists must still get an empty entry for
// it, so that one index means the same camera in all three lists, and the rig must stay valid.
TEST_F(RigTest, CreationBuildsTheComponentListsAndTakesTheBaseFov) {
    MakeThreeCameras();
    engine::VirtualCamera* noCompanions = MakeCamera("bare", false, false, false);
    auto* rig = MakeController({cams[0], cams[1], cams[2], noCompanions});
    ASSERT_TRUE(rig->rigValid());
    ASSERT_EQ(rig->camerasTransporter.size(), 4u);
    ASSERT_EQ(rig->camerasComposer.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig->camerasTransporter[i].get(), cams[i]->GetFollow());
        EXPECT_EQ(rig->camerasComposer[i].get(), cams[i]->GetLookAt());
    }
    EXPECT_FALSE(rig->camerasTransporter[3]);
    EXPECT_FALSE(rig->camerasComposer[3]);
    EXPECT_EQ(rig->gameFov, 75.0f);
    // The routines' first step ran inside creation: the targets start at the game camera's offsets.
    ExpectNear(rig->lookTargetPos, {0, 2, -6});
    // Despite the names, lookTargetPos is the target of the follow offset and bodyTargetPos that
    // of the aim offset, as the later tests confirm.
    ExpectNear(rig->bodyTargetPos, {0, 1, 0});
    EXPECT_TRUE(errors.empty());
}

TEST_F(RigTest, OffsetsApproachTheStartValuesUntilTheFirstFlyStartedThenTheFillingTargets) {
    auto* rig = MakeRig();
    Step(10);
    ExpectNear(follow().followOffset, Approach({0, 2, -6}, rig->StartCameraPos, 10));
    ExpectNear(lookAt().trackedObjectOffset, Approach({0, 1, 0}, rig->StartCameraLook, 10));

    // Before the flight a filling change only moves the targets.
    EventManager::UnitFillingChanged(1.0f);
    ExpectNear(rig->lookTargetPos, rig->MaxCameraPos);
    ExpectNear(rig->bodyTargetPos, rig->MaxCameraLook);
    // Starting the game switches cameras but does not release the offsets. They keep heading for
    // the start values, although the filling targets are already at their maximum.
    EventManager::GameStarted();
    Step(200);
    ExpectNear(follow().followOffset, rig->StartCameraPos, 1e-3f);
    ExpectNear(lookAt().trackedObjectOffset, rig->StartCameraLook, 1e-3f);

    // Every unit raises OnFlyStarted; the repeats must not restart or disturb the approach.
    const Vec3 pos0 = follow().followOffset, look0 = lookAt().trackedObjectOffset;
    // Thirty frames leave about 7 percent of the gap, so the comparison falls in the middle of the
    // approach, where a disturbed or doubled routine would still show.
    for (int i = 0; i < 30; ++i) {
        EventManager::FlyStarted();
        Step();
    }
    EXPECT_TRUE(rig->gameStarted);
    ExpectNear(follow().followOffset, Approach(pos0, rig->MaxCameraPos, 30), 1e-3f);
    ExpectNear(lookAt().trackedObjectOffset, Approach(look0, rig->MaxCameraLook, 30), 1e-3f);
    EXPECT_EQ(activeCameras(), (std::vector<bool>{false, true, false}));

    // A later filling change is followed (the Pos range feeds the follow offset, the Look range the aim).
    EventManager::UnitFillingChanged(0.0f);
    Step(300);
    ExpectNear(follow().followOffset, rig->MinCameraPos, 1e-3f);
    ExpectNear(lookAt().trackedObjectOffset, rig->MinCameraLook, 1e-3f);
}

// The target is Min + (Max - Min) * factor with no limit on the factor. For the camera position,
// -0.5 gives {0, 1, -5} and 1.5 gives {0, 13, -25}, both outside the configured range.
TEST_F(RigTest, FillingCurveOutputIsUsedUnclamped) {
    struct Case {
        const char* name;
        float filling;
        float factor;  // the curve's output
    };
    // Keys (0, -0.5) and (1, 1.5): outputs below 0 and above 1; inputs outside 0..1 hold the end keys.
    const Case cases[] = {
        {"empty", 0.0f, -0.5f}, {"half", 0.5f, 0.5f}, {"full", 1.0f, 1.5f}, {"overfull", 2.0f, 1.5f}};
    auto* rig = MakeRig();
    // The curve is swapped after the controller woke, so this also requires that it is evaluated
    // at each filling event and not sampled once at creation.
    rig->FillingCurve = engine::AnimationCurve::Linear(0, -0.5f, 1, 1.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventManager::UnitFillingChanged(c.filling);
        ExpectNear(rig->lookTargetPos,
                   rig->MinCameraPos + (rig->MaxCameraPos - rig->MinCameraPos) * c.factor);
        ExpectNear(rig->bodyTargetPos,
                   rig->MinCameraLook + (rig->MaxCameraLook - rig->MinCameraLook) * c.factor);
    }
    EventManager::UnitFillingChanged(1.0f);
    EventManager::FlyStarted();
    Step(400);
    ExpectNear(follow().followOffset, {0, 13, -25}, 1e-3f);  // beyond MaxCameraPos
}

// The active flags are checked straight after the event, because the controller switches them
// within the call. The brain's live camera is read only after a step.
TEST_F(RigTest, GameStartedMakesTheGameCameraLiveAloneAndFlyEndedTheEndCamera) {
    MakeRig();
    Step();
    EXPECT_EQ(brain->liveCamera(), cams[0]);
    EventManager::GameStarted();
    EXPECT_EQ(activeCameras(), (std::vector<bool>{false, true, false}));
    Step();
    EXPECT_EQ(brain->liveCamera(), cams[1]);
    EventManager::FlyEnded();
    EXPECT_EQ(activeCameras(), (std::vector<bool>{false, false, true}));
    Step();
    EXPECT_EQ(brain->liveCamera(), cams[2]);
}

// Ending the flight selects the third camera. With only two in the list there is nothing to switch
// on, yet the game camera must still be switched off, and the world must go on stepping without an
// active camera.
TEST_F(RigTest, WithTwoCamerasFlyEndedLeavesNoneActive) {
    cams = {MakeCamera("start", true), MakeCamera("game", false)};
    auto* rig = MakeController(cams);
    ASSERT_TRUE(rig->rigValid());
    EventManager::GameStarted();
    EventManager::FlyEnded();
    EXPECT_EQ(activeCameras(), (std::vector<bool>{false, false}));
    Step(3);
}

// A usable rig needs at least two cameras, and the second, the game camera, must exist and have
// both companions. Each case breaks one of these conditions and expects a single error naming the
// object, no subscriptions and untouched cameras.
TEST_F(RigTest, AMisconfiguredRigIsReportedAndLeftAlone) {
    struct Case {
        const char* name;
        int count;  // cameras given
        bool gameFollow, gameLookAt, gameMissing;
    };
    const Case cases[] = {
        {"none", 0, true, true, false},
        {"one", 1, true, true, false},
        {"gameWithoutFollow", 3, false, true, false},
        {"gameWithoutLookAt", 3, true, false, false},
        {"gameEntryEmpty", 3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        std::vector<engine::VirtualCamera*> list;
        for (int i = 0; i < c.count; ++i) {
            // Only the entry at index 1 is made faulty. In the cases with one or no camera it does
            // not exist, so the flags have no effect there.
            const bool game = i == 1;
            list.push_back(game && c.gameMissing
                               ? nullptr
                               : MakeCamera("cam", i == 0, !game || c.gameFollow, !game || c.gameLookAt));
        }
        // Counted after the cameras are made and just before the controller, so that only the
        // controller can change it.
        const std::size_t handlers = EventManager::HandlerCount();
        auto* rig = MakeController(list);
        EXPECT_FALSE(rig->rigValid());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("'rig'"), std::string::npos) << errors[0];
        EXPECT_EQ(EventManager::HandlerCount(), handlers);
        // Gameplay goes on without touching the cameras.
        EventManager::GameStarted();
        EventManager::FlyStarted();
        EventManager::Multiplie();
        Step(3);
        if (c.count > 0) {
            // In a valid rig the game start would have deactivated this camera, so its still being
            // active shows that the event had no effect.
            EXPECT_TRUE(list[0]->gameObject().activeSelf());
        }
        // The same world serves all cases, so the rig and its cameras are removed before the next
        // round. The list may hold the empty entry, hence the null test.
        world->Destroy(&rig->gameObject());
        for (auto* v : list)
            if (v) world->Destroy(&v->gameObject());
        Step();
    }
}

TEST_F(RigTest, FovEasesTowardsTheBasePlusTheHeightBoost) {
    struct Case {
        float heighIndex;
        float boost;
    };
    // The boost is 15 times the index, with the index held to 0..1: 0.5 gives 7.5, -1 gives 0 and
    // 3 gives 15.
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 7.5f}, {1.0f, 15.0f}, {3.0f, 15.0f}};
    auto* rig = MakeRig();
    // 25 per second at the defaults: 25/60 of the way per frame.
    const float before = fov();
    Step();
    EXPECT_NEAR(fov(), before + (75.0f - before) * (25.0f / 60.0f), 1e-3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heighIndex);
        EventManager::UnitVelovityChanged(c.heighIndex);
        // The boost is set within the event call, before any frame runs; only the camera's field
        // of view takes time to follow.
        EXPECT_FLOAT_EQ(rig->heightDeltaFov, c.boost);
        // Each frame leaves 35/60 of the gap, so after 60 frames the remainder is far below the
        // tolerance.
        Step(60);
        EXPECT_NEAR(fov(), 75.0f + c.boost, 1e-3f);
    }
    // Only the game camera's field of view is driven.
    EXPECT_EQ(cams[0]->fieldOfView, 60.0f);
    EXPECT_EQ(cams[2]->fieldOfView, 60.0f);
}

// One value is recorded after each frame, so v[29] is the value 0.5 s in. The fall then takes
// 10/120, about 0.083, off per frame for 2 s, which puts its end near index 150.
TEST_F(RigTest, MultiplierBoostRisesOverHalfASecondThenFallsOverTheDuration) {
    auto* rig = MakeRig();
    EventManager::Multiplie();
    std::vector<float> v;
    for (int i = 0; i < 200; ++i) {
        Step();
        v.push_back(rig->multiplierDeltaFov);
    }
    // Rise: the tween (default ease) ends at exactly 10 after 30 frames.
    EXPECT_NEAR(v[0], 10.0f * engine::EaseValue(engine::kDefaultEase, 1.0f / 30.0f), 1e-3f);
    for (int i = 1; i < 30; ++i) EXPECT_GT(v[i], v[i - 1]) << i;
    EXPECT_EQ(v[29], 10.0f);
    // Fall: linear over 2 s, 10/120 a frame.
    int fallEnd = 0;
    // Starts at 31 so that the first difference compared is v[30] to v[31], past the frame in
    // which the rise hands over to the fall. The first pair of equal values marks the end, and
    // fallEnd is the index where the value last changed.
    for (int i = 31; i < 200; ++i) {
        if (v[i] == v[i - 1]) {
            fallEnd = i - 1;
            break;
        }
        EXPECT_NEAR(v[i - 1] - v[i], 10.0f / 120.0f, 1e-3f) << i;
    }
    EXPECT_NEAR(fallEnd, 30 + 120, 2);
    // It ends a little above 0, and stays there until the next gate.
    EXPECT_GE(v.back(), 0.0f);
    // The fall may stop up to one frame's drop short of zero: 10 / 60 / 2, about 0.083.
    EXPECT_LE(v.back(), 10.0f * kDt / 2.0f + 1e-4f);
    EXPECT_EQ(v.back(), v[fallEnd]);
    Step(60);
    // The small remainder is still part of the sum, so the expected field of view includes it
    // instead of being exactly 75.
    EXPECT_NEAR(fov(), 75.0f + rig->multiplierDeltaFov, 1e-3f);
}

TEST_F(RigTest, ASecondMultiplieRestartsTheBoostFromWhereItIs) {
    struct Case {
        const char* name;
        int framesBeforeSecond;
    };
    // After 90 frames the boost has risen for 30 and fallen for about 60, so it stands near 5.
    // After 12 frames it is still inside the 30-frame rise.
    const Case cases[] = {{"duringTheFall", 90}, {"duringTheRise", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rig = MakeRig();
        EventManager::Multiplie();
        Step(c.framesBeforeSecond);
        const float from = rig->multiplierDeltaFov;
        EventManager::Multiplie();
        // The offsets, the field of view and one boost: the first boost's routine is stopped.
        EXPECT_EQ(world->routines().CountOf(rig), 3u);
        // Index 0 is the first frame after the second event. The rise again ends at index 29, and
        // 60 frames into the fall the value is 10 - 60 * 10/120 = 5.
        std::vector<float> v;
        for (int i = 0; i < 200; ++i) {
            Step();
            v.push_back(rig->multiplierDeltaFov);
        }
        // Straight back up from where it was: no jump, never past the boost, at the boost 0.5 s later.
        EXPECT_GE(v[0], from);
        // The margin of 2 allows for the first frame of the new rise but not for a jump to the
        // full boost.
        EXPECT_LT(v[0], from + 2.0f);
        for (int i = 1; i < 30; ++i) EXPECT_GE(v[i], v[i - 1]) << i;
        for (float x : v) EXPECT_LE(x, 10.0f + 1e-4f);
        EXPECT_EQ(v[29], 10.0f);
        // Then the full fall again, undisturbed by the first routine.
        EXPECT_NEAR(v[30 + 60], 5.0f, 0.2f);
        EXPECT_LE(v.back(), 10.0f * kDt / 2.0f + 1e-4f);
        // The next round's MakeRig overwrites the camera list, so the old cameras are destroyed
        // while their pointers are still held. The old controller has to go too, or it would
        // answer the next round's events as well.
        world->Destroy(&rig->gameObject());
        for (auto* cam : cams) world->Destroy(&cam->gameObject());
        Step();
    }
}

TEST_F(RigTest, ADisabledControllerEndsItsFovRoutineForGoodAndStopsTheOffsetsOnceTheFlightStarts) {
    auto* rig = MakeRig();
    // Five frames leave the field of view still short of 75, so a routine that kept running would
    // visibly change it.
    Step(5);
    const float frozen = fov();
    rig->SetEnabled(false);
    Step(200);
    EXPECT_EQ(fov(), frozen);
    // Raises the goal from 75 to 90, so that a routine revived by enabling the controller again
    // could not go unnoticed.
    EventManager::UnitVelovityChanged(1.0f);
    rig->SetEnabled(true);
    Step(30);
    EXPECT_EQ(fov(), frozen);
    rig->SetEnabled(false);

    // Before the flight the offsets keep approaching the start values.
    ExpectNear(follow().followOffset, rig->StartCameraPos, 1e-3f);
    EventManager::UnitFillingChanged(1.0f);
    EventManager::FlyStarted();
    // Sixty frames would bring the offsets almost all the way to the maximum values if the routine
    // went on after the flight started. Instead they must stay at the start values.
    Step(60);
    ExpectNear(follow().followOffset, rig->StartCameraPos, 1e-3f);
    ExpectNear(lookAt().trackedObjectOffset, rig->StartCameraLook, 1e-3f);
}

TEST_F(RigTest, DestroyingTheControllerMidBoostEndsItsTweenAndSubscriptions) {
    auto* rig = MakeRig();
    EventManager::Multiplie();
    // The rise lasts 30 frames, so after 5 its tween is still running when the controller is
    // destroyed.
    Step(5);
    world->Destroy(&rig->gameObject());
    Step();
    EXPECT_EQ(EventManager::HandlerCount(), handlersBefore);
    // The tween wrote through the controller; it must be gone with it.
    Step(60);
    // These events and steps have no expectations of their own. They pass if nothing reaches back
    // into the destroyed controller.
    EventManager::Multiplie();
    EventManager::UnitFillingChanged(0.5f);
    Step();
}

TEST_F(RigTest, LoadsFromASceneFileWithTheFieldsSetBeforeItWakes) {
    // The scene names its components by type, so both sets of types are registered before the
    // document is loaded.
    engine::RegisterCameraComponents();
    RegisterCameraRigComponents();
    const auto doc = nlohmann::json::parse(R"({ "objects": [
      { "id": "t", "name": "target" },
      { "id": "c0", "name": "start", "components": [ { "type": "VirtualCamera" },
          { "type": "CameraFollow", "target": { "ref": "t" } }, { "type": "CameraLookAt" } ] },
      { "id": "c1", "name": "game", "components": [ { "type": "VirtualCamera" },
          { "type": "CameraFollow", "followOffset": [1, 2, 3] }, { "type": "CameraLookAt" } ] },
      { "id": "rig", "name": "rig", "components": [ { "type": "VirtualCameraController",
          "cameras": [ { "ref": "c0" }, { "ref": "c1" } ], "StartGameFov": 50, "sensetivity": 2,
          "FillingCurve": "linear", "MaxCameraPos": [0, 9, 0] } ] } ] })");
    engine::Content content;
    std::vector<std::string> faults;
    engine::Scene* scene = world->scenes().CreateScene("level");
    world->BeginBatch();
    const bool loaded = content.LoadSceneJson(*scene, doc, "level.json", faults);
    world->EndBatch();
    ASSERT_TRUE(loaded) << (faults.empty() ? "" : faults[0]);
    auto* rig = world->FindObjectOfType<VirtualCameraController>();
    ASSERT_NE(rig, nullptr);
    ASSERT_TRUE(rig->rigValid());
    EXPECT_EQ(rig->gameFov, 50.0f);
    EXPECT_EQ(rig->sensetivity, 2.0f);
    // This is the follow offset the file gives the game camera, so the references were already
    // resolved when the controller woke.
    ExpectNear(rig->lookTargetPos, {1, 2, 3});
    EventManager::UnitFillingChanged(0.5f);
    // The file sets no MinCameraPos and the expected result implies zero for it: half of the way
    // to {0, 9, 0} is {0, 4.5, 0}.
    ExpectNear(rig->lookTargetPos, {0, 4.5f, 0});
}

}  // namespace
}  // namespace skycrowd
