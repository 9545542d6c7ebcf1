// Single tweens in a world stepped at 1/60 s: end values, timing, loops, rotation, kills and targets.
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/tween/TweenSystem.h"
#include "tests/engine/tween/TweenSupport.h"

namespace {

namespace Tweens = engine::Tweens;
using engine::AnimationCurve;
using engine::Ease;
using engine::EulerToQuat;
using engine::LoopType;
using engine::Quat;
using engine::Transform;
using engine::Tween;
using engine::Vec3;
using tweentest::AngleBetween;
using tweentest::TweenScenario;

// Drives single tweens through a world stepped at a fixed rate and compares poses, callback counts
// and handle states with values worked out from frame counts. The usual path is to place an
// object, create a tween on it, chain its settings, and only then Step, since the start value is
// read at the first advance and not at creation. Linear easing is set wherever a value part of the
// way is checked, because the default ease is curved. Handles are kept to ask afterwards whether a
// tween is still active, completed or was killed, and handlers count into locals captured by
// reference.
class TweenTest : public TweenScenario {};

// ---------------------------------------------------------------------------------------------------------
// End values and the completion frame, for every kind

TEST_F(TweenTest, EveryKindLandsExactlyOnItsEndInTheFrameItsDurationIsReached) {
    // One row per kind of tween: start creates it on a fresh object, and atEnd tells whether the
    // object is exactly at the goal. The single-axis rows compare the whole vector, so a change of
    // the other two axes fails as well.
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> start;
        std::function<bool(const Transform&)> atEnd;
    };
    float value = 3.0f;
    // The rotation row is judged by the angle to this target with a small tolerance, as quaternion
    // arithmetic need not reproduce the components bit for bit.
    const Quat target = EulerToQuat(Vec3(10, 200, 30));
    const Case cases[] = {
        {"MoveX", [](Transform& t) { return Tweens::MoveX(t, 4.25f, 0.5f); },
         [](const Transform& t) { return t.position() == Vec3(4.25f, 2, 3); }},
        {"MoveY", [](Transform& t) { return Tweens::MoveY(t, -7.1f, 0.5f); },
         [](const Transform& t) { return t.position() == Vec3(1, -7.1f, 3); }},
        {"MoveZ", [](Transform& t) { return Tweens::MoveZ(t, 0.3f, 0.5f); },
         [](const Transform& t) { return t.position() == Vec3(1, 2, 0.3f); }},
        {"LocalMoveX", [](Transform& t) { return Tweens::LocalMoveX(t, 0.1f, 0.5f); },
         [](const Transform& t) { return t.localPosition() == Vec3(0.1f, 2, 3); }},
        {"LocalMoveY", [](Transform& t) { return Tweens::LocalMoveY(t, 0.1f, 0.5f); },
         [](const Transform& t) { return t.localPosition() == Vec3(1, 0.1f, 3); }},
        {"LocalMoveZ", [](Transform& t) { return Tweens::LocalMoveZ(t, 0.1f, 0.5f); },
         [](const Transform& t) { return t.localPosition() == Vec3(1, 2, 0.1f); }},
        {"Move", [](Transform& t) { return Tweens::Move(t, Vec3(0.3f, 0.7f, -9), 0.5f); },
         [](const Transform& t) { return t.position() == Vec3(0.3f, 0.7f, -9); }},
        {"LocalMove", [](Transform& t) { return Tweens::LocalMove(t, Vec3(0.3f, 0.7f, -9), 0.5f); },
         [](const Transform& t) { return t.localPosition() == Vec3(0.3f, 0.7f, -9); }},
        {"Scale", [](Transform& t) { return Tweens::Scale(t, Vec3(0.1f, 0, 3), 0.5f); },
         [](const Transform& t) { return t.localScale() == Vec3(0.1f, 0, 3); }},
        {"LocalRotate", [](Transform& t) { return Tweens::LocalRotate(t, Vec3(10, 200, 30), 0.5f); },
         [&](const Transform& t) { return AngleBetween(t.localRotation(), target) < 1e-3f; }},
        {"To",
         [&](Transform&) {
             // To has no object of its own; it reads its start through the first function and
             // writes through the second, here taking value from 3 to 0.7.
             return Tweens::To([&] { return value; }, [&](float v) { value = v; }, 0.7f, 0.5f);
         },
         [&](const Transform&) { return value == 0.7f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = Object(c.name, Vec3(1, 2, 3));
        int completions = 0;
        std::uint64_t completedIn = 0;
        Tween tween = c.start(t).OnComplete([&] {
            ++completions;
            completedIn = world.frameCount();
        });
        // The frame counter runs on across the rows, so the expected completion frame is taken
        // relative to the next Step.
        const std::uint64_t first = world.frameCount() + 1;
        // One advance short of the end: the goal must not be reached early through rounding in the
        // summed time.
        Step(29);
        EXPECT_FALSE(c.atEnd(t));
        EXPECT_TRUE(tween.IsActive());
        Step(1);
        EXPECT_TRUE(c.atEnd(t));
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(completedIn, first + 29)
            << "0.5 s at 1/60 s is 30 advances, the first in the creating frame";
        EXPECT_FALSE(tween.IsActive());
        EXPECT_TRUE(tween.IsComplete());
        // Further frames must neither repeat the completion nor move the object.
        Step(5);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(c.atEnd(t)) << "nothing moves it after the end";
    }
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, WorldAxisOfAChildUnderAMovedRotatedScaledParent) {
    Transform& parent = Object("parent", Vec3(5, 10, -2));
    // With the parent turned about two axes, the world y axis lies along none of the child's local
    // axes, so moving world y alone has to change several local coordinates together.
    parent.SetLocalEulerAngles(Vec3(0, 90, 30));
    parent.SetLocalScale(Vec3(2));
    Transform& child = Make("child", &parent)->transform();
    child.SetLocalPosition(Vec3(1, 1, 1));
    const Vec3 before = child.position();
    Tweens::MoveY(child, 42.0f, 0.25f);
    // 7 of 15 frames, a point strictly between start and goal.
    Step(7);
    const Vec3 midway = child.position();
    EXPECT_NEAR(midway.x, before.x, 1e-4f) << "only the world y moves";
    EXPECT_NEAR(midway.z, before.z, 1e-4f);
    EXPECT_GT(midway.y, before.y);
    EXPECT_LT(midway.y, 42.0f);
    Step(8);
    // The goal passes through the parent's rotation and scale into local space and back, so this
    // is compared with a tolerance and not exactly.
    EXPECT_NEAR(child.position().y, 42.0f, 1e-4f);
    EXPECT_NEAR(child.position().x, before.x, 1e-4f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndEveryEaseHitsItsEnds) {
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
    Transform& t = Object("eased");
    // No SetEase here, so the default ease applies: at half time OutQuad gives 1 - 0.5 * 0.5 =
    // 0.75.
    Tweens::LocalMoveX(t, 1.0f, 1.0f);
    Step(30);
    EXPECT_NEAR(t.localPosition().x, 0.75f, 1e-4f) << "half the time, OutQuad is three quarters of the way";

    struct Case {
        Ease ease;
        float half;
    };
    // The second value is the ease at 0.5. The symmetric InOut eases give one half, and the Back
    // eases leave the range from 0 to 1 on the way.
    const Case cases[] = {{Ease::Linear, 0.5f},     {Ease::InSine, 0.2928932f},  {Ease::OutSine, 0.7071068f},
                          {Ease::InOutSine, 0.5f},  {Ease::InQuad, 0.25f},       {Ease::OutQuad, 0.75f},
                          {Ease::InOutQuad, 0.5f},  {Ease::InCubic, 0.125f},     {Ease::OutCubic, 0.875f},
                          {Ease::InOutCubic, 0.5f}, {Ease::OutBack, 1.0876975f}, {Ease::InBack, -0.0876975f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EaseName(c.ease));
        EXPECT_EQ(engine::EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(engine::EaseValue(c.ease, 1.0f), 1.0f);
        // Times outside 0 to 1 are clamped, so -3 and 7 give the end values. Only the input is
        // limited; OutBack may still return more than 1 in between.
        EXPECT_EQ(engine::EaseValue(c.ease, -3.0f), 0.0f);
        EXPECT_EQ(engine::EaseValue(c.ease, 7.0f), 1.0f);
        EXPECT_NEAR(engine::EaseValue(c.ease, 0.5f), c.half, 1e-5f);
        EXPECT_EQ(engine::EaseFromName(engine::EaseName(c.ease)), c.ease);
    }
    // An unknown spelling gives an empty optional and no fallback ease, so callers have to check
    // the result.
    EXPECT_FALSE(engine::EaseFromName("outQuad").has_value());
}

TEST_F(TweenTest, CurveEaseShapesTheWayIncludingOvershoot) {
    Transform& smooth = Object("smooth");
    Transform& bump = Object("bump");
    // At a quarter of the time smoothstep gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, which is
    // 1.5625 on the way to 10.
    Tweens::LocalMoveX(smooth, 10.0f, 1.0f).SetEase(AnimationCurve::EaseInOut());
    // The middle key has the value 2 at time 0.5, so the object is at 20 by then, twice as far as
    // the goal, before it comes back to 10.
    const AnimationCurve overshoot({{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 1, 0, 0}});
    Tweens::LocalMoveX(bump, 10.0f, 1.0f).SetEase(overshoot);
    Step(15);
    EXPECT_NEAR(smooth.localPosition().x, 1.5625f, 1e-3f) << "smoothstep at a quarter";
    Step(15);
    EXPECT_NEAR(smooth.localPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(bump.localPosition().x, 20.0f, 1e-3f) << "the curve's value is used unclamped";
    Step(30);
    EXPECT_EQ(smooth.localPosition().x, 10.0f);
    EXPECT_EQ(bump.localPosition().x, 10.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Timing

TEST_F(TweenTest, FirstAdvanceIsInTheTweenPhaseAfterCreation) {
    // Three tweens made at different points of the same frame: before the tween phase, after it,
    // and inside it. Only the first can still be advanced in that frame.
    Transform& inUpdate = Object("inUpdate");
    Transform& inLate = Object("inLate");
    Transform& inCallback = Object("inCallback");
    auto* probe = Attach(&inUpdate.gameObject(), "probe");
    probe->onUpdate = [&](enginetest::Probe& p) {
        Tweens::LocalMoveX(inUpdate, 1.0f, 1.0f).SetEase(Ease::Linear);
        p.onUpdate = nullptr;
    };
    probe->onLateUpdate = [&](enginetest::Probe& p) {
        Tweens::LocalMoveX(inLate, 1.0f, 1.0f).SetEase(Ease::Linear);
        p.onLateUpdate = nullptr;
    };
    // A zero duration completes at the first advance, which puts this handler, and the tween it
    // creates, inside the tween phase.
    Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.0f).OnComplete([&] {
        Tweens::LocalMoveX(inCallback, 1.0f, 1.0f).SetEase(Ease::Linear);
    });
    Step(1);
    EXPECT_NEAR(inUpdate.localPosition().x, kDt, 1e-6f) << "created in Update: advanced by this frame's time";
    EXPECT_EQ(inLate.localPosition().x, 0.0f) << "created after the tween phase";
    EXPECT_EQ(inCallback.localPosition().x, 0.0f) << "created inside the tween phase";
    // The one made in Update now has two advances and the other two have one each; the lag of one
    // frame stays.
    Step(1);
    EXPECT_NEAR(inUpdate.localPosition().x, 2 * kDt, 1e-6f);
    EXPECT_NEAR(inLate.localPosition().x, kDt, 1e-6f);
    EXPECT_NEAR(inCallback.localPosition().x, kDt, 1e-6f);
}

TEST_F(TweenTest, StartValueIsReadAtTheFirstAdvanceSoAReplacementStartsWhereTheObjectIs) {
    Transform& t = Object("mover");
    Tween first = Tweens::LocalMoveX(t, 10.0f, 1.0f).SetEase(Ease::Linear);
    t.SetLocalPosition(Vec3(4, 0, 0));  // before the first advance: the tween starts from here
    // Half way from 4 to 10 is 7. Had the start been read at creation, x would be 5 here.
    Step(30);
    EXPECT_NEAR(t.localPosition().x, 7.0f, 1e-4f);
    // The old tween has to go first, or both would write x in each frame.
    first.Kill();
    Tween second = Tweens::LocalMoveX(t, 0.0f, 0.5f).SetEase(Ease::Linear);
    Step(15);
    EXPECT_NEAR(t.localPosition().x, 3.5f, 1e-4f) << "half way from 7 back to 0";
    Step(15);
    EXPECT_EQ(t.localPosition().x, 0.0f);
    EXPECT_TRUE(second.IsComplete());
    EXPECT_FALSE(first.IsComplete());
}

TEST_F(TweenTest, DelayCountsFirstAndTheStartIsReadWhenItEnds) {
    Transform& t = Object("delayed");
    int updates = 0, completions = 0;
    Tweens::LocalMoveY(t, 2.0f, 0.5f)
        .SetEase(Ease::Linear)
        .SetDelay(0.5f)
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { ++completions; });
    // The delay takes 30 frames. The object is moved at frame 20, so a start read too early would
    // show up as a wrong midpoint later.
    Step(20);
    t.SetLocalPosition(Vec3(0, 1, 0));  // moved during the delay
    Step(10);
    EXPECT_EQ(t.localPosition().y, 1.0f);
    EXPECT_EQ(updates, 0) << "no updates during the delay";
    // Frame 45 is half way through the move that began at y = 1, hence 1.5.
    Step(15);
    EXPECT_NEAR(t.localPosition().y, 1.5f, 1e-3f) << "from where the delay left it";
    // Frame 59, one short of the end.
    Step(14);
    EXPECT_EQ(completions, 0);
    Step(1);
    EXPECT_EQ(completions, 1) << "delay 0.5 + duration 0.5 = frame 60";
    EXPECT_EQ(t.localPosition().y, 2.0f);
    // One update for each advance of the 0.5 s move, the completing one included; the 30 frames of
    // delay add none.
    EXPECT_EQ(updates, 30);
}

TEST_F(TweenTest, ZeroDurationCompletesAtItsFirstAdvance) {
    Transform& t = Object("instant");
    int completions = 0;
    Tween tween = Tweens::Scale(t, Vec3(0.0f), 0.0f).OnComplete([&] { ++completions; });
    // Creating the tween changes nothing yet, even with no duration: the scale stays 1 and the
    // handle active until the next tween phase.
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(t.localScale(), Vec3(1.0f));
    Step(1);
    EXPECT_EQ(t.localScale(), Vec3(0.0f));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(tween.IsComplete());
}

// ---------------------------------------------------------------------------------------------------------
// Loops

TEST_F(TweenTest, EndlessYoyoGoesThereAndBackForever) {
    Transform& t = Object("gate", Vec3(0, 3, 0));
    int completions = 0;
    // A full cycle is 60 frames, 30 up from 3 to 5 and 30 down again. Without a last loop the
    // completion handler is never due.
    Tween tween = Tweens::MoveY(t, 5.0f, 0.5f)
                      .SetEase(AnimationCurve::Linear())
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnComplete([&] { ++completions; });
    // Ten cycles with the same tolerance would expose time lost or gained at the turning points.
    for (int cycle = 0; cycle < 10; ++cycle) {
        Step(15);
        EXPECT_NEAR(t.position().y, 4.0f, 1e-3f) << "cycle " << cycle;
        Step(15);
        EXPECT_NEAR(t.position().y, 5.0f, 1e-3f) << "cycle " << cycle;
        Step(15);
        EXPECT_NEAR(t.position().y, 4.0f, 1e-3f) << "cycle " << cycle;
        Step(15);
        EXPECT_NEAR(t.position().y, 3.0f, 1e-3f) << "back at the start, cycle " << cycle;
    }
    EXPECT_TRUE(tween.IsActive());
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, FiniteLoopsEndOnTheLastPassValue) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        // A rounded figure for frame 37, 7 frames into the second pass of 30: exactly 2.467 for a
        // restart and 3.533 for a yoyo, hence the wide tolerance of 0.05.
        float quarterThroughSecondPass;
        float end;
        int frames;
    };
    const Case cases[] = {
        {"restart x3", 3, LoopType::Restart, 2.5f, 4.0f, 90},
        {"yoyo x2 ends at the start", 2, LoopType::Yoyo, 3.5f, 2.0f, 60},
        {"yoyo x3 ends at the end", 3, LoopType::Yoyo, 3.5f, 4.0f, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = Object(c.name, Vec3(2, 0, 0));
        int completions = 0;
        Tweens::LocalMoveX(t, 4.0f, 0.5f).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
            ++completions;
        });
        Step(30 + 7);
        EXPECT_NEAR(t.localPosition().x, c.quarterThroughSecondPass, 0.05f);
        // Stops one frame before the last loop ends, so that the completion can be pinned to the
        // very next Step.
        Step(c.frames - 37 - 1);
        EXPECT_EQ(completions, 0);
        Step(1);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(t.localPosition().x, c.end);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Rotation

TEST_F(TweenTest, LocalRotateTakesTheShortestWay) {
    Transform& t = Object("turner");
    // From 350 to 10 degrees is 20 degrees through 0, or 340 the other way. Interpolating the
    // angles as plain numbers would take the long way.
    t.SetLocalEulerAngles(Vec3(0, 350, 0));
    Tweens::LocalRotate(t, Vec3(0, 10, 0), 1.0f).SetEase(Ease::Linear);
    float largestStep = 0;
    float last = tweentest::Yaw(t);
    for (int i = 0; i < 30; ++i) {
        Step(1);
        // The short way is about 0.33 degrees a frame and the long one would be about 5.7, so the
        // limit of 0.5 tells them apart even if the end is right.
        largestStep = std::max(largestStep, std::abs(tweentest::YawStep(last, tweentest::Yaw(t))));
        last = tweentest::Yaw(t);
    }
    EXPECT_NEAR(tweentest::Yaw(t), 0.0f, 1e-2f) << "through 0, not through 180";
    EXPECT_LT(largestStep, 0.5f) << "20 degrees in 60 frames";
    Step(30);
    EXPECT_LT(AngleBetween(t.localRotation(), EulerToQuat(Vec3(0, 10, 0))), 1e-3f);
}

TEST_F(TweenTest, RotateByTurnsAFullTurnAndAddsUpWithOtherRotations) {
    Transform& spinner = Object("spinner");
    Transform& twice = Object("twice");
    Tweens::RotateBy(spinner, Vec3(0, 360, 0), 1.0f).SetEase(Ease::Linear);
    // Two rotations run on the same object at once. Each has to apply only its own change per
    // frame; if either wrote an absolute rotation, it would wipe out the other's share.
    Tweens::RotateBy(twice, Vec3(0, 90, 0), 1.0f).SetEase(Ease::Linear);
    Tweens::RotateBy(twice, Vec3(0, 90, 0), 0.5f).SetEase(Ease::InQuad);
    Transform& skew = Object("skew");
    // A tilt about z before the turn makes the order of multiplication visible, since rotations
    // about different axes don't commute.
    skew.SetLocalEulerAngles(Vec3(0, 0, 10));
    Tweens::RotateBy(skew, Vec3(30, 60, 0), 1.0f).SetEase(Ease::InOutSine);
    float turned = 0;
    float last = tweentest::Yaw(spinner);
    for (int i = 0; i < 60; ++i) {
        Step(1);
        turned += tweentest::YawStep(last, tweentest::Yaw(spinner));
        last = tweentest::Yaw(spinner);
        // Index 14 is the 15th frame, a quarter of the turn.
        if (i == 14) {
            EXPECT_NEAR(tweentest::Yaw(spinner), 90.0f, 0.05f);
        }
        if (i == 29) {
            // At half a turn the heading may come out near 180 or near -180, so its size is
            // compared and not its sign.
            EXPECT_NEAR(std::abs(tweentest::Yaw(spinner)), 180.0f, 0.05f);
            EXPECT_NEAR(tweentest::Yaw(twice), 135.0f, 0.05f) << "45 from one, the whole 90 from the other";
        }
    }
    EXPECT_NEAR(turned, 360.0f, 0.05f) << "a full turn, not a standstill";
    // The added rotation stands on the left of the starting one: it acts in the parent's axes and
    // not in the object's own tilted axes.
    EXPECT_LT(AngleBetween(skew.localRotation(), EulerToQuat(Vec3(30, 60, 0)) * EulerToQuat(Vec3(0, 0, 10))),
              1e-2f)
        << "about several axes the changes multiply up to the whole rotation, applied before the start";
    // After the full turn the object faces as it did at the start; only the sum above shows that
    // it moved.
    EXPECT_LT(AngleBetween(spinner.localRotation(), engine::kIdentity), 0.05f);
    EXPECT_NEAR(std::abs(tweentest::Yaw(twice)), 180.0f, 0.05f);
}

TEST_F(TweenTest, RotateByKeepsTurningUnderAnEndlessRestartLoop) {
    Transform& t = Object("wheel");
    // 150 frames are 2.5 s, five passes. Each pass adds a new turn, and at 12 degrees a frame the
    // steps are far too small to be read the wrong way round.
    Tweens::RotateBy(t, Vec3(0, 360, 0), 0.5f).SetEase(Ease::Linear).SetLoops(-1);
    float turned = 0, last = tweentest::Yaw(t);
    for (int i = 0; i < 150; ++i) {
        Step(1);
        turned += tweentest::YawStep(last, tweentest::Yaw(t));
        last = tweentest::Yaw(t);
    }
    EXPECT_NEAR(turned, 5 * 360.0f, 0.5f);
}

// ---------------------------------------------------------------------------------------------------------
// Kills and targets

TEST_F(TweenTest, KillStopsWhereItIsAndKillCompleteJumpsToTheEnd) {
    Transform& a = Object("a");
    Transform& b = Object("b");
    int doneA = 0, doneB = 0;
    Tween ta = Tweens::LocalMoveX(a, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
    Tween tb = Tweens::LocalMoveX(b, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++doneB; });
    Step(30);
    ta.Kill();
    // Kill(true) writes the end value and runs the handler before it returns, so both are checked
    // without another Step.
    tb.Kill(true);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1) << "completion runs inside Kill";
    EXPECT_NEAR(a.localPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(b.localPosition().x, 1.0f);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(ta.IsComplete());
    EXPECT_TRUE(tb.IsComplete());
    // Steps past the planned end of both: the killed tween must stay at 0.5, and the completed one
    // must not report a second time.
    Step(60);
    EXPECT_NEAR(a.localPosition().x, 0.5f, 1e-4f);
    EXPECT_EQ(doneA + doneB, 1);
    ta.Kill(true);  // inert now
    EXPECT_EQ(doneA, 0);
    // A default handle names no tween. Every call on it does nothing, and setters still return a
    // handle, so a chain of calls works.
    Tween never;
    never.Kill(true);
    EXPECT_FALSE(never.IsActive());
    EXPECT_FALSE(never.SetDelay(1).IsComplete());
}

TEST_F(TweenTest, KillCompleteBeforeTheFirstAdvanceStillReadsTheStart) {
    Transform& t = Object("t", Vec3(1, 0, 0));
    Tween tween = Tweens::LocalMoveX(t, 5.0f, 1.0f).SetLoops(-1, LoopType::Yoyo);
    // No Step has run, so Kill has to read the start value itself. The loop is endless, so the
    // current pass is finished, which for the first yoyo pass means x = 5.
    tween.Kill(true);
    EXPECT_EQ(t.localPosition().x, 5.0f);
    EXPECT_TRUE(tween.IsComplete());
}

TEST_F(TweenTest, KillByTargetTakesEveryTweenOfThatObjectOnly) {
    Transform& glider = Object("glider");
    Transform& other = Object("other");
    float alpha = 1.0f;
    int completions = 0;
    auto count = [&] { ++completions; };
    Tweens::LocalMoveX(glider, 1.0f, 1.0f).OnComplete(count);
    Tweens::Scale(glider, Vec3(2.0f), 1.0f).OnComplete(count);
    // This tween writes only a float; SetTarget is what ties it to glider and lets Kill find it.
    Tweens::To([&] { return alpha; }, [&](float v) { alpha = v; }, 0.0f, 1.0f)
        .SetTarget(&glider.gameObject())
        .OnComplete(count);
    // It moves other but belongs to glider, since the target given last decides. That makes four
    // for glider and leaves only untouched for other.
    Tween retargeted = Tweens::LocalMoveY(other, 1.0f, 1.0f).SetTarget(&glider.gameObject());
    Tween untouched = Tweens::LocalMoveZ(other, 1.0f, 1.0f);
    Step(10);
    EXPECT_EQ(Tweens::Kill(&glider.gameObject()), 4);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(retargeted.IsActive());
    EXPECT_TRUE(untouched.IsActive());
    // Tweens that have already been killed are not counted again.
    EXPECT_EQ(Tweens::Kill(&glider.gameObject()), 0);
    EXPECT_EQ(Tweens::Kill(&other.gameObject()), 1);
    EXPECT_EQ(Tweens::Kill(nullptr), 0);

    Tweens::LocalMoveX(glider, 3.0f, 1.0f).OnComplete(count);
    Tweens::Scale(glider, Vec3(0.0f), 1.0f).OnComplete(count);
    Step(10);
    // With true, each tween jumps to its end and runs its handler inside this call, and the return
    // value still counts both.
    EXPECT_EQ(Tweens::Kill(&glider.gameObject(), true), 2);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(glider.localPosition().x, 3.0f);
    EXPECT_EQ(glider.localScale(), Vec3(0.0f));
}

TEST_F(TweenTest, TweenDiesSilentlyWithItsTarget) {
    Transform& doomed = Object("doomed");
    Transform& holder = Object("holder");
    int updates = 0, completions = 0;
    float value = 0;
    Tween move = Tweens::LocalMoveX(doomed, 1.0f, 1.0f).OnUpdate([&] { ++updates; }).OnComplete([&] {
        ++completions;
    });
    // Its target is the child object, not doomed itself; it ends because destroying a parent takes
    // the subtree along.
    Tween child = Tweens::LocalMoveX(Make("child", &doomed)->transform(), 1.0f, 1.0f);
    // Its functions would work without any object, so only the target set here can end it.
    Tween floater = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
                        .SetTarget(&doomed.gameObject())
                        .OnComplete([&] { ++completions; });
    Tween survivor = Tweens::LocalMoveX(holder, 1.0f, 1.0f);
    Step(10);
    world.Destroy(&doomed.gameObject());
    Step(1);  // the object goes at the end of this frame: this frame's advance still happened
    // Ten advances before Destroy and one in the frame of the destruction.
    EXPECT_EQ(updates, 11);
    // The handle still reads as active right after that frame: the lost target is noticed later,
    // not by Destroy.
    EXPECT_TRUE(move.IsActive());
    // Kept to show that the setter is not called again once the target has gone.
    const float last = value;
    Step(60);
    EXPECT_EQ(updates, 11);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(value, last);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(move.IsComplete());
    EXPECT_FALSE(child.IsActive()) << "a child object goes with its parent";
    EXPECT_FALSE(floater.IsActive());
    EXPECT_TRUE(survivor.IsComplete());
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, ExpiredHandleStaysInertWhenItsSlotIsReused) {
    Transform& t = Object("t");
    // Ends at its first advance, which frees its slot while the handle lives on.
    Tween old = Tweens::LocalMoveX(t, 1.0f, 0.0f);
    Step(2);
    // The outcome can still be read from the handle as long as no new tween has taken the slot.
    EXPECT_TRUE(old.IsComplete());
    std::vector<Tween> fresh;
    // Several new tweens, so that one of them takes the freed slot.
    for (int i = 0; i < 8; ++i) fresh.push_back(Tweens::LocalMoveY(t, 1.0f, 1.0f));
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old.IsComplete()) << "once reused, the old handle names nothing";
    // Neither call may reach the tween that now occupies the slot, which is why all eight are
    // checked afterwards.
    old.Kill();
    old.SetLoops(-1);
    for (const Tween& f : fresh) EXPECT_TRUE(f.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 8u);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweensWhileTheyRun) {
    Transform& t = Object("t");
    std::vector<Tween> started;
    Tween victim = Tweens::LocalMoveZ(t, 1.0f, 1.0f);
    int updatesAfterKill = 0;
    // Lasts two frames: its update handler runs in both, starting 200 tweens each time, and its
    // completion handler runs in the second.
    Tweens::LocalMoveX(t, 1.0f, 2 * kDt)
        .OnUpdate([&] {
            // Enough new tweens to grow the pool while this handler runs.
            for (int i = 0; i < 200; ++i)
                started.push_back(Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.1f));
            victim.Kill();
        })
        .OnComplete([&] { Tweens::Kill(&t.gameObject()); });
    // Created after the x move and so advanced after it: in the second frame it is killed before
    // its own update comes.
    Tweens::LocalMoveY(t, 1.0f, 1.0f).OnUpdate([&] { ++updatesAfterKill; });
    Step(1);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(updatesAfterKill, 1);
    Step(1);
    EXPECT_EQ(updatesAfterKill, 1) << "killed by the completion handler before its turn in this step";
    EXPECT_EQ(started.size(), 400u);
    // The started tweens last 6 frames. Those made in frame 2 have their first advance in frame 3
    // and end in frame 8, the last of these steps.
    Step(6);
    for (const Tween& s : started) EXPECT_TRUE(s.IsComplete());
}

TEST_F(TweenTest, EachWorldHasItsOwnTweens) {
    Transform& here = Object("here");
    Tween mine = Tweens::LocalMoveX(here, 1.0f, 1.0f);
    // Declared outside the block so that the handle outlives the world its tween belongs to.
    Tween theirs;
    {
        engine::World other;  // becomes current
        // The free functions act on the current world, so the tween of the first one is not
        // counted here.
        EXPECT_EQ(Tweens::ActiveCount(), 0u);
        theirs = Tweens::LocalMoveX(other.CreateObject("there")->transform(), 1.0f, 1.0f);
        other.Step(kDt);
        EXPECT_TRUE(theirs.IsActive());
    }
    // The fixture's world has to be made current again before the free functions can be used on
    // it.
    world.MakeCurrent();
    EXPECT_EQ(Tweens::ActiveCount(), 1u);
    EXPECT_TRUE(mine.IsActive());
    EXPECT_FALSE(theirs.IsActive()) << "its world is gone";
    // Completing through a handle whose world is gone does nothing, and it must not hit a tween of
    // the current world instead.
    theirs.Kill(true);
    EXPECT_TRUE(mine.IsActive());
}

}  // namespace
