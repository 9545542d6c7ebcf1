// The order in which the world calls components: creation, activation, the frame's phases.
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "tests/engine/scene/Probe.h"

namespace {

using enginetest::Probe;
using Lines = std::vector<std::string>;

// Pins down the order in which the world calls a component: Awake and OnEnable when it first
// becomes active, Start once ahead of its first Update, then Update and LateUpdate in the frames
// that follow, and OnDisable when it is switched off. The tests attach Probes, change activity,
// enabling or parents, Step the world and compare the calls with an exact list. Since Take empties
// the journal, a comparison with it covers only what happened since the Take before.
class LifecycleTest : public ::testing::Test, public enginetest::WorldFixture {};

TEST_F(LifecycleTest, AwakeAndOnEnableRunInsideTheCreatingCallStartInTheNextStartPhase) {
    engine::GameObject* go = Make("A");
    Attach(go, "a");
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable"}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectsCreatedInactiveWakeOnFirstActivation) {
    engine::GameObject* parent = Make("Parent");
    parent->SetActive(false);
    engine::GameObject* child = Make("Child", &parent->transform());
    Attach(parent, "p");
    Attach(child, "c");
    // The child's own flag is on; only the parent's holds it off. That is why the parent's
    // SetActive below wakes both objects in one call.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Step(2);
    EXPECT_TRUE(journal.Take().empty()) << "nothing runs on an object that never was active";
    parent->SetActive(true);
    // Parent first, then children, as on load.
    EXPECT_EQ(journal.Take(), (Lines{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    Step();
    EXPECT_EQ(journal.Take(),
              (Lines{"p.Start", "c.Start", "p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate"}));
    // A second activation does not wake again.
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(journal.Take(), (Lines{"p.OnDisable", "c.OnDisable", "p.OnEnable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, ActivationPropagatesThroughTheHierarchy) {
    engine::GameObject* a = Make("A");
    engine::GameObject* b = Make("B", &a->transform());
    engine::GameObject* c = Make("C", &b->transform());
    Attach(a, "a");
    Attach(b, "b");
    Attach(c, "c");
    Step();
    journal.Take();

    struct Case {
        engine::GameObject* target;
        bool on;
        bool a, b, c;  // activeInHierarchy afterwards
        Lines calls;
    };
    // The steps build on each other. c's own flag is cleared in step 1 without a call, keeps c off
    // in step 2, is set again in step 4, still without a call, and shows its effect only when b
    // comes on in step 5.
    const Case cases[] = {
        {a, false, false, false, false, {"a.OnDisable", "b.OnDisable", "c.OnDisable"}},
        {c, false, false, false, false, {}},  // already inactive in the hierarchy: nothing to tell
        {a, true, true, true, false, {"a.OnEnable", "b.OnEnable"}},  // c stays off by its own flag
        {b, false, true, false, false, {"b.OnDisable"}},
        {c, true, true, false, false, {}},  // b still holds it off
        {b, true, true, true, true, {"b.OnEnable", "c.OnEnable"}},
        {b, true, true, true, true, {}},  // no change, no calls
    };
    int i = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE("step " + std::to_string(i++));
        k.target->SetActive(k.on);
        EXPECT_EQ(a->activeInHierarchy(), k.a);
        EXPECT_EQ(b->activeInHierarchy(), k.b);
        EXPECT_EQ(c->activeInHierarchy(), k.c);
        EXPECT_EQ(journal.Take(), k.calls);
    }
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    engine::GameObject* off = Make("Off");
    off->SetActive(false);
    engine::GameObject* go = Make("Go");
    Probe* p = Attach(go, "g");
    journal.Take();
    // The object's own flag is never touched; its place under an inactive parent is enough, and
    // the callback comes inside SetParent, without a Step.
    go->transform().SetParent(&off->transform());
    EXPECT_FALSE(p->isActiveAndEnabled());
    EXPECT_EQ(journal.Take(), (Lines{"g.OnDisable"}));
    go->transform().SetParent(nullptr);
    EXPECT_EQ(journal.Take(), (Lines{"g.OnEnable"}));
}

TEST_F(LifecycleTest, UpdateRunsByExecutionOrderThenCreationAndLateUpdateAfterAll) {
    journal.logUpdates = false;
    Lines updates;
    // The hooks write to a separate list, one letter per phase, which keeps Awake and OnEnable out
    // of the comparison. Setting them after Attach is early enough, since these three phases run
    // only in Step.
    auto track = [&](Probe* p) {
        p->onUpdate = [&](Probe& self) { updates.push_back(self.label() + ".U"); };
        p->onLateUpdate = [&](Probe& self) { updates.push_back(self.label() + ".L"); };
        p->onStart = [&](Probe& self) { updates.push_back(self.label() + ".S"); };
    };
    // Created in this order; the labels name the order they must run in.
    track(Attach(Make("1"), "third", 0));
    track(Attach(Make("2"), "fifth", 10));
    track(Attach(Make("3"), "first", -100));
    track(Attach(Make("4"), "fourth", 0));
    track(Attach(Make("5"), "second", -1));
    Step();
    EXPECT_EQ(updates, (Lines{"first.S", "second.S", "third.S", "fourth.S", "fifth.S",  //
                              "first.U", "second.U", "third.U", "fourth.U", "fifth.U",  //
                              "first.L", "second.L", "third.L", "fourth.L", "fifth.L"}));
    // A later component with a low order still goes before the others.
    updates.clear();
    track(Attach(Make("6"), "zeroth", -1000));
    Step();
    EXPECT_EQ(updates, (Lines{"zeroth.S", "zeroth.U", "first.U", "second.U", "third.U", "fourth.U", "fifth.U",
                              "zeroth.L", "first.L", "second.L", "third.L", "fourth.L", "fifth.L"}));
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartInTheNextFrame) {
    engine::GameObject* go = Make("Spawner");
    Probe* spawner = Attach(go, "s");
    Step();
    journal.Take();
    spawner->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        Attach(Make("New"), "n", -5);  // runs before the spawner once it is started
    };
    Step();
    // The new probe wakes inside the spawner's Update, but this frame's start phase is over, and
    // without Start it gets neither Update nor LateUpdate. In the next frame its order of -5 puts
    // it ahead of the spawner's 0.
    EXPECT_EQ(journal.Take(), (Lines{"s.Update", "n.Awake", "n.OnEnable", "s.LateUpdate"}));
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"n.Start", "n.Update", "s.Update", "n.LateUpdate", "s.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsAddedDuringStartStartInTheSamePhase) {
    Probe* a = Attach(Make("A"), "a");
    a->onStart = [&](Probe&) { Attach(Make("B"), "b"); };
    Step();
    // b is added while the start phase is running, and the phase goes on until b has started too,
    // so b takes part in the whole first frame.
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable", "a.Start", "b.Awake", "b.OnEnable", "b.Start",
                                     "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentsSkipTheFrameAndStartOnceEnabled) {
    Probe* p = Attach(Make("A"), "a");
    // Attach has already woken and enabled the probe, so OnDisable follows at once, while Start
    // stays pending through the two idle frames.
    p->SetEnabled(false);
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    EXPECT_FALSE(p->isActiveAndEnabled());
    Step(2);
    EXPECT_TRUE(journal.Take().empty());
    p->SetEnabled(true);
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
    p->SetEnabled(false);
    Step();
    p->SetEnabled(true);
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.OnDisable", "a.OnEnable", "a.Update", "a.LateUpdate"}))
        << "Start runs once only";
}

TEST_F(LifecycleTest, DisablingLaterComponentDuringUpdateSkipsItThatFrame) {
    Probe* first = Attach(Make("A"), "a");
    Probe* second = Attach(Make("B"), "b");
    Step();
    journal.Take();
    first->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        // b comes after a at the same order, so its Update is still ahead in this frame when a
        // switches it off; it loses that Update and the LateUpdate.
        second->gameObject().SetActive(false);
    };
    Step();
    EXPECT_EQ(journal.Take(), (Lines{"a.Update", "b.OnDisable", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, BatchWakesEverythingAtItsEndByExecutionOrder) {
    // In a batch every component exists before any wakes, so an Awake can find a later sibling.
    world.BeginBatch();
    engine::GameObject* go = Make("Batch");
    Probe* late = Attach(go, "late", 5);
    Probe* early = Attach(go, "early", -5);
    Attach(Make("Other"), "plain", 0);
    bool sawEarly = false;
    // Setting onAwake after Attach works only because the batch holds Awake back; outside one it
    // would have run within Attach already.
    late->onAwake = [&](Probe& self) { sawEarly = self.gameObject().GetComponents<Probe>().size() == 2; };
    world.BeginBatch();  // nested: only the outer end wakes
    Attach(Make("Nested"), "nested", 0);
    world.EndBatch();
    EXPECT_TRUE(journal.Take().empty());
    world.EndBatch();
    // The order runs over all objects of the batch, so the two probes of one object end up first
    // and last: -5, then 0 and 0 by creation, then 5. Each probe gets its OnEnable right after its
    // own Awake.
    EXPECT_EQ(journal.Take(), (Lines{"early.Awake", "early.OnEnable", "plain.Awake", "plain.OnEnable",
                                     "nested.Awake", "nested.OnEnable", "late.Awake", "late.OnEnable"}));
    EXPECT_TRUE(sawEarly);
    EXPECT_TRUE(early->isActiveAndEnabled());
}

TEST_F(LifecycleTest, BatchDoesNotWakeWhatIsInactiveAtItsEnd) {
    world.BeginBatch();
    engine::GameObject* go = Make("Go");
    Attach(go, "a");
    // Activity is judged when the batch ends. The probe was never enabled, so switching its object
    // off writes no OnDisable, and the later SetActive(true) is its first activation.
    go->SetActive(false);
    world.EndBatch();
    EXPECT_TRUE(journal.Take().empty());
    go->SetActive(true);
    EXPECT_EQ(journal.Take(), (Lines{"a.Awake", "a.OnEnable"}));
}

}  // namespace

namespace {

// Activation, enabling and reparenting in every mix: each frame's updates reach exactly the components
// that are active and enabled at that moment.
TEST_F(LifecycleTest, UpdatesReachExactlyTheActiveAndEnabledAfterAnyMixOfChanges) {
    journal.logUpdates = true;
    // A, B and C form a chain, D stands apart. Two probes each give eight distinct labels, a0 to
    // d1, so a journal line names one probe.
    std::vector<engine::GameObject*> objects{Make("A")};
    objects.push_back(Make("B", &objects[0]->transform()));
    objects.push_back(Make("C", &objects[1]->transform()));
    objects.push_back(Make("D"));
    std::vector<Probe*> probes;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        probes.push_back(Attach(objects[i], std::string(1, char('a' + i)) + "0"));
        probes.push_back(Attach(objects[i], std::string(1, char('a' + i)) + "1"));
    }
    Step();
    std::uint32_t seed = 7;
    // A linear congruential generator that wraps at 32 bits; the upper half is used because the
    // low bits of such a generator repeat after a few calls. From seed 7 the first state is
    // 1025555898, its upper half 15648, and 15648 % 3 = 0, so round 0 toggles an object. The fixed
    // seed makes a failing round repeatable.
    auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint32_t op = next(3);
        if (op == 0) {
            engine::GameObject* go = objects[next(4)];
            go->SetActive(!go->activeSelf());
        } else if (op == 1) {
            Probe* p = probes[next(8)];
            p->SetEnabled(!p->enabled());
        } else {
            // D moves under one of the others, or back to the top.
            const std::uint32_t to = next(4);
            objects[3]->transform().SetParent(to == 3 ? nullptr : &objects[to]->transform());
        }
        journal.Take();
        Step();
        const Lines lines = journal.Take();
        for (Probe* p : probes) {
            const bool updated = std::find(lines.begin(), lines.end(), p->label() + ".Update") != lines.end();
            // The state read after the Step is the one the frame ran with, since no hook changes
            // it.
            EXPECT_EQ(updated, p->isActiveAndEnabled()) << p->label();
        }
    }
}

}  // namespace

namespace {

// Differs from Probe in one answer: its LateUpdate is reported as needed only when the world is
// drawn. Attach creates plain Probes, so the test adds this one with AddComponent.
class PictureProbe : public Probe {
  public:
    using Probe::Probe;
    bool LateUpdateOnlyDrawn() const override { return true; }
};

TEST_F(LifecycleTest, PictureOnlyLateUpdatesWaitForAWorldThatIsDrawn) {
    engine::GameObject* go = Make("A");
    go->AddComponent<PictureProbe>(journal, "pic");
    Attach(go, "plain");
    world.SetDrawn(false);
    Step();
    EXPECT_EQ(journal.Take(),
              (Lines{"pic.Awake", "pic.OnEnable", "plain.Awake", "plain.OnEnable", "pic.Start", "plain.Start",
                     "pic.Update", "plain.Update", "plain.LateUpdate"}));
    world.SetDrawn(true);
    Step();
    // A single pic.LateUpdate: the one skipped while the world was not drawn is not made up for.
    EXPECT_EQ(journal.Take(), (Lines{"pic.Update", "plain.Update", "pic.LateUpdate", "plain.LateUpdate"}));
}

}  // namespace
