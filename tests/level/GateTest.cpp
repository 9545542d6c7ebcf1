// Multiplier gates and their mover: the label, collecting, closing when passed by, the colour fade, and
// the three swings that stop where they are.
#include <gtest/gtest.h>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "level/GateMover.h"
#include "level/MultiplierGate.h"
#include "level/Trigger.h"
#include "tests/level/LevelFixture.h"

namespace skycrowd {
namespace {

using engine::Color;
using engine::Vec3;

class GateTest : public test::LevelFixture {
  protected:
    void SetUp() override {
        LevelFixture::SetUp();
        StartLevel();
    }
    static void ExpectColor(Color actual, Color expected, const std::string& what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " channel " << i;
    }
    /// The fade's colour `seconds` after it started.
    static Color FadeAt(const MultiplierGate& g, float seconds) {
        const float v = engine::EaseValue(engine::Ease::InOutSine, seconds / g.deactivatingDuration);
        return g.StartColor + (g.EndColor - g.StartColor) * v;
    }
};

TEST_F(GateTest, TriggerKindsAreTheirOwn) {
    Gate g = MakeGate({0, 0, 10}, 2);
    EXPECT_EQ(g.gate->TriggerType(), TriggerType::Gate);
    ITrigger* found = g.volume->gameObject().GetComponent<ITrigger>();
    // The volume and the gate are compared through the interface, because code that meets a
    // collider knows it only as an ITrigger.
    ASSERT_EQ(found, static_cast<ITrigger*>(g.gate)) << "units find the gate through the collider they enter";
    auto* plain = Make("Take-off")->AddComponent<Trigger>();
    plain->triggerType = TriggerType::LoseControl;
    EXPECT_EQ(static_cast<ITrigger*>(plain)->TriggerType(), TriggerType::LoseControl);
    // Pins the number itself, so a kind inserted ahead of Enemy shows up here.
    EXPECT_EQ(int(TriggerType::Enemy), 4);
}

TEST_F(GateTest, LabelIsTheFormatAppliedToTheMultiplier) {
    struct Case {
        const char* format;
        int multiplier;
        const char* shown;
    };
    // The number replaces the {0} placeholder and the text around it stays, so "+{0} units" with 1
    // gives "+1 units".
    const Case cases[] = {
        {"{0}X", 3, "3X"},  // the default format
        {"x{0}", 2, "x2"}, {"{0}", 10, "10"}, {"+{0} units", 1, "+1 units"},
        {"{0", 4, "{0"},  // a broken format shows as written
    };
    for (const Case& c : cases) {
        Gate g = MakeGate({0, 0, 10}, c.multiplier);
        g.gate->textFormat = c.format;
        // The format is set after the gate is made, so the label is read only after a frame has
        // passed.
        Step(1);
        EXPECT_EQ(g.label->text(), c.shown) << c.format;
    }
    Gate g = MakeGate({0, 0, 20}, 3);
    EXPECT_EQ(g.gate->textFormat, "{0}X");
    Step(1);
    g.gate->multiplier = 5;
    g.gate->ChangeText();
    EXPECT_EQ(g.label->text(), "5X") << "an edited multiplier shows once the text is changed";
}

TEST_F(GateTest, CollectClosesTheGateFreezesItAndFadesItsColour) {
    // The collect particle is optional: in the second pass g.collect is null, and collecting must
    // do everything else the same.
    for (bool withParticle : {true, false}) {
        SCOPED_TRACE(withParticle ? "with collect particle" : "without collect particle");
        Gate g = MakeGate({0, 0, 10}, 3, withParticle);
        g.mover->enableXMove = true;
        g.mover->deltaXPos = 2.0f;
        g.mover->xMoveDuration = 1.0f;
        g.mover->xCurve = engine::AnimationCurve::Linear();
        g.renderer->color = {0, 0, 1, 1};
        // 12 frames are 0.2 seconds, which on a linear swing of 2 units a second puts the gate at
        // about x = 0.4. It has to be away from its start, or the later check that it stopped
        // would prove nothing.
        Step(12);
        const Vec3 stoppedAt = g.gate->transform().position();
        ASSERT_GT(stoppedAt.x, 0.1f) << "the gate swings before it is collected";

        // Everything up to the loop is checked without a Step, so Collect must close the gate
        // within the call. Only the fade takes time, and it goes on although the gate component is
        // disabled.
        g.gate->Collect();
        EXPECT_TRUE(g.gate->Collected());
        EXPECT_FALSE(g.volume->enabled());
        if (g.collect) {
            EXPECT_EQ(g.collect->playCount(), 1);
        }
        for (auto* o : g.obstacles) EXPECT_TRUE(o->gameObject().activeSelf());
        EXPECT_FALSE(g.block->gameObject().activeSelf()) << "the block obstacle is for gates passed by";
        EXPECT_FALSE(g.gate->enabled());
        EXPECT_FALSE(g.idle->gameObject().activeSelf());
        EXPECT_FALSE(g.label->gameObject().activeSelf());

        for (int frame = 1; frame <= 36; ++frame) {
            Step(1);
            // The fade lasts 0.5 seconds, or 30 frames. The loop runs to 36, and the limit of 0.5
            // makes the last frames expect the end colour to hold.
            ExpectColor(g.renderer->materialColor(), FadeAt(*g.gate, std::min(frame * kDt, 0.5f)),
                        "frame " + std::to_string(frame));
        }
        ExpectColor(g.renderer->materialColor(), g.gate->EndColor, "after the fade");
        EXPECT_EQ(g.renderer->color, Color(0, 0, 1, 1)) << "only the material instance changes";
        EXPECT_EQ(g.gate->transform().position(), stoppedAt) << "the gate stops where it was";
    }
}

TEST_F(GateTest, FrontUnitMoreThanOneUnitPastTheGateClosesIt) {
    struct Case {
        float pastBy;
        bool closes;
    };
    // The limit itself is still open: with the gate at z 10, a front unit at 11 leaves it open and
    // one at 11.001 closes it.
    for (Case c : {Case{-3.0f, false}, Case{1.0f, false}, Case{1.001f, true}, Case{6.0f, true}}) {
        SCOPED_TRACE("front unit " + std::to_string(c.pastBy) + " past the gate");
        Gate g = MakeGate({3, 0, 10}, 2);
        // The unit furthest along z counts, not the first of the list.
        CrowdHart* crowd = MakeCrowd({0.0f, 10.0f + c.pastBy, 2.0f});
        // Guards the setup: the front unit is the second in the list, so a gate that looked at the
        // first, at z 0, would never close.
        ASSERT_EQ(crowd->FirstZStickman(), crowd->Stickmen()[1].get());
        Step(2);
        EXPECT_EQ(g.gate->enabled(), !c.closes);
        EXPECT_EQ(g.volume->enabled(), !c.closes);
        EXPECT_EQ(g.block->gameObject().activeSelf(), c.closes);
        EXPECT_FALSE(g.gate->Collected());
        // Passing and collecting switch on different obstacles: a passed gate gets the block, a
        // collected one these.
        for (auto* o : g.obstacles) EXPECT_FALSE(o->gameObject().activeSelf());
        EXPECT_TRUE(g.label->gameObject().activeSelf()) << "a passed gate keeps its label";
        EXPECT_TRUE(g.idle->gameObject().activeSelf()) << "and its idle effect";
        // Half a second is the length of the fade, so a closing gate has reached its end colour,
        // while an open one must still show the renderer's own.
        Step(30);
        ExpectColor(g.renderer->materialColor(), c.closes ? g.gate->EndColor : g.renderer->color, "colour");
        // The units are objects of their own, so they are destroyed along with the crowd and the
        // gate; the next case must not meet a front unit from this one.
        world->Destroy(&crowd->gameObject());
        for (const auto& u : crowd->Stickmen()) world->Destroy(&u->gameObject());
        world->Destroy(&g.gate->gameObject());
        Step(1);
    }
}

TEST_F(GateTest, CollectedGateIsNeverPassedAndAnEmptyCrowdPassesNothing) {
    Gate collected = MakeGate({0, 0, 10}, 2);
    Gate open = MakeGate({6, 0, 10}, 2);
    CrowdHart* crowd = MakeCrowd({});
    Step(3);
    EXPECT_TRUE(open.gate->enabled()) << "before the run the crowd is empty";
    collected.gate->Collect();
    crowd->AddNewStickman(MakeUnit("Runner", {0, 0, 20}));
    // The runner stands 10 units past both gates, but the crowd has to work out its front unit
    // again before the gates can compare against it.
    crowd->FindFirstZStickman();
    Step(2);
    EXPECT_FALSE(collected.block->gameObject().activeSelf()) << "Collected is final";
    EXPECT_TRUE(open.block->gameObject().activeSelf());
}

TEST_F(GateTest, UnitsEnteringTogetherMultiplyTheCrowdOnce) {
    struct Case {
        int multiplier, crowd, after;
    };
    for (Case c : {Case{3, 4, 12}, Case{1, 4, 4}}) {
        SCOPED_TRACE("gate " + std::to_string(c.multiplier) + " on " + std::to_string(c.crowd) + " units");
        Gate g = MakeGate({0, 0, 10}, c.multiplier);
        CrowdHart* crowd = MakeCrowd(std::vector<float>(std::size_t(c.crowd), 0.0f));
        Step(2);
        // The trace keeps growing across the cases, so only the increase over this count belongs
        // to the current gate.
        const std::size_t multiplied = Events("OnMultiplie").size();
        // Both units are inside the gate in the same physics step. If each entry counted, a gate
        // of 3 would turn 4 units into 12 and then into 36.
        crowd->Stickmen()[0]->transform().SetPosition({-0.5f, 0, 10});
        crowd->Stickmen()[1]->transform().SetPosition({0.5f, 0, 10});
        // The wait grows with the multiplier: 5 frames for a gate of 3, and 3 frames for a gate of
        // 1.
        Step(c.multiplier + 2);
        EXPECT_TRUE(g.gate->Collected());
        EXPECT_EQ(crowd->Count(), c.after);
        EXPECT_EQ(Events("OnMultiplie").size(), multiplied + 1);
        for (auto* o : g.obstacles) EXPECT_TRUE(o->gameObject().activeSelf()) << "a gate of 1 still closes";
        Step(30);
        ExpectColor(g.renderer->materialColor(), g.gate->EndColor, "greyed out");
        world->Destroy(&crowd->gameObject());
        for (const auto& u : crowd->Stickmen()) world->Destroy(&u->gameObject());
        world->Destroy(&g.gate->gameObject());
        Step(1);
    }
}

TEST_F(GateTest, GatesOfARowCloseEachOtherSoACrowdAcrossTwoTakesOne) {
    for (bool row : {true, false}) {
        SCOPED_TRACE(row ? "gates of one row" : "gates that do not know each other");
        Gate low = MakeGate({0, 0, 10}, 3);
        Gate high = MakeGate({6, 0, 10}, 2);
        if (row) {
            // Each gate lists the others of its row and not itself, and the link must be made on
            // both sides, since either gate may be reached first.
            low.gate->rowGates = {high.gate};
            high.gate->rowGates = {low.gate};
        }
        CrowdHart* crowd = MakeCrowd(std::vector<float>(4, 0.0f));
        Step(2);
        const std::size_t multiplied = Events("OnMultiplie").size();
        // Two units reach the two gates in the same physics step.
        crowd->Stickmen()[0]->transform().SetPosition({0, 0, 10});
        crowd->Stickmen()[1]->transform().SetPosition({6, 0, 10});
        Step(6);
        const int taken = int(low.gate->Collected()) + int(high.gate->Collected());
        // The unlinked pair is the counter-check: both gates are collected there, which shows that
        // it is rowGates that limits the crowd to one.
        EXPECT_EQ(taken, row ? 1 : 2);
        EXPECT_EQ(Events("OnMultiplie").size(), multiplied + std::size_t(taken));
        if (row) {
            // Which gate wins is left open, so the expectations follow from the result: 4 units
            // become 12 through the gate of 3, or 8 through the gate of 2.
            const Gate& passed = low.gate->Collected() ? high : low;
            EXPECT_EQ(crowd->Count(), low.gate->Collected() ? 12 : 8);
            EXPECT_FALSE(passed.gate->Open());
            EXPECT_FALSE(passed.volume->enabled());
            EXPECT_TRUE(passed.block->gameObject().activeSelf()) << "the other gate is passed at once";
            EXPECT_TRUE(passed.label->gameObject().activeSelf()) << "and keeps its label";
        }
        world->Destroy(&crowd->gameObject());
        for (const auto& u : crowd->Stickmen()) world->Destroy(&u->gameObject());
        world->Destroy(&low.gate->gameObject());
        world->Destroy(&high.gate->gameObject());
        Step(1);
    }
}

class GateMoverTest : public GateTest {
  protected:
    /// Position along one yoyo swing: there in `duration`, back in the next.
    static float Swing(float start, float delta, float duration, float t) {
        // The phase runs from 0 to 2 over a full swing there and back, and its second half is
        // mirrored. With start 2, delta 1 and duration 0.5, t = 0.75 gives 1.5, mirrored to 0.5,
        // so the position is 2.5.
        float phase = std::fmod(t / duration, 2.0f);
        if (phase > 1.0f) phase = 2.0f - phase;
        return start + delta * phase;
    }
};

TEST_F(GateMoverTest, ThreeAxesSwingIndependentlyUntilTheTweensAreKilled) {
    engine::GameObject* go = Make("Gate", {1, 2, 3});
    auto* mover = go->AddComponent<GateMover>();
    mover->enableXMove = mover->enableYMove = mover->enableZMove = true;
    mover->deltaXPos = 2.0f;
    mover->xMoveDuration = 1.0f;
    mover->deltaYPos = 1.0f;
    mover->yMoveDuration = 0.5f;
    mover->deltaZPos = -3.0f;
    mover->zMoveDuration = 2.0f;
    mover->xCurve = mover->yCurve = mover->zCurve = engine::AnimationCurve::Linear();
    const std::uint64_t created = world->frameCount();
    // The durations of 1, 0.5 and 2 seconds put the axes in different phases. At frame 60 x is at
    // its far end 3, y is back at its start 2, and z is halfway at 1.5.
    for (int frames : {15, 30, 45, 60, 90, 150}) {
        while (world->frameCount() < created + std::uint64_t(frames)) Step(1);
        const float t = float(frames) * kDt;
        const Vec3 p = go->transform().position();
        EXPECT_NEAR(p.x, Swing(1, 2, 1.0f, t), 1e-3f) << "t " << t;
        EXPECT_NEAR(p.y, Swing(2, 1, 0.5f, t), 1e-3f) << "t " << t;
        EXPECT_NEAR(p.z, Swing(3, -3, 2.0f, t), 1e-3f) << "t " << t;
    }
    const Vec3 frozen = go->transform().position();
    mover->KillAllTweens();
    // All three swings would have moved on in 40 frames, so an exactly equal position shows that
    // each one was stopped, and that none jumped to its start or end.
    Step(40);
    EXPECT_EQ(go->transform().position(), frozen);
}

TEST_F(GateMoverTest, OnlyEnabledAxesMoveAndEachStartsFromTheFirstFramePosition) {
    engine::GameObject* go = Make("Gate", {0, 0, 0});
    auto* mover = go->AddComponent<GateMover>();
    mover->enableYMove = true;
    mover->deltaYPos = 4.0f;
    mover->yMoveDuration = 1.0f;
    mover->yCurve = engine::AnimationCurve::Linear();
    // X and Z get a distance and a duration too, so only their enable flags, which stay off, can
    // be what holds them still.
    mover->deltaXPos = mover->deltaZPos = 5.0f;
    mover->xMoveDuration = mover->zMoveDuration = 1.0f;
    go->transform().SetPosition({7, 1, 9});  // moved before its first frame
    Step(30);
    EXPECT_EQ(go->transform().position().x, 7.0f);
    EXPECT_EQ(go->transform().position().z, 9.0f);
    // The swing starts from y = 1, the position in the first frame, and not from the 0 at
    // creation: after half of its second it is at 1 + 4 * 0.5 = 3.
    EXPECT_NEAR(go->transform().position().y, 3.0f, 1e-3f);
}

}  // namespace
}  // namespace skycrowd
