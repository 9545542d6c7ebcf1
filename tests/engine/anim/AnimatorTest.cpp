/*
 * Drives an Animator through triggers, clip ends, enabling and frame lengths, and checks the state
 * it reports, the pose it shows and the event calls it makes. Tests set triggers first and then
 * step the world, because a trigger takes effect in an update and not in the call that sets it.
 * Event tests put counting components beside the animator on the same object; calls reach them by
 * name through a method table, so registration has to come before stepping. Expected counts follow
 * from clip length, event time and the number of frames stepped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimTestSupport.h"
#include "engine/anim/Clip.h"
#include "engine/content/Methods.h"
#include "engine/core/Log.h"

namespace engine::test {
namespace {

// Receives "Kick" through the method table.
class Kicker : public Component {
  public:
    ENGINE_COMPONENT(Kicker)
    void Kick() {
        ++kicks;
        kickTimes.push_back(world().time());
        // Switches the animator off from inside its own event call, while the update that made the
        // call is still running.
        if (disableAnimatorOnKick) gameObject().GetComponent<Animator>()->SetEnabled(false);
    }
    int kicks = 0;
    std::vector<double> kickTimes;
    bool disableAnimatorOnKick = false;
};

// Has a Kick operation that is not registered, so animation events must not reach it.
class Bystander : public Component {
  public:
    ENGINE_COMPONENT(Bystander)
    void Kick() { ++kicks; }
    int kicks = 0;
};

// The two names are the key that an event's method text is matched against, so they must agree
// with the type name and the text in the controller.
void RegisterTestMethods() {
    Methods::Register<Kicker>("Kicker", "Kick", &Kicker::Kick);
}

// ---------------------------------------------------------------------------------------------------------
// Triggers and states

struct TriggerCase {
    const char* controller;
    std::vector<const char*> triggers;  // one a frame
    const char* expected;
};

class TriggerTable : public FigureFixture, public ::testing::WithParamInterface<TriggerCase> {};

// A step after each trigger means the next one is judged from the state the previous one led to.
// For the Enemy case Fly then Run, the first step enters Fly and the second finds no way out, so
// Fly remains.
TEST_P(TriggerTable, TriggersMoveBetweenStatesPerController) {
    const TriggerCase& c = GetParam();
    Animator* a = MakeAnimator(c.controller);
    for (const char* t : c.triggers) {
        a->SetTrigger(t);
        Step(1);
    }
    EXPECT_EQ(a->currentState(), c.expected);
}

// Some rows expect no move at all: the same trigger can be known to one controller and mean
// nothing to another, as with Run, which moves Stickman but leaves Boss in Idle.
INSTANTIATE_TEST_SUITE_P(
    Controllers, TriggerTable,
    ::testing::Values(TriggerCase{"Stickman", {}, "Idle"}, TriggerCase{"Stickman", {"Run"}, "Run"},
                      TriggerCase{"Stickman", {"Run", "Jump"}, "Jump"},
                      TriggerCase{"Stickman", {"Run", "Jump", "Fly"}, "Fly"},
                      TriggerCase{"Stickman", {"Fly", "Fight"}, "Fight"},
                      TriggerCase{"Stickman", {"Fight", "Dance"}, "Dance"},
                      TriggerCase{"Stickman", {"Dance", "Run"}, "Run"},
                      TriggerCase{"Stickman", {"Run", "Die"}, "Run"},  // not a unit trigger
                      TriggerCase{"Stickman", {"Play"}, "Idle"}, TriggerCase{"Enemy", {}, "Idle"},
                      TriggerCase{"Enemy", {"Fly"}, "Fly"}, TriggerCase{"Enemy", {"Fly", "Run"}, "Fly"},
                      TriggerCase{"Boss", {}, "Idle"}, TriggerCase{"Boss", {"Fight"}, "Fight"},
                      TriggerCase{"Boss", {"Fight", "Die"}, "Die"},
                      TriggerCase{"Boss", {"Fight", "Dance"}, "Dance"}, TriggerCase{"Boss", {"Run"}, "Idle"},
                      TriggerCase{"Tester", {"Play"}, "Play"}, TriggerCase{"Tester", {"Fight"}, "Idle"}));

using AnimatorTest = FigureFixture;

TEST_F(AnimatorTest, TriggersOfOneFrameApplyInTheOrderSet) {
    Animator* a = MakeAnimator("Stickman");
    a->SetTrigger("Jump");
    a->SetTrigger("Fly");
    // One step handles both triggers: Jump is taken first and Fly then leads on from there, so Fly
    // is what remains.
    Step(1);
    EXPECT_EQ(a->currentState(), "Fly");

    a->SetTrigger("Dance");
    // Withdrawing the trigger before the step means the update never sees it.
    a->ResetTrigger("Dance");
    Step(1);
    EXPECT_EQ(a->currentState(), "Fly");
}

TEST_F(AnimatorTest, UnusedTriggerIsConsumedAndChangesNothing) {
    // "go" leads from A to B only; set while in B it must be dropped, not kept for later.
    Animator* a =
        MakeAnimator(R"({ "states": [ { "name": "A", "clip": "Idle" }, { "name": "B", "clip": "Run" } ],
                                   "transitions": [ { "from": "A", "to": "B", "trigger": "go" } ] })");
    // No step has run yet, so the first state listed is entered by SetController itself.
    ASSERT_EQ(a->currentState(), "A");
    a->SetTrigger("go");
    Step(1);
    ASSERT_EQ(a->currentState(), "B");

    Step(10);
    // After ten frames the state time is well above one frame, so a restart would show up as a
    // smaller value after the next step.
    const float before = a->stateTime();
    a->SetTrigger("go");
    a->SetTrigger("nonsense");
    Step(1);
    EXPECT_EQ(a->currentState(), "B");
    EXPECT_GT(a->stateTime(), before) << "an unused trigger must not restart the state";
    EXPECT_FALSE(a->IsTriggerSet("go"));

    // Back in A, a "go" that was still pending would lead to B in the next step. Staying in A
    // shows it was used up while B was current.
    ASSERT_TRUE(a->Play("A"));
    Step(1);
    EXPECT_EQ(a->currentState(), "A") << "the dropped trigger came back";
}

TEST_F(AnimatorTest, AnyStateTriggerIntoCurrentStateKeepsItButExplicitSelfTransitionRestarts) {
    Animator* unit = MakeAnimator("Stickman");
    unit->SetTrigger("Run");
    Step(30);
    const float runTime = unit->stateTime();
    unit->SetTrigger("Run");
    Step(1);
    // The Run trigger arrives while Run is already current, so the state time keeps growing
    // instead of starting again.
    EXPECT_GT(unit->stateTime(), runTime);

    Animator* tester = MakeAnimator("Tester");
    tester->SetTrigger("Play");
    Step(30);
    ASSERT_EQ(tester->currentState(), "Play");
    tester->SetTrigger("Play");
    Step(1);
    EXPECT_EQ(tester->currentState(), "Play");
    // The restarted state has lived through just the one step, 1/60 s. Had it carried on, the time
    // would be about 31/60 = 0.52 s.
    EXPECT_NEAR(tester->stateTime(), 1.0f / 60.0f, 1e-5f);
}

TEST_F(AnimatorTest, StateWithExitMovesOnWhenItsClipEnds) {
    Animator* a = MakeAnimator("Tester");
    a->SetTrigger("Play");
    // 59 frames are 0.983 s and 61 are 1.017 s. Checking on both sides of the end avoids frame 60,
    // where rounding of the summed steps would decide the result.
    Step(59);  // the Jump clip lasts one second
    EXPECT_EQ(a->currentState(), "Play");
    Step(2);
    EXPECT_EQ(a->currentState(), "Idle");
}

TEST_F(AnimatorTest, UnknownOrMalformedControllerIdlesWithAnError) {
    Log::SetStderr(false);
    std::vector<std::string> errors;
    // The sink writes to a local vector by reference, so it has to be removed before this function
    // returns.
    const int sink = Log::AddSink([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    GameObject* figure = MakeFigure();
    auto* a = figure->AddComponent<Animator>();
    // The cases fail at different stages: a name that is not found, a wrong JSON type, a state
    // whose clip does not exist and a transition to a state that was not declared.
    for (const char* bad : {"NoSuchController", "{ \"states\": 3 }",
                            R"({ "states": [ { "name": "A", "clip": "NoSuchClip" } ] })",
                            R"({ "states": [ { "name": "A", "clip": "Idle" } ],
                                 "transitions": [ { "to": "Missing", "trigger": "t" } ] })"}) {
        // Clearing here makes the count below belong to this controller alone.
        errors.clear();
        EXPECT_FALSE(a->SetController(bad)) << bad;
        EXPECT_EQ(errors.size(), 1u) << bad;
        const BoneSnapshot before = Snapshot(figure);
        a->SetTrigger("Run");
        Step(5);
        // A failed controller leaves no current state, even on this animator that is reused from
        // case to case, and a trigger set on it has nothing to act on.
        EXPECT_EQ(a->currentState(), "");
        EXPECT_EQ(Snapshot(figure).rotation, before.rotation);
    }
    // The list was last cleared for the final case, so a count of one here also covers the five
    // steps that followed its failed load.
    EXPECT_EQ(errors.size(), 1u) << "an unknown controller is reported once, not every frame";
    Log::RemoveSink(sink);
    Log::SetStderr(true);
}

TEST_F(AnimatorTest, DisabledAnimatorLeavesBonesExactlyWhereTheyAre) {
    GameObject* figure = MakeFigure();
    Animator* a = MakeAnimator("Stickman", figure);
    a->SetTrigger("Run");
    Step(20);
    a->SetEnabled(false);
    // Something else (a ragdoll) moves a bone after the animator is off.
    Bone(figure, engine::Bone::UpperLegL).SetLocalEulerAngles({30, 0, 10});
    // Taken after the bone was turned by hand, so an animator that still wrote its own pose would
    // change the rotation and be caught.
    const BoneSnapshot before = Snapshot(figure);
    const float time = a->stateTime();

    a->SetTrigger("Dance");
    Step(90);
    const BoneSnapshot after = Snapshot(figure);
    EXPECT_EQ(after.rotation, before.rotation);
    EXPECT_EQ(after.hipsPosition, before.hipsPosition);
    // Exact equality is meant: the state clock stands still while the animator is off, it does not
    // run on unseen.
    EXPECT_EQ(a->stateTime(), time);
    EXPECT_EQ(a->currentState(), "Run");

    a->SetEnabled(true);
    Step(1);
    EXPECT_EQ(a->currentState(), "Dance") << "a trigger set while off is taken at the next update";
}

TEST_F(AnimatorTest, OffsetShiftsTheCyclePhase) {
    // Idle loops every 2.5 s: an offset of 0.2 is 0.5 s (30 frames) ahead.
    Animator* shifted = MakeAnimator("Stickman");
    Animator* plain = MakeAnimator("Stickman");
    Animator* later = MakeAnimator("Stickman");
    shifted->SetFloat("Offset", 0.2f);
    EXPECT_FLOAT_EQ(shifted->GetFloat("Offset"), 0.2f);
    EXPECT_FLOAT_EQ(plain->GetFloat("Offset"), 0.0f);
    // After 30 frames the plain animators are at 0.5 s and the shifted one is at 0.5 + 0.5 = 1.0
    // s. The pose is copied now and compared 30 frames later, when the unshifted ones reach 1.0 s
    // themselves.
    Step(30);
    const FigurePose shiftedPose = shifted->pose();
    EXPECT_GT(MaxRotationDifference(shiftedPose, plain->pose()), 1e-6f) << "the offset changed nothing";
    Step(30);
    EXPECT_LT(MaxRotationDifference(shiftedPose, later->pose()), 1e-6f);
    EXPECT_NEAR(shiftedPose.hipsHeight, later->pose().hipsHeight, 1e-5f);
    // At 60 frames the plain cycle stands at 1.0 / 2.5 = 0.4 and the shifted one at 0.6.
    EXPECT_NEAR(shifted->normalizedTime() - plain->normalizedTime(), 0.2f, 1e-4f);
}

TEST_F(AnimatorTest, StatesCrossOverBrieflyFromThePoseShown) {
    Animator* a = MakeAnimator("Stickman");
    Step(30);
    const FigurePose idle = a->pose();
    a->SetTrigger("Run");
    Step(1);
    const Clip* run = FindClip("Run");
    ASSERT_NE(run, nullptr);
    // Sampling the clip at the animator's own state time gives the pose Run would show without any
    // blending, which is the reference for how far the cross-over has come.
    const FigurePose runNow = run->sample(a->stateTime());
    const float toRun = MaxRotationDifference(a->pose(), runNow);
    EXPECT_GT(toRun, 1e-5f) << "no cross-over: the pose snapped to Run";
    // One frame into the cross-over the shown pose must still lie closer to the old Idle pose than
    // the pure Run pose does.
    EXPECT_LT(MaxRotationDifference(a->pose(), idle), MaxRotationDifference(runNow, idle));

    Step(9);  // 0.166 s, past the 0.15 s cross-over
    EXPECT_LT(MaxRotationDifference(a->pose(), run->sample(a->stateTime())), 1e-6f);
}

// ---------------------------------------------------------------------------------------------------------
// Animation events

class AnimationEventTest : public FigureFixture {
  protected:
    void SetUp() override { RegisterTestMethods(); }
    // Hands the figure back through the parameter as well, because event receivers must be added
    // to the same object as the animator.
    Animator* MakeBoss(GameObject*& figure) {
        figure = MakeFigure("Boss");
        return MakeAnimator("Boss", figure);
    }
};

TEST_F(AnimationEventTest, BossFightKicksOncePerLoopOnRegisteredOperationsOnly) {
    GameObject* boss = nullptr;
    Animator* a = MakeBoss(boss);
    // Two components of one type on the same object: an event has to reach both, not just the
    // first one found.
    auto* kicker = boss->AddComponent<Kicker>();
    auto* second = boss->AddComponent<Kicker>();
    auto* bystander = boss->AddComponent<Bystander>();
    Step(30);
    EXPECT_EQ(kicker->kicks, 0) << "Idle has no kick";
    a->SetTrigger("Fight");
    for (int loop = 1; loop <= 4; ++loop) {
        // Each round covers one full pass, so it crosses the 0.45 s mark once. The rounds end at
        // whole seconds, far from the next kick.
        Step(60);  // BossFight is one second long, its kick at 0.45 s
        EXPECT_EQ(kicker->kicks, loop);
        EXPECT_EQ(second->kicks, loop);
    }
    EXPECT_EQ(bystander->kicks, 0);
    ASSERT_EQ(kicker->kickTimes.size(), 4u);
    // The gap between kicks is the clip's length, which shows that the event keeps its place in
    // the loop.
    EXPECT_NEAR(kicker->kickTimes[1] - kicker->kickTimes[0], 1.0, 1e-3);
}

TEST_F(AnimationEventTest, LongFramesStillKickOncePerPass) {
    struct Case {
        float dt;
        float speed;
        int frames;
        int kicks;
    };
    // The expected count is the clip time covered, dt * speed * frames, with one kick per second.
    // The row with dt 0.25, speed 8 and one frame covers 2 s in a single step, so the kicks at
    // 0.45 s and 1.45 s must both be made in that step.
    for (const Case c : {Case{1.0f / 60.0f, 1, 120, 2}, Case{0.1f, 1, 20, 2}, Case{0.25f, 1, 8, 2},
                         Case{0.25f, 8, 1, 2}, Case{0.25f, 8, 2, 4}}) {
        GameObject* boss = nullptr;
        Animator* a = MakeBoss(boss);
        a->speed = c.speed;
        auto* kicker = boss->AddComponent<Kicker>();
        a->SetTrigger("Fight");
        Step(c.frames, c.dt);
        EXPECT_EQ(kicker->kicks, c.kicks) << "dt " << c.dt << " speed " << c.speed << " frames " << c.frames;
    }
}

TEST_F(AnimationEventTest, NoKicksWhileDisabledAndNoBurstAfterwards) {
    GameObject* boss = nullptr;
    Animator* a = MakeBoss(boss);
    auto* kicker = boss->AddComponent<Kicker>();
    a->SetTrigger("Fight");
    Step(20);  // 0.33 s, just before the kick
    a->SetEnabled(false);
    // These 3 s would hold three kicks if the clock ran on. They must be neither made now nor
    // saved up for later.
    Step(180);
    EXPECT_EQ(kicker->kicks, 0);
    a->SetEnabled(true);
    // The clock goes on from 0.33 s to 0.5 s and passes the kick at 0.45 s. The 50 frames after
    // that end at 1.0 s, short of the next one at 1.45 s.
    Step(10);
    EXPECT_EQ(kicker->kicks, 1);
    Step(50);
    EXPECT_EQ(kicker->kicks, 1);

    boss->SetActive(false);
    Step(120);
    EXPECT_EQ(kicker->kicks, 1) << "an inactive object's animator kicked";
}

TEST_F(AnimationEventTest, KickThatSwitchesTheAnimatorOffIsTheLast) {
    GameObject* boss = nullptr;
    Animator* a = MakeBoss(boss);
    auto* kicker = boss->AddComponent<Kicker>();
    kicker->disableAnimatorOnKick = true;
    a->speed = 8.0f;  // two passes in one step: only the first may call
    a->SetTrigger("Fight");
    Step(1, 0.25f);
    // The step covers 2 s of the clip. The call at 0.45 s switches the animator off, so the one at
    // 1.45 s must be dropped although it belongs to the same update.
    EXPECT_EQ(kicker->kicks, 1);
    const BoneSnapshot held = Snapshot(boss);
    Step(20);
    EXPECT_EQ(Snapshot(boss).rotation, held.rotation);
}

TEST_F(AnimationEventTest, UnitFightKicksOncePerLoopWhateverItsOffset) {
    GameObject* unit = MakeFigure("Unit");
    Animator* a = MakeAnimator("Stickman", unit);
    auto* kicker = unit->AddComponent<Kicker>();
    a->SetFloat("Offset", 0.7f);
    a->SetTrigger("Fight");
    // The offset moves the point in the loop where playing starts, but a span of whole loops still
    // crosses the event once per loop: 240 frames are 4 s, or five passes.
    Step(48 * 5);  // five 0.8 s loops
    EXPECT_EQ(kicker->kicks, 5);
}

TEST_F(AnimationEventTest, EventNamingAnUnregisteredOperationDoesNothing) {
    GameObject* figure = MakeFigure();
    Animator* a = MakeAnimator(R"({ "states": [ { "name": "S", "clip": "Idle",
                                     "events": [ { "time": 0.5, "method": "Nope" }, { "time": 1.0, "method": "Kick" } ] } ] })",
                               figure);
    auto* kicker = figure->AddComponent<Kicker>();
    auto* bystander = figure->AddComponent<Bystander>();
    // The unknown method at 0.5 s comes before Kick at 1.0 s, so this also shows that an event
    // without a receiver does not stop the later ones.
    Step(150);  // one 2.5 s pass
    EXPECT_EQ(kicker->kicks, 1);
    EXPECT_EQ(bystander->kicks, 0);
    EXPECT_EQ(a->currentState(), "S");
}

}  // namespace
}  // namespace engine::test
